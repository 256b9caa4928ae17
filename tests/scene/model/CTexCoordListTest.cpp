#include "scene/model/CTexCoordList.h"

#include <gtest/gtest.h>

#include <stdexcept>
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

// push_back, resize and assign of one of the list's own entries while the list grows: the entry
// moves from the inline storage to a heap block, or from one heap block to a larger one, during
// the call, and the new entries still take its value.
TEST(CTexCoordList, GrowingByOwnEntryKeepsItsValue)
{
    enum class Op { PushBack, Resize, Assign };
    struct Case {
        Op op;
        std::size_t size;   // the list's entries before the call
        std::size_t entry;  // the one passed
        std::size_t grownTo;
    };
    const Case cases[] = {
        {Op::PushBack, 2, 0, 3}, {Op::PushBack, 3, 2, 4},    {Op::Resize, 2, 1, 3}, {Op::Resize, 2, 0, 5},
        {Op::Resize, 3, 2, 40},  {Op::Assign, 2, 0, 3},      {Op::Assign, 2, 1, 4}, {Op::Assign, 3, 1, 40},
        {Op::Assign, 9, 8, 2},   {Op::PushBack, 16, 15, 17},
    };
    for (const Case& c : cases) {
        CTexCoordList list = Counting(c.size);
        // Reserved room exactly the size, so the call has to grow it.
        list = CTexCoordList(list);
        const CVector2 expected(float(c.entry), float(c.entry) + 0.5F);
        std::size_t kept = c.size;
        switch (c.op) {
        case Op::PushBack: list.push_back(list[c.entry]); break;
        case Op::Resize: list.resize(c.grownTo, list[c.entry]); break;
        case Op::Assign:
            list.assign(c.grownTo, list[c.entry]);
            kept = 0;
            break;
        }
        ASSERT_EQ(list.size(), c.grownTo) << int(c.op) << " " << c.size;
        for (std::size_t i = 0; i < c.grownTo; ++i)
            EXPECT_EQ(list[i], i < kept ? CVector2(float(i), float(i) + 0.5F) : expected)
                << int(c.op) << " " << c.size << "->" << c.grownTo << " at " << i;
    }
}

// Where the entries live follows the reserved capacity, not the size: a list that grew stays on
// the heap when it shrinks, and a copy reserves only what it holds.
TEST(CTexCoordList, InlineAndHeapTransitions)
{
    struct Step {
        std::size_t size;
        bool onHeap;
    };
    const Step steps[] = {{0, false}, {2, false}, {3, true}, {1, true}, {0, true}, {9, true}, {1, true}};
    CTexCoordList list;
    for (const Step& step : steps) {
        list.resize(step.size, CVector2(0, 0.5F));
        EXPECT_EQ(list.size(), step.size);
        EXPECT_EQ(list.OnHeap(), step.onHeap) << step.size;
    }
    const CTexCoordList copy(list);
    EXPECT_FALSE(copy.OnHeap());
    EXPECT_TRUE(HoldsCounting(copy, 1));
}

// Copies and moves from a list of one storage kind into a list of the other: the entries arrive
// intact, a copy grows its own block only when the entries need one, a move hands the block
// over and leaves the source empty and inline.
TEST(CTexCoordList, CopyAndMoveBetweenInlineAndHeap)
{
    struct Case {
        std::size_t source;
        std::size_t target;
    };
    const Case cases[] = {{1, 2}, {2, 5}, {5, 1}, {3, 9}, {9, 3}, {0, 4}, {4, 0}};
    for (const Case& c : cases) {
        const CTexCoordList source = Counting(c.source);
        CTexCoordList copied = Counting(c.target);
        const bool targetOnHeap = copied.OnHeap();
        copied = source;
        EXPECT_TRUE(HoldsCounting(copied, c.source)) << c.source << " over " << c.target;
        EXPECT_EQ(copied.OnHeap(), targetOnHeap || c.source > CTexCoordList::kInline)
            << c.source << " over " << c.target;
        if (source.OnHeap()) {
            EXPECT_NE(copied.data(), source.data());
        }

        CTexCoordList giver = Counting(c.source);
        const CVector2* block = giver.data();
        CTexCoordList taker = Counting(c.target);
        taker = std::move(giver);
        EXPECT_TRUE(HoldsCounting(taker, c.source)) << c.source << " over " << c.target;
        EXPECT_EQ(taker.OnHeap(), c.source > CTexCoordList::kInline);
        if (taker.OnHeap()) {
            EXPECT_EQ(taker.data(), block);  // the block changes hands, the entries stay put
        }
        EXPECT_TRUE(giver.empty());
        EXPECT_FALSE(giver.OnHeap());
        EXPECT_EQ(taker, copied);
    }
}

// The counts are 16-bit. Growth on the way to kMaxSize stops there instead of wrapping the
// capacity; asking for more throws std::length_error, as std::vector does past max_size(), and
// leaves the list as it was.
TEST(CTexCoordList, SizeLimit)
{
    const std::size_t max = CTexCoordList::kMaxSize;
    CTexCoordList list = Counting(max);
    ASSERT_TRUE(HoldsCounting(list, max));
    EXPECT_THROW(list.push_back(CVector2(1, 1)), std::length_error);
    EXPECT_THROW(list.resize(max + 1), std::length_error);
    EXPECT_THROW(list.assign(max + 1, CVector2(1, 1)), std::length_error);
    EXPECT_TRUE(HoldsCounting(list, max));
    const CTexCoordList copy(list);
    EXPECT_EQ(copy, list);

    CTexCoordList small = Counting(1);
    EXPECT_THROW(small.resize(std::size_t(1) << 16), std::length_error);
    EXPECT_THROW(small.assign(std::size_t(1) << 32, CVector2(1, 1)), std::length_error);
    EXPECT_TRUE(HoldsCounting(small, 1));
    EXPECT_FALSE(small.OnHeap());
}
