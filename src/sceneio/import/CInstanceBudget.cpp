/*
 * Keeps a running total of a scene while it is built and decides whether a finished node may be
 * placed again. OpenNode stacks the total, CloseNode subtracts it to get the weight of the whole
 * subtree, and Share looks that weight up and adds it once more. Opens and closes must pair up
 * like brackets, and Begin comes before them for each scene. The limits are process-wide, but a
 * scene works with the copy Begin took.
 */
#include "sceneio/import/CInstanceBudget.h"

#include "core/text/CLimitsText.h"
#include "core/threads/CSharedSetting.h"

#include <algorithm>

namespace OrvalisSDK {

namespace {

CSharedSetting<CInstanceBudget::Limits> g_limits{CInstanceBudget::Limits()};

// Whether weight more fits beside total under limit; compared by subtraction, so neither side
// can overflow.
bool Fits(std::uint64_t total, std::uint64_t weight, std::uint64_t limit)
{
    // The first test keeps the subtraction from wrapping below zero. With limit 100 and total 90,
    // a weight of 10 fits and 11 does not.
    return total <= limit && weight <= limit - total;
}

const char kVariable[] = "QUENBRIDGE_INSTANCE_LIMITS";

CLimitsText::Syntax LimitsSyntax(CInstanceBudget::Limits& limits)
{
    CLimitsText::Syntax syntax;
    // The entries point into limits, so the caller's object must outlive the syntax made from it.
    syntax.limits = {
        {"nodes", &limits.nodes}, {"triangles", &limits.triangles}, {"surfaces", &limits.surfaces}};
    return syntax;
}

}  // namespace

const char* CInstanceBudget::VariableName()
{
    return kVariable;
}

bool CInstanceBudget::ParseLimits(const std::string& text, Limits& limits, std::string& error)
{
    return CLimitsText::Parse(text, LimitsSyntax(limits), error);
}

bool CInstanceBudget::ApplyVariable(std::string& error)
{
    return CLimitsText::ApplyVariable(kVariable, CurrentLimits(), LimitsSyntax, SetLimits, error);
}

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
    // Taken once, so a SetLimits during an import changes only later scenes.
    m_limits = CurrentLimits();
    m_total = Weight();
    m_copies = Weight();
    m_opened.clear();
    m_closed.clear();
    m_refusal.clear();
}

void CInstanceBudget::OpenNode()
{
    // Saved before the node counts itself, so its weight includes it: opened at 5 nodes and given
    // two objects, it closes at 8 and weighs 3.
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
    // Without a node the level is still popped, but no weight is kept.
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
    // The first refusal holds until Begin, so its reason is not overwritten.
    if (!m_refusal.empty())
        return false;
    const auto found = m_closed.find(node);
    // A node gets its entry only on closing, so one that is still open is not found here.
    if (found == m_closed.end()) {
        m_refusal = "a node is placed inside itself";
        return false;
    }
    const Weight& weight = found->second;
    // Every limit holds what the copies add, so a large file that also shares a few parts loads
    // as the same file without sharing would.
    if (!Fits(m_copies.nodes, weight.nodes, m_limits.nodes)) {
        Refuse("nodes", "nodes", m_limits.nodes);
        return false;
    }
    if (!Fits(m_copies.triangles, weight.triangles, m_limits.triangles)) {
        Refuse("triangles", "triangles", m_limits.triangles);
        return false;
    }
    if (!Fits(m_copies.surfaces, weight.surfaces, m_limits.surfaces)) {
        Refuse("surfaces", "placed surfaces", m_limits.surfaces);
        return false;
    }
    // Reached only when all three limits hold, so a refusal leaves both sums untouched. The total
    // grows too, so an open parent's weight includes its copies: a parent holding a 10-node part
    // twice weighs 21, and sharing that parent adds 21.
    m_total.nodes += weight.nodes;
    m_total.triangles += weight.triangles;
    m_total.surfaces += weight.surfaces;
    m_copies.nodes += weight.nodes;
    m_copies.triangles += weight.triangles;
    m_copies.surfaces += weight.surfaces;
    return true;
}

void CInstanceBudget::Refuse(const char* key, const char* what, std::uint64_t limit)
{
    m_refusal = "a safety limit was reached: the shared copies add more than " + std::to_string(limit) + " " +
                what + "; " + CLimitsText::RaiseHint("--instance-limits", kVariable, key, "N");
}

}  // namespace OrvalisSDK
