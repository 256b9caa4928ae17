#include "imaging/kernels/ImageMemory.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace OrvalisSDK {
namespace {

using Kernels::AllocateImage;
using Kernels::FreeImage;

TEST(ImageMemory, RowStepsAreRoundedTo32BytesAndBlocksAligned)
{
    struct Case {
        int w, h, n, elem, step;
    };
    const Case cases[] = {
        {10, 4, 3, 1, 32}, {11, 1, 3, 1, 64}, {32, 1, 1, 1, 32}, {33, 1, 1, 1, 64},
        {1, 1, 2, 1, 32},  {9, 2, 1, 4, 64},  {8, 3, 1, 4, 32},  {100, 7, 4, 1, 416},
    };
    for (const Case& c : cases) {
        int step = -1;
        void* p = AllocateImage(c.w, c.h, c.n, c.elem, &step);
        ASSERT_NE(p, nullptr) << c.w << "x" << c.n;
        EXPECT_EQ(step, c.step) << c.w << "x" << c.n << "x" << c.elem;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 32, 0u);
        // The whole block is writable (ASan checks the last byte).
        static_cast<unsigned char*>(p)[static_cast<std::size_t>(step) * c.h - 1] = 1;
        FreeImage(p);
    }
}

TEST(ImageMemory, EmptyOverflowingAndOversizedRequestsGiveNoMemory)
{
    struct Case {
        int w, h, n, elem;
    };
    const Case cases[] = {
        {0, 5, 3, 1},
        {5, 0, 3, 1},
        {-1, 5, 1, 1},
        {5, -3, 1, 1},
        {INT_MAX, 1, 4, 4},    // the row step alone overflows an int
        {65536, 65536, 4, 1},  // 16 GiB: over the cap
        {1 << 20, 1 << 20, 1, 1},
    };
    for (const Case& c : cases) {
        int step = 99;
        void* p = AllocateImage(c.w, c.h, c.n, c.elem, &step);
        EXPECT_EQ(p, nullptr) << c.w << "x" << c.h;
        EXPECT_EQ(step, 0);
        FreeImage(p);
    }
}

TEST(ImageMemory, LargeFreedBlocksAreReusedForSimilarSizesOnly)
{
    // 4 MiB + 32 rows: a size no other test uses. Blocks that earlier tests left in the cache
    // and that these requests could take are taken first (the cache keeps at most four), so
    // that `big` is a fresh block and the only candidate below.
    int step = 0;
    std::vector<void*> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(AllocateImage(4096, 1000, 1, 1, &step));
        held.push_back(AllocateImage(4096, 1025, 1, 1, &step));
    }
    void* big = AllocateImage(4096, 1025, 1, 1, &step);
    ASSERT_NE(big, nullptr);
    FreeImage(big);
    // A slightly smaller image takes the kept block; a much smaller one does not.
    void* similar = AllocateImage(4096, 1000, 1, 1, &step);
    EXPECT_EQ(similar, big);
    EXPECT_EQ(step, 4096);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(similar) % 32, 0u);
    FreeImage(similar);
    void* small = AllocateImage(4096, 300, 1, 1, &step);
    EXPECT_NE(small, big);
    // A block larger than the kept one cannot reuse it.
    void* larger = AllocateImage(4096, 1100, 1, 1, &step);
    EXPECT_NE(larger, big);
    static_cast<unsigned char*>(larger)[4096u * 1100u - 1] = 1;
    FreeImage(small);
    FreeImage(larger);
    for (void* block : held)
        FreeImage(block);
}

TEST(ImageMemoryThreads, ThreadsShareTheKeptBlocksWithoutOverlap)
{
    // Several threads allocate and free large blocks at once: every block a thread holds must
    // be its own (a block handed out twice would show another thread's mark).
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 25; ++i) {
                int step = 0;
                const int rows = 300 + (i % 3) * 40;  // about 1.2 to 1.5 MiB, kept when freed
                auto* p = static_cast<unsigned char*>(AllocateImage(4096, rows, 1, 1, &step));
                if (!p) {
                    ++failures[static_cast<std::size_t>(t)];
                    continue;
                }
                const std::size_t bytes = static_cast<std::size_t>(step) * rows;
                std::memset(p, t + 1, bytes);
                std::this_thread::yield();
                if (p[0] != t + 1 || p[bytes / 2] != t + 1 || p[bytes - 1] != t + 1)
                    ++failures[static_cast<std::size_t>(t)];
                FreeImage(p);
            }
        });
    for (std::thread& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

}  // namespace
}  // namespace OrvalisSDK
