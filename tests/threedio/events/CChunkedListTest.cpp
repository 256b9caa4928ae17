#include "threedio/events/CChunkedList.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace OrvalisSDK;

// Entries across the growing chunks and into the full-size ones read back where they were put
// and never move; a reused list keeps its room and is written again from the start.
TEST(CChunkedList, EntriesStayInPlaceAcrossGrowingAndFullChunks)
{
    CChunkedList<std::uint32_t, 64> list;
    std::vector<const std::uint32_t*> addresses;
    for (std::uint32_t i = 0; i < 1000; ++i)
        addresses.push_back(&list.push_back(i * 7));
    ASSERT_EQ(list.size(), 1000u);
    for (std::uint32_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(list[i], i * 7) << i;
        ASSERT_EQ(&list[i], addresses[i]) << i;
    }
    EXPECT_EQ(list.back(), 999u * 7);
    // 16 + 32 entries grow up to the chunk size, then chunks of 64.
    EXPECT_EQ(list.capacity(), 48u + 15u * 64u);

    const std::size_t room = list.capacity();
    list.reuse();
    EXPECT_TRUE(list.empty());
    list.push_back(5);
    EXPECT_EQ(list[0], 5u);
    EXPECT_EQ(list.capacity(), room);
    list.clear();
    EXPECT_EQ(list.capacity(), 0u);
}

// A short list takes only a small chunk's room.
TEST(CChunkedList, AShortListTakesASmallChunk)
{
    CChunkedList<double, 4096> list;
    for (int i = 0; i < 3; ++i)
        list.push_back(i);
    EXPECT_EQ(list.capacity(), 16u);
    EXPECT_EQ(list[2], 2.0);
}
