// Float widening, grey and the even 2:1 shrink run vector row loops of their own: every output
// must carry the same bits as the plain arithmetic (the same operations in the same order), for
// every row length (the vector steps and their tails), inside a larger image, with no write past
// the row.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "../KernelTestImage.h"
#include "VectorRowsTestSupport.h"
#include "imaging/kernels/GeometryKernels.h"
#include "imaging/kernels/PixelKernels.h"

namespace OrvalisSDK {
namespace {

using namespace Kernels;
using KernelTest::Image;

// Fractional values of both signs with the special values spread in: -0, infinities, NaN.
void FillFloats(Image<float>& img, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-300.0f, 300.0f);
    const float specials[] = {-0.0f, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    // k counts samples, so every 37th is a special: the 37th is +infinity, then come -infinity,
    // NaN and, at the 148th, -0. 37 shares no factor with 3 or 4 channels, so the specials move
    // from channel to channel.
    int k = 0;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x)
            for (int c = 0; c < img.Channels(); ++c)
                img(x, y, c) = ++k % 37 == 0 ? specials[(k / 37) % 4] : dist(gen);
}

bool SameBits(float a, float b)
{
    // Comparing bytes tells -0 from +0, which == would not, and accepts a NaN only with the same
    // bit pattern.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

template <int N>
void ExpectWidenedBytes()
{
    // Byte 0 maps to lower and 255 to about upper; one byte step is 2 / 255.
    const float lower = -1.0f, upper = 1.0f, scale = (upper - lower) / 255.0f;
    for (int w = 1; w <= 40; ++w) {
        // Source column 0 is skipped and destination column w is spare: rows are read from inside
        // the image, and a write past the row destroys the sentinel there.
        Image<std::uint8_t> src(w + 1, 2, N);
        src.Random(static_cast<unsigned>(w));
        Image<float> dst(w + 1, 2, N);
        ScaleU8ToF32<N>(src.At(1, 0), src.Step(), dst.Data(), dst.Step(), KSize{w, 2}, lower, upper);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x <= w; ++x)
                for (int c = 0; c < N; ++c) {
                    // The product is rounded before the sum; a fused multiply-add could differ in
                    // the last bit and fail. x < w is tested before src is read, since x + 1 would
                    // otherwise fall outside the image.
                    const float want = x < w ? lower + static_cast<float>(src(x + 1, y, c)) * scale
                                             : KernelTest::Sentinel<float>();
                    ASSERT_TRUE(SameBits(dst(x, y, c), want)) << N << " channels, width " << w << " at " << x;
                }
        EXPECT_TRUE(dst.PaddingIntact());
    }
}

class FloatRowsAvx2 : public KernelTest::VectorRowsTest {};

TEST_P(FloatRowsAvx2, WidenedBytesMatchThePlainProductAndSum)
{
    ExpectWidenedBytes<1>();
    ExpectWidenedBytes<3>();
    ExpectWidenedBytes<4>();
}

template <int N>
void ExpectGreys()
{
    const float k[3] = {0.299f, 0.587f, 0.114f};
    for (int w = 1; w <= 40; ++w) {
        Image<float> src(w + 1, 2, N);
        FillFloats(src, static_cast<unsigned>(w * 7 + N));
        Image<float> dst(w + 1, 2, 1);
        // With four channels, the fourth is stored in the source but has no weight in the grey.
        ColourToGrey<float, N>(src.At(1, 0), src.Step(), dst.Data(), dst.Step(), KSize{w, 2}, k);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x <= w; ++x) {
                // Added from left to right, because the rounding of a float sum depends on its
                // grouping.
                const float want =
                    x < w ? k[0] * src(x + 1, y, 0) + k[1] * src(x + 1, y, 1) + k[2] * src(x + 1, y, 2)
                          : KernelTest::Sentinel<float>();
                // Opposite infinities add up to NaN, whose sign and payload may differ between
                // plain and vector code, so two NaNs count as equal.
                ASSERT_TRUE(SameBits(dst(x, y), want) || (std::isnan(want) && std::isnan(dst(x, y))))
                    << N << " channels, width " << w << " at " << x << ": " << dst(x, y) << " vs " << want;
            }
        EXPECT_TRUE(dst.PaddingIntact());
    }
}

TEST_P(FloatRowsAvx2, GreysMatchThePlainWeightedSum)
{
    ExpectGreys<3>();
    ExpectGreys<4>();
}

// Supersampling by 1/2 carries two zero-weight taps per pixel (an infinite second pixel gives
// NaN through them); linear carries none.
template <int N>
void ExpectHalves(int interpolation)
{
    const int pads = interpolation == kInterSuper ? 2 : 0;
    for (int dstW = 1; dstW <= 40; ++dstW) {
        // left cycles through 0, 1 and 2, shifting where the rectangle's rows start within the
        // source.
        const int dstH = 3, left = dstW % 3, top = 1;
        const int srcW = 2 * dstW + left + 2, srcH = 2 * dstH + top + 1;
        Image<float> src(srcW, srcH, N);
        FillFloats(src, static_cast<unsigned>(dstW * 5 + N));
        Image<float> dst(dstW + 1, dstH, N);
        Resize<float, N>(src.Data(), KSize{srcW, srcH}, src.Step(), KRect{left, top, 2 * dstW, 2 * dstH},
                         dst.Data(), dst.Step(), KSize{dstW, dstH}, 0.5, 0.5, interpolation);
        for (int y = 0; y < dstH; ++y)
            for (int x = 0; x <= dstW; ++x)
                for (int c = 0; c < N; ++c) {
                    float want = KernelTest::Sentinel<float>();
                    if (x < dstW) {
                        const int sx = left + 2 * x, sy = top + 2 * y;
                        float h[2];
                        for (int r = 0; r < 2; ++r) {
                            const float a = src(sx, sy + r, c), b = src(sx + 1, sy + r, c);
                            // Starting from 0.0f matters: two pixels of -0 give a row sum of +0
                            // here, where 0.5f * a + 0.5f * b alone would give -0 and different
                            // bits.
                            h[r] = (0.0f + 0.5f * a) + 0.5f * b;
                            for (int p = 0; p < pads; ++p)
                                h[r] += 0.0f * b;
                        }
                        // Both row sums are rounded before they are combined, so horizontal first,
                        // vertical second is part of the expected bits.
                        want = 0.5f * h[0] + 0.5f * h[1];
                    }
                    const float got = dst(x, y, c);
                    ASSERT_TRUE(SameBits(got, want) || (std::isnan(want) && std::isnan(got)))
                        << N << " channels, width " << dstW << ", interpolation " << interpolation << " at "
                        << x << "," << y << "," << c << ": " << got << " vs " << want;
                }
        EXPECT_TRUE(dst.PaddingIntact());
    }
}

TEST_P(FloatRowsAvx2, HalvesMatchThePlainPairSums)
{
    // Both filters weight the pair by 0.5 and 0.5; only the zero-weight taps separate their
    // expected results.
    for (int interpolation : {int(kInterLinear), int(kInterSuper)}) {
        ExpectHalves<1>(interpolation);
        ExpectHalves<3>(interpolation);
        ExpectHalves<4>(interpolation);
    }
}

// gtest runs TEST_P bodies only for parameters given by an instantiation, so the name here has to
// be the fixture they use.
QUEN_VECTOR_ROWS_BOTH_WAYS(FloatRowsAvx2);

}  // namespace
}  // namespace OrvalisSDK
