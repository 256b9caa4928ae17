// The even 2:1 shrink of byte images runs vector row loops of its own: every output byte must be
// the rounded mean of its four source bytes, for every channel count and row length (the vector
// steps and their tails), linear and supersampling alike, inside a larger image.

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
void ExpectRoundedMeansOfFour(int interpolation)
{
    for (int dstW = 1; dstW <= 70; ++dstW) {
        const int dstH = 3, left = dstW % 3, top = 1;
        const int srcW = 2 * dstW + left + 2, srcH = 2 * dstH + top + 1;
        Image<std::uint8_t> src(srcW, srcH, N);
        src.Random(static_cast<unsigned>(dstW * 10 + N));
        for (int x = 0; x < srcW; x += 5)
            src(x, top, x % N) = x % 2 ? 255 : 0;  // extremes: the sums reach 0 and 1020
        Image<std::uint8_t> dst(dstW + 2, dstH, N);
        Resize<std::uint8_t, N>(src.Data(), KSize{srcW, srcH}, src.Step(),
                                KRect{left, top, 2 * dstW, 2 * dstH}, dst.Data(), dst.Step(),
                                KSize{dstW, dstH}, 0.5, 0.5, interpolation);
        for (int y = 0; y < dstH; ++y)
            for (int x = 0; x < dstW + 2; ++x)
                for (int c = 0; c < N; ++c) {
                    if (x >= dstW) {
                        ASSERT_EQ(dst(x, y, c), KernelTest::Sentinel<std::uint8_t>())
                            << "written past the row";
                        continue;
                    }
                    const int sx = left + 2 * x, sy = top + 2 * y;
                    const int sum =
                        src(sx, sy, c) + src(sx + 1, sy, c) + src(sx, sy + 1, c) + src(sx + 1, sy + 1, c);
                    ASSERT_EQ(dst(x, y, c), (sum + 2) / 4)
                        << N << " channels, width " << dstW << ", interpolation " << interpolation << " at "
                        << x << "," << y << "," << c;
                }
        EXPECT_TRUE(dst.PaddingIntact());
    }
}

class HalveU8 : public KernelTest::VectorRowsTest {};

TEST_P(HalveU8, EveryOutputIsTheRoundedMeanOfItsFourSourceBytes)
{
    for (int interpolation : {int(kInterLinear), int(kInterSuper)}) {
        ExpectRoundedMeansOfFour<1>(interpolation);
        ExpectRoundedMeansOfFour<3>(interpolation);
        ExpectRoundedMeansOfFour<4>(interpolation);
    }
}

QUEN_VECTOR_ROWS_BOTH_WAYS(HalveU8);

}  // namespace
}  // namespace OrvalisSDK
