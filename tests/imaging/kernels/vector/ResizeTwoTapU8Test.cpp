// Linear resampling of byte images runs a vector path of its own; its bytes must be those of the
// float arithmetic the float images share: the float image's result, rounded half up and
// saturated, for every channel count, size and rectangle.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "../KernelTestImage.h"
#include "VectorRowsTestSupport.h"
#include "imaging/kernels/GeometryKernels.h"

namespace OrvalisSDK {
namespace {

using namespace Kernels;
using KernelTest::Image;

std::uint8_t RoundHalfUpSaturated(float v)
{
    v += 0.5f;
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    return static_cast<std::uint8_t>(static_cast<int>(v));
}

template <int N>
void ExpectLinearBytesFollowTheFloatArithmetic(int srcW, int srcH, KRect rect, int dstW, int dstH,
                                               unsigned seed)
{
    Image<std::uint8_t> src(srcW, srcH, N);
    src.Random(seed);
    // Extremes in every row, where saturation and the clamps at the ends matter.
    for (int y = 0; y < srcH; ++y)
        for (int x = 0; x < srcW; x += 3)
            src(x, y, (x + y) % N) = (x / 3 + y) % 2 ? 255 : 0;
    Image<float> asFloat(srcW, srcH, N);
    for (int y = 0; y < srcH; ++y)
        for (int x = 0; x < srcW; ++x)
            for (int c = 0; c < N; ++c)
                asFloat(x, y, c) = static_cast<float>(src(x, y, c));
    const double xf = double(dstW) / rect.width, yf = double(dstH) / rect.height;
    Image<std::uint8_t> bytes(dstW, dstH, N);
    Image<float> floats(dstW, dstH, N);
    Resize<std::uint8_t, N>(src.Data(), KSize{srcW, srcH}, src.Step(), rect, bytes.Data(), bytes.Step(),
                            KSize{dstW, dstH}, xf, yf, kInterLinear);
    Resize<float, N>(asFloat.Data(), KSize{srcW, srcH}, asFloat.Step(), rect, floats.Data(), floats.Step(),
                     KSize{dstW, dstH}, xf, yf, kInterLinear);
    for (int y = 0; y < dstH; ++y)
        for (int x = 0; x < dstW; ++x)
            for (int c = 0; c < N; ++c)
                ASSERT_EQ(bytes(x, y, c), RoundHalfUpSaturated(floats(x, y, c)))
                    << N << " channels, " << srcW << "x" << srcH << " -> " << dstW << "x" << dstH << " at "
                    << x << "," << y << "," << c;
    EXPECT_TRUE(bytes.PaddingIntact());
}

template <int N>
void ExpectAllTwoTapCases()
{
    struct Case {
        int srcW, srcH;
        KRect rect;
        int dstW, dstH;
    };
    const Case cases[] = {
        {40, 30, {0, 0, 40, 30}, 60, 45},   // 1.5x, the row ends included
        {67, 13, {0, 0, 67, 13}, 201, 20},  // 3x across, 1.5x down
        {64, 16, {0, 0, 64, 16}, 128, 32},  // 2x
        {90, 20, {0, 0, 90, 20}, 61, 14},   // shrinking by less than 2: spans beyond one load
        {90, 20, {0, 0, 90, 20}, 17, 5},    // shrinking by more: every block one at a time
        {50, 30, {7, 5, 20, 11}, 47, 23},   // a rectangle inside a border the taps read
        {1, 1, {0, 0, 1, 1}, 33, 3},        // one pixel spread over a row
        {101, 9, {0, 0, 101, 9}, 103, 9},   // almost 1, rows unchanged
    };
    unsigned seed = 1;
    for (const Case& c : cases)
        ExpectLinearBytesFollowTheFloatArithmetic<N>(c.srcW, c.srcH, c.rect, c.dstW, c.dstH, seed++);
}

class ResizeTwoTapU8 : public KernelTest::VectorRowsTest {};

TEST_P(ResizeTwoTapU8, LinearBytesAreTheFloatResultRoundedForEveryChannelCount)
{
    ExpectAllTwoTapCases<1>();
    ExpectAllTwoTapCases<2>();
    ExpectAllTwoTapCases<3>();
    ExpectAllTwoTapCases<4>();
}

QUEN_VECTOR_ROWS_BOTH_WAYS(ResizeTwoTapU8);

}  // namespace
}  // namespace OrvalisSDK
