#include "sceneio/import/CInstanceBudget.h"

#include "core/threads/CSharedSetting.h"
#include "platform/SystemInfo.h"

#include <algorithm>
#include <charconv>

namespace OrvalisSDK {

namespace {

CSharedSetting<CInstanceBudget::Limits> g_limits{CInstanceBudget::Limits()};

// Whether weight more fits beside total under limit; compared by subtraction, so neither side
// can overflow.
bool Fits(std::uint64_t total, std::uint64_t weight, std::uint64_t limit)
{
    return total <= limit && weight <= limit - total;
}

const char kVariable[] = "QUENBRIDGE_INSTANCE_LIMITS";

// A count, or "none" for no limit; nothing else, not even a sign or a space.
bool ParseCount(const std::string& text, std::uint64_t& count)
{
    if (text == "none") {
        count = CInstanceBudget::kNoLimit;
        return true;
    }
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), count);
    return read.ec == std::errc() && read.ptr == text.data() + text.size();
}

}  // namespace

const char* CInstanceBudget::VariableName()
{
    return kVariable;
}

bool CInstanceBudget::ParseLimits(const std::string& text, Limits& limits, std::string& error)
{
    const char kForm[] = "nodes=N,triangles=N,surfaces=N (each optional, N a count or none) or none";
    if (text == "none") {
        limits = Limits{kNoLimit, kNoLimit, kNoLimit};
        return true;
    }
    Limits read = limits;
    bool seen[3] = {false, false, false};
    std::size_t start = 0;
    do {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        start = comma + 1;
        const std::size_t equals = item.find('=');
        const std::string key = item.substr(0, equals);
        const int which = key == "nodes" ? 0 : key == "triangles" ? 1 : key == "surfaces" ? 2 : -1;
        if (equals == std::string::npos || which < 0) {
            error = "'" + item + "' is not a limit: the limits are written " + kForm;
            return false;
        }
        std::uint64_t& field = which == 0 ? read.nodes : which == 1 ? read.triangles : read.surfaces;
        if (seen[which] || !ParseCount(item.substr(equals + 1), field)) {
            error = "'" + item + "' is not a limit: " +
                    (seen[which] ? key + " is given twice" : key + " wants a count or none");
            return false;
        }
        seen[which] = true;
    } while (start <= text.size());
    limits = read;
    return true;
}

bool CInstanceBudget::ApplyVariable(std::string& error)
{
    if (!Platform::HasEnvironmentValue(kVariable))
        return true;
    Limits limits = CurrentLimits();
    if (!ParseLimits(Platform::EnvironmentValue(kVariable), limits, error)) {
        error = std::string(kVariable) + ": " + error + "; the built-in limits are used";
        return false;
    }
    SetLimits(limits);
    return true;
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
                what + "; raise it with the render tool's --instance-limits " + key + "=N or the viewer's " +
                kVariable + "=" + key + "=N (none lifts it)";
}

}  // namespace OrvalisSDK
