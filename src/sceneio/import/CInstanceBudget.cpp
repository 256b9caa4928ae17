#include "sceneio/import/CInstanceBudget.h"

#include "core/threads/CSharedSetting.h"

namespace OrvalisSDK {

namespace {

CSharedSetting<CInstanceBudget::Limits> g_limits{CInstanceBudget::Limits()};

}  // namespace

void CInstanceBudget::SetLimits(const Limits& limits)
{
    g_limits.Set(limits);
}

CInstanceBudget::Limits CInstanceBudget::CurrentLimits()
{
    return g_limits.Get();
}

void CInstanceBudget::Begin()
{
    m_limits = CurrentLimits();
    m_total = Weight();
    m_opened.clear();
    m_closed.clear();
    m_refusal.clear();
}

void CInstanceBudget::OpenNode()
{
    m_opened.push_back(m_total);
    ++m_total.nodes;
}

void CInstanceBudget::CloseNode(const CSceneNode* node)
{
    if (m_opened.empty())
        return;
    // Everything counted since the node opened is the node's subtree, shared parts included.
    const Weight before = m_opened.back();
    m_opened.pop_back();
    if (node)
        m_closed[node] = Weight{m_total.nodes - before.nodes, m_total.triangles - before.triangles};
}

void CInstanceBudget::AddObject(std::uint64_t triangles)
{
    ++m_total.nodes;
    m_total.triangles += triangles;
}

bool CInstanceBudget::Share(const CSceneNode* node)
{
    if (!m_refusal.empty())
        return false;
    const auto found = m_closed.find(node);
    if (found == m_closed.end()) {
        m_refusal = "a node is placed inside itself";
        return false;
    }
    const Weight& weight = found->second;
    // Compared by subtraction: neither side can overflow.
    if (m_total.nodes > m_limits.nodes || weight.nodes > m_limits.nodes - m_total.nodes) {
        m_refusal = "shared nodes multiply the scene past " + std::to_string(m_limits.nodes) + " nodes";
        return false;
    }
    if (m_total.triangles > m_limits.triangles || weight.triangles > m_limits.triangles - m_total.triangles) {
        m_refusal =
            "shared nodes multiply the scene past " + std::to_string(m_limits.triangles) + " triangles";
        return false;
    }
    m_total.nodes += weight.nodes;
    m_total.triangles += weight.triangles;
    return true;
}

}  // namespace OrvalisSDK
