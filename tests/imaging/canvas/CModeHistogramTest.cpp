/*
 * Checks how the histogram ranks the values it has counted: which three come first, how ties fall,
 * what unfilled places hold and what an index past the last place gives. Values go in one at a
 * time through Add, FindTopThree ranks them, and only then are Mode, ModeCount and Count read; the
 * helper Counted wraps that order.
 */
#include "imaging/canvas/CModeHistogram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/reporting/CLogging.h"
#include "support/LogRecorder.h"

namespace OrvalisSDK {
namespace {

using AssertionRecorder = TestSupport::LogRecorder;

CModeHistogram Counted(std::initializer_list<std::uint32_t> values)
{
    CModeHistogram h;
    for (std::uint32_t v : values)
        h.Add(v);
    h.FindTopThree();
    return h;
}

TEST(CModeHistogram, FindsTheThreeMostFrequentValues)
{
    const CModeHistogram h = Counted({5, 5, 9, 9, 9, 1});
    EXPECT_EQ(h.Mode(0), 9);
    EXPECT_EQ(h.Mode(1), 5);
    EXPECT_EQ(h.Mode(2), 1);
    EXPECT_EQ(h.ModeCount(0), 3u);
    EXPECT_EQ(h.ModeCount(1), 2u);
    EXPECT_EQ(h.ModeCount(2), 1u);
    // Six values went in, so a Count of 3 is the number of distinct values, not of calls to Add.
    EXPECT_EQ(h.Count(), 3u);
}

TEST(CModeHistogram, TiesKeepTheSmallerValueFirstAndEmptyPlacesStayZero)
{
    const CModeHistogram h = Counted({4, 2});
    EXPECT_EQ(h.Mode(0), 2);
    EXPECT_EQ(h.Mode(1), 4);
    EXPECT_EQ(h.Mode(2), 0);
    EXPECT_EQ(h.ModeCount(2), 0u);
    // A later, more frequent large value moves the others down in order.
    const CModeHistogram g = Counted({7, 7, 3, 3, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 1});
    EXPECT_EQ(static_cast<std::uint32_t>(g.Mode(0)), 0xFFFFFFFFu);
    EXPECT_EQ(g.Mode(1), 3);
    EXPECT_EQ(g.Mode(2), 7);
    const CModeHistogram empty = Counted({});
    EXPECT_EQ(empty.Mode(0), 0);
    EXPECT_EQ(empty.Count(), 0u);
}

TEST(CModeHistogram, RecountingAfterMoreValuesListsEachValueOnce)
{
    CModeHistogram h;
    for (std::uint32_t v : {9u, 9u, 9u, 5u, 5u, 1u})
        h.Add(v);
    h.FindTopThree();
    h.Add(5);
    h.Add(5);
    // The value 5 now stands at 2 + 2 = 4 against 3 for 9, so this second ranking must replace the
    // first.
    h.FindTopThree();
    EXPECT_EQ(h.Mode(0), 5);
    EXPECT_EQ(h.Mode(1), 9);
    EXPECT_EQ(h.Mode(2), 1);
}

TEST(CModeHistogram, ModeOutOfRangeReportsAndGivesMinusOne)
{
    AssertionRecorder rec;
    const CModeHistogram h = Counted({1});
    EXPECT_EQ(h.Mode(3), -1);
    ASSERT_EQ(rec.assertions.size(), 1u);
    EXPECT_EQ(rec.assertions[0], "indx < 3");
}

}  // namespace
}  // namespace OrvalisSDK
