/*
 * Charges byte amounts against small per-kind limits and checks what is accepted, refused and
 * reported. An allowance counts against its limits directly through Charge, or through
 * ChargeCurrent and a Meter once a Scope has made it current. A refusal is kept as text in the
 * allowance, and a Meter throws that same text to stop the work.
 */
#include "core/memory/CLoadAllowance.h"

#include <gtest/gtest.h>

#include <string>

namespace OrvalisSDK {
namespace {

constexpr std::uint64_t kMB = std::uint64_t(1) << 20;

// Unpack and geometry get different limits, so the 2 MB or 3 MB quoted in a refusal shows which
// kind was exceeded.
CLoadAllowance::Limits SmallLimits()
{
    CLoadAllowance::Limits limits;
    limits.unpackBytes = 2 * kMB;
    limits.geometryBytes = 3 * kMB;
    limits.decodeBytes = CLoadAllowance::kNoLimit;
    return limits;
}

TEST(LoadAllowance, ChargesUpToTheLimitThenRefusesOnceWithHowToRaiseIt)
{
    CLoadAllowance allowance(SmallLimits());
    EXPECT_TRUE(allowance.Charge(CLoadAllowance::Kind::unpack, kMB, "the packages would unpack"));
    EXPECT_TRUE(allowance.Charge(CLoadAllowance::Kind::unpack, kMB, "the packages would unpack"));
    EXPECT_FALSE(allowance.Refused());
    // Two charges of 1 MB have used exactly 2 MB, which is still allowed; a single byte more is
    // refused.
    EXPECT_FALSE(allowance.Charge(CLoadAllowance::Kind::unpack, 1, "the packages would unpack"));
    EXPECT_FALSE(allowance.Charge(CLoadAllowance::Kind::geometry, 4 * kMB, "the staged geometry would take"));
    // The first refusal is the one the user reads; a refused charge takes nothing.
    EXPECT_EQ(
        allowance.Refusal(),
        "a safety limit was reached: the packages would unpack more than 2 MB; raise it with the render "
        "tool's --load-limits unpack=MB or the viewer's QUENBRIDGE_LOAD_LIMITS=unpack=MB (none lifts it)");
    EXPECT_EQ(allowance.Used(CLoadAllowance::Kind::geometry), 0u);
    // No limit takes anything, even an amount that would overflow a sum.
    EXPECT_TRUE(allowance.Charge(CLoadAllowance::Kind::decode, ~std::uint64_t(0) - 1, "decoding"));
}

TEST(LoadAllowance, ScopesNest)
{
    CLoadAllowance outer(SmallLimits());
    EXPECT_EQ(CLoadAllowance::Current(), nullptr);
    // With no current allowance the charge succeeds whatever its size, although 100 MB is far
    // above the 2 MB in outer.
    EXPECT_TRUE(CLoadAllowance::ChargeCurrent(CLoadAllowance::Kind::unpack, 100 * kMB, "outside a load"));
    {
        const CLoadAllowance::Scope scope(&outer);
        EXPECT_TRUE(CLoadAllowance::ChargeCurrent(CLoadAllowance::Kind::geometry, 3 * kMB, "a buffer"));
        EXPECT_EQ(outer.Left(CLoadAllowance::Kind::geometry), 0u);
        CLoadAllowance inner(SmallLimits());
        {
            // Creating inner did not make it current, only this scope does; when the scope ends,
            // outer is restored rather than null.
            const CLoadAllowance::Scope nested(&inner);
            EXPECT_EQ(CLoadAllowance::Current(), &inner);
        }
        EXPECT_EQ(CLoadAllowance::Current(), &outer);
    }
    EXPECT_EQ(CLoadAllowance::Current(), nullptr);
}

TEST(LoadAllowance, AMeterChargesInBlocksAndStopsAtTheLimit)
{
    // The meter exists before the allowance, so it has to look up the current one when bytes are
    // taken, not when it is built.
    CLoadAllowance::Meter meter(CLoadAllowance::Kind::geometry, "the staged geometry would take");
    meter.Take(100 * kMB);  // outside a load nothing is charged
    CLoadAllowance allowance(SmallLimits());
    const CLoadAllowance::Scope scope(&allowance);
    meter.Take(1);
    const std::uint64_t block = allowance.Used(CLoadAllowance::Kind::geometry);
    EXPECT_GT(block, 1u);
    meter.Take(block - 1);  // within the block already charged
    // The first byte charged a whole block in advance, so the following block - 1 bytes leave the
    // used amount unchanged.
    EXPECT_EQ(allowance.Used(CLoadAllowance::Kind::geometry), block);
    // What fits is taken to the last byte; past it the load stops with the refusal line.
    meter.Take(3 * kMB - block);
    EXPECT_FALSE(allowance.Refused());
    try {
        meter.Take(1);
        ADD_FAILURE() << "no refusal";
    } catch (const CLoadAllowance::Exceeded& refusal) {
        EXPECT_EQ(refusal.what(), allowance.Refusal());
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix and leaves the advice after it open.
        EXPECT_EQ(allowance.Refusal().rfind(
                      "a safety limit was reached: the staged geometry would take more than 3 MB", 0),
                  0u);
    }
}

TEST(LoadAllowance, LimitsReadInTheSharedForm)
{
    CLoadAllowance::Limits limits;
    std::string error;
    ASSERT_TRUE(CLoadAllowance::ParseLimits("decode=none,unpack=10", limits, error)) << error;
    EXPECT_EQ(limits.unpackBytes, 10 * kMB);
    EXPECT_EQ(limits.decodeBytes, CLoadAllowance::kNoLimit);
    EXPECT_FALSE(CLoadAllowance::ParseLimits("unpack=-1", limits, error));
    // A rejected text must leave the limits read earlier as they were.
    EXPECT_EQ(limits.unpackBytes, 10 * kMB);
}

}  // namespace
}  // namespace OrvalisSDK
