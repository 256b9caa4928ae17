/*
 * Keeps a running total per kind of work for one load and turns down a charge that would pass that
 * kind's limit. The limits are copied into each allowance when it is built, so a later SetLimits
 * does not change a load already running. A thread-local pointer, set by Scope, leads
 * ChargeCurrent and Meter to the allowance; both end in Charge, which advances the atomic counters
 * and keeps the words of the first refusal.
 */
#include "core/memory/CLoadAllowance.h"

#include "core/text/CLimitsText.h"
#include "core/threads/CSharedSetting.h"

#include <algorithm>
#include <iterator>

namespace OrvalisSDK {

namespace {

CSharedSetting<CLoadAllowance::Limits> g_limits{CLoadAllowance::Limits()};
thread_local CLoadAllowance* t_current = nullptr;

const char kVariable[] = "QUENBRIDGE_LOAD_LIMITS";
const char kOption[] = "--load-limits";
const char kPlaceholder[] = "MB";
constexpr std::uint64_t kMegabyte = std::uint64_t(1) << 20;

// The entries point into limits, so it must outlive every use of the returned syntax. The three
// words must match those in Key, which RaiseHint passes on for its hint.
CLimitsText::Syntax LimitsSyntax(CLoadAllowance::Limits& limits)
{
    CLimitsText::Syntax syntax;
    syntax.limits = {{"unpack", &limits.unpackBytes, kMegabyte},
                     {"geometry", &limits.geometryBytes, kMegabyte},
                     {"decode", &limits.decodeBytes, kMegabyte}};
    syntax.placeholder = kPlaceholder;
    syntax.number = "a number of megabytes";
    return syntax;
}

int Index(CLoadAllowance::Kind kind)
{
    return static_cast<int>(kind);
}

}  // namespace

const char* CLoadAllowance::VariableName()
{
    return kVariable;
}

void CLoadAllowance::SetLimits(const Limits& limits)
{
    g_limits.Set(limits);
}

CLoadAllowance::Limits CLoadAllowance::CurrentLimits()
{
    return g_limits.Get();
}

bool CLoadAllowance::ParseLimits(const std::string& text, Limits& limits, std::string& error)
{
    return CLimitsText::Parse(text, LimitsSyntax(limits), error);
}

bool CLoadAllowance::ApplyVariable(std::string& error)
{
    return CLimitsText::ApplyVariable(kVariable, CurrentLimits(), LimitsSyntax, SetLimits, error);
}

const char* CLoadAllowance::Key(Kind kind)
{
    switch (kind) {
    case Kind::unpack: return "unpack";
    case Kind::geometry: return "geometry";
    case Kind::decode: return "decode";
    case Kind::count: break;
    }
    return "";
}

std::string CLoadAllowance::RaiseHint(Kind kind)
{
    return CLimitsText::RaiseHint(kOption, kVariable, Key(kind), kPlaceholder);
}

// The order must follow the enumerators of Kind, because Index uses the enumerator's value as the
// array position.
CLoadAllowance::CLoadAllowance(const Limits& limits)
    : m_limits{limits.unpackBytes, limits.geometryBytes, limits.decodeBytes}, m_used{}, m_refused{}
{}

bool CLoadAllowance::Charge(Kind kind, std::uint64_t amount, const char* what)
{
    const int i = Index(kind);
    const std::uint64_t limit = m_limits[i];
    // With a limit of 100 and 90 used, an amount of 10 fits, while 11 is refused and the counter
    // stays at 90.
    std::uint64_t used = m_used[i].load(std::memory_order_relaxed);
    // Compared by subtraction, so neither side can overflow.
    while (used <= limit && amount <= limit - used) {
        // A failed exchange reloads used, so the loop tests the fit again against what other
        // threads have taken meanwhile.
        if (m_used[i].compare_exchange_weak(used, used + amount, std::memory_order_relaxed))
            return true;
    }
    {
        // The words first, so whoever sees the flag finds them.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_refusal.empty())
            m_refusal = "a safety limit was reached: " + std::string(what ? what : "the load") +
                        " more than " + std::to_string(limit / kMegabyte) + " MB" +
                        (kind == Kind::decode ? " of coefficients" : "") + "; " + RaiseHint(kind);
    }
    m_refused[i] = true;
    return false;
}

std::uint64_t CLoadAllowance::Used(Kind kind) const
{
    return m_used[Index(kind)].load(std::memory_order_relaxed);
}

std::uint64_t CLoadAllowance::Limit(Kind kind) const
{
    return m_limits[Index(kind)];
}

// Answers 0 rather than wrapping round when nothing is left.
std::uint64_t CLoadAllowance::Left(Kind kind) const
{
    const std::uint64_t used = Used(kind);
    const std::uint64_t limit = Limit(kind);
    return used >= limit ? 0 : limit - used;
}

std::string CLoadAllowance::Refusal() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refusal;
}

bool CLoadAllowance::Refused() const
{
    return std::any_of(std::begin(m_refused), std::end(m_refused),
                       [](const std::atomic<bool>& refused) { return refused.load(); });
}

bool CLoadAllowance::Refused(Kind kind) const
{
    return m_refused[Index(kind)].load();
}

CLoadAllowance* CLoadAllowance::Current()
{
    return t_current;
}

bool CLoadAllowance::ChargeCurrent(Kind kind, std::uint64_t amount, const char* what)
{
    return t_current == nullptr || t_current->Charge(kind, amount, what);
}

// Passing null suspends charging on this thread until the scope ends. Nested scopes must end in
// reverse order, on the thread that made them, since each puts back the pointer it found.
CLoadAllowance::Scope::Scope(CLoadAllowance* allowance) : m_previous(t_current)
{
    t_current = allowance;
}

CLoadAllowance::Scope::~Scope()
{
    t_current = m_previous;
}

// Reached from Take only when amount exceeds m_credit, so the subtraction for need cannot wrap.
// With a credit of 100, an amount of 300 and plenty left, need is 200, the block charged is 262144
// and the new credit is 261944. With exactly 200 left, the block is 200 and the credit ends at 0.
void CLoadAllowance::Meter::Refill(std::uint64_t amount)
{
    CLoadAllowance* allowance = t_current;
    if (allowance == nullptr)
        return;
    // A block of at least this much, or what is left when less is: a nearly spent allowance
    // still takes an amount that fits.
    constexpr std::uint64_t kBlock = std::uint64_t(256) << 10;
    const std::uint64_t need = amount - m_credit;
    const std::uint64_t block = std::max(need, std::min(kBlock, allowance->Left(m_kind)));
    if (!allowance->Charge(m_kind, block, m_what))
        throw Exceeded(allowance->Refusal());
    // Changed only after the charge succeeds, so a refusal leaves the old credit in place.
    m_credit = m_credit + block - amount;
}

}  // namespace OrvalisSDK
