#include "scene/model/CTexCoordList.h"

#include <gtest/gtest.h>

#include <utility>

using namespace OrvalisSDK;

namespace {

CTexCoordList Counting(std::size_t n)
{
    CTexCoordList list;
    for (std::size_t i = 0; i < n; ++i)
        list.push_back(CVector2(float(i), float(i) + 0.5F));
    return list;
}

bool HoldsCounting(const CTexCoordList& list, std::size_t n)
{
    if (list.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!(list[i] == CVector2(float(i), float(i) + 0.5F)))
            return false;
    return true;
}

}  // namespace

// Sizes on both sides of the inline capacity: copies, moves and growth keep every entry, and a
// moved-from list is empty and usable.
TEST(CTexCoordList, CopiesMovesAndGrowthKeepEntries)
{
    for (std::size_t n : {0u, 1u, 2u, 3u, 9u}) {
        CTexCoordList source = Counting(n);
        ASSERT_TRUE(HoldsCounting(source, n)) << n;

        CTexCoordList copy(source);
        EXPECT_TRUE(HoldsCounting(copy, n)) << n;
        if (n > 0) {
            copy[0] = CVector2(-1, -1);  // a copy shares nothing with its source
            EXPECT_TRUE(HoldsCounting(source, n)) << n;
        }

        CTexCoordList assigned = Counting(5);
        assigned = source;
        EXPECT_TRUE(HoldsCounting(assigned, n)) << n;

        CTexCoordList moved(std::move(source));
        EXPECT_TRUE(HoldsCounting(moved, n)) << n;
        EXPECT_TRUE(source.empty()) << n;
        source.push_back(CVector2(0, 0.5F));
        EXPECT_TRUE(HoldsCounting(source, 1)) << n;

        CTexCoordList target = Counting(4);
        target = std::move(moved);
        EXPECT_TRUE(HoldsCounting(target, n)) << n;

        target.resize(n + 2, CVector2(7, 7));
        EXPECT_EQ(target[n + 1], CVector2(7, 7)) << n;
        target.resize(1);
        EXPECT_EQ(target.size(), 1U) << n;
    }
}

TEST(CTexCoordList, PushBackOfOwnEntryWhileGrowing)
{
    CTexCoordList list = Counting(2);
    list.push_back(list[0]);  // the source moves to the heap block during the call
    ASSERT_EQ(list.size(), 3U);
    EXPECT_EQ(list[2], CVector2(0, 0.5F));
    list.assign(1, CVector2(3, 4));
    EXPECT_EQ(list, (CTexCoordList{CVector2(3, 4)}));
}
