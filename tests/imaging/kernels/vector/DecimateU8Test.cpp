// The nearest-neighbour 2:1 shrink of byte images copies every second pixel in a vector loop:
// every row length (vector steps and tails), inside a larger image whose last column is the last
// pixel read, with no write past the row.

#include <gtest/gtest.h>

#include <cstdint>

#include "../KernelTestImage.h"
#include "VectorRowsTestSupport.h"
#include "imaging/kernels/GeometryKernels.h"

namespace OrvalisSDK {
namespace {

using namespace Kernels;
using KernelTest::Image;

template <int N>
void ExpectEverySecondPixel()
{
    for (int dstW = 1; dstW <= 80; ++dstW) {
        const int dstH = 3, left = dstW % 3, top = 1;
        // The rectangle ends at the image's right edge: pixel left + 2 * dstW - 1 is the last one.
        const int srcW = 2 * dstW + left, srcH = 2 * dstH + top;
        Image<std::uint8_t> src(srcW, srcH, N);
        src.Random(static_cast<unsigned>(dstW * 3 + N));
        Image<std::uint8_t> dst(dstW + 1, dstH, N);
        Resize<std::uint8_t, N>(src.Data(), KSize{srcW, srcH}, src.Step(),
                                KRect{left, top, 2 * dstW, 2 * dstH}, dst.Data(), dst.Step(),
                                KSize{dstW, dstH}, 0.5, 0.5, kInterNearest);
        for (int y = 0; y < dstH; ++y)
            for (int x = 0; x <= dstW; ++x)
                for (int c = 0; c < N; ++c) {
                    // Output centre (x + 0.5) * 2 falls on source pixel 2 * x + 1.
                    const std::uint8_t want = x < dstW ? src(left + 2 * x + 1, top + 2 * y + 1, c)
                                                       : KernelTest::Sentinel<std::uint8_t>();
                    ASSERT_EQ(dst(x, y, c), want)
                        << N << " channels, width " << dstW << " at " << x << "," << y;
                }
        EXPECT_TRUE(dst.PaddingIntact());
    }
}

class DecimateU8 : public KernelTest::VectorRowsTest {};

TEST_P(DecimateU8, NearestHalvingCopiesEverySecondPixel)
{
    ExpectEverySecondPixel<1>();
    ExpectEverySecondPixel<2>();
    ExpectEverySecondPixel<3>();
    ExpectEverySecondPixel<4>();
}

QUEN_VECTOR_ROWS_BOTH_WAYS(DecimateU8);

}  // namespace
}  // namespace OrvalisSDK
