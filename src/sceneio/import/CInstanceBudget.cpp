#include "sceneio/import/CInstanceBudget.h"

#include "core/threads/CSharedSetting.h"

namespace OrvalisSDK {

namespace {

CSharedSetting<CInstanceBudget::Limits> g_limits{CInstanceBudget::Limits()};

// Whether weight more fits beside total under limit; compared by subtraction, so neither side
// can overflow.
bool Fits(std::uint64_t total, std::uint64_t weight, std::uint64_t limit)
{
    return total <= limit && weight <= limit - total;
}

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
    m_copies = Weight();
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
        m_closed[node] = Weight{m_total.nodes - before.nodes, m_total.triangles - before.triangles,
                                m_total.surfaces - before.surfaces};
}

void CInstanceBudget::AddObject(std::uint64_t surfaces, std::uint64_t triangles)
{
    ++m_total.nodes;
    m_total.triangles += triangles;
    m_total.surfaces += surfaces;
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
    if (!Fits(m_total.nodes, weight.nodes, m_limits.nodes)) {
        m_refusal = "shared nodes multiply the scene past " + std::to_string(m_limits.nodes) + " nodes";
        return false;
    }
    // Triangles and surfaces are held to what the copies add, so a large file that also shares
    // a few parts loads as the same file without sharing would.
    if (!Fits(m_copies.triangles, weight.triangles, m_limits.triangles)) {
        m_refusal =
            "shared nodes multiply the scene past " + std::to_string(m_limits.triangles) + " triangles";
        return false;
    }
    if (!Fits(m_copies.surfaces, weight.surfaces, m_limits.surfaces)) {
        m_refusal =
            "shared nodes multiply the scene past " + std::to_string(m_limits.surfaces) + " placed surfaces";
        return false;
    }
    m_total.nodes += weight.nodes;
    m_total.triangles += weight.triangles;
    m_total.surfaces += weight.surfaces;
    m_copies.triangles += weight.triangles;
    m_copies.surfaces += weight.surfaces;
    return true;
}

}  // namespace OrvalisSDK
