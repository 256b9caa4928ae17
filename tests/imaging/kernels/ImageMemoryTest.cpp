#include "imaging/kernels/ImageMemory.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace OrvalisSDK {
namespace {

using Kernels::AllocateImage;
using Kernels::FreeImage;

TEST(ImageMemory, RowStepsAreRoundedTo32BytesAndBlocksAligned) {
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

TEST(ImageMemory, EmptyOverflowingAndOversizedRequestsGiveNoMemory) {
    struct Case {
        int w, h, n, elem;
    };
    const Case cases[] = {
        {0, 5, 3, 1},          {5, 0, 3, 1},      {-1, 5, 1, 1},           {5, -3, 1, 1},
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

}  // namespace
}  // namespace OrvalisSDK
