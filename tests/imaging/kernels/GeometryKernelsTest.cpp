/*
 * Checks mirroring, quarter turns, resizing and shearing by tracing output pixels back to the
 * source pixels they must come from. Pure moves are compared exactly with the source sample at the
 * mapped position. Resampling is compared with the source itself, block means, constants or
 * bounds, which need no copy of the kernel's own arithmetic. Sources are random where positions
 * matter, and constant or a plain step where the expected value can be worked out by hand. Calls
 * with unusable arguments must leave a prefilled output as it is.
 */
#include "imaging/kernels/GeometryKernels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "KernelTestImage.h"
#include "VectorRowsTestSupport.h"

namespace OrvalisSDK {
namespace {

using namespace Kernels;
using KernelTest::Fmt;
using KernelTest::Image;
using u8 = std::uint8_t;

template <typename F>
class GeometryKernels : public ::testing::Test {};
using Formats = ::testing::Types<Fmt<u8, 1>, Fmt<u8, 2>, Fmt<u8, 3>, Fmt<u8, 4>, Fmt<float, 1>, Fmt<float, 3>,
                                 Fmt<float, 4>>;
TYPED_TEST_SUITE(GeometryKernels, Formats);

TYPED_TEST(GeometryKernels, MirrorsEachAxisInsideTheRegion)
{
    using T = typename TypeParam::Type;
    constexpr int N = TypeParam::kN;
    // Odd and even region sizes: the middle row or column must survive.
    for (KSize roi : {KSize{5, 3}, KSize{4, 4}, KSize{1, 1}}) {
        // The region starts at (1, 1) and reaches at most column 5 and row 4, so at least one
        // pixel of the 7 x 6 image stays outside it on each side and shows writes beyond the
        // region.
        Image<T> base(7, 6, N);
        base.Random(41);
        // Axis 0 swaps rows, 1 swaps columns and 2 does both. 3 is no valid axis, and the
        // reference then expects the image unchanged.
        for (int axis : {0, 1, 2, 3}) {
            Image<T> img = base;
            MirrorInPlace<T, N>(img.At(1, 1), img.Step(), roi, axis);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 7; ++x) {
                    // Pixels outside the region keep these coordinates and must be untouched.
                    // Inside, a width of 5 maps column 1 to 5 and the middle column 3 to itself.
                    int sx = x, sy = y;
                    const bool in = x >= 1 && x < 1 + roi.width && y >= 1 && y < 1 + roi.height;
                    if (in && (axis == 1 || axis == 2))
                        sx = 1 + (roi.width - 1 - (x - 1));
                    if (in && (axis == 0 || axis == 2))
                        sy = 1 + (roi.height - 1 - (y - 1));
                    for (int c = 0; c < N; ++c)
                        ASSERT_EQ(img(x, y, c), base(sx, sy, c))
                            << "axis " << axis << " at " << x << "," << y;
                }
            EXPECT_TRUE(img.PaddingIntact());
        }
    }
}

template <typename T, int N>
void ExpectQuarterTurns()
{
    // Larger than one tile so that tile edges are crossed.
    const int w = 70, h = 67;
    // Neither side is a multiple of 4: 70 leaves 2 columns and 67 leaves 3 rows, so blocks of 4 x
    // 4 cannot cover the image and the leftovers are tested too.
    Image<T> src(w, h, N);
    src.Random(42);
    // A quarter turn swaps the sides, so the outputs are 67 wide and 70 high, and the loops below
    // run y up to w and x up to h.
    Image<T> cw(h, w, N), ccw(h, w, N);
    Rotate90<T, N>(src.Data(), src.Step(), KSize{w, h}, cw.Data(), cw.Step(), true);
    Rotate90<T, N>(src.Data(), src.Step(), KSize{w, h}, ccw.Data(), ccw.Step(), false);
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < h; ++x)
            for (int c = 0; c < N; ++c) {
                // The clockwise output has the source's bottom left pixel (0, 66) in its top left
                // corner; the counterclockwise one has the top right pixel (69, 0) there.
                ASSERT_EQ(cw(x, y, c), src(y, h - 1 - x, c));
                ASSERT_EQ(ccw(x, y, c), src(w - 1 - y, x, c));
            }
    EXPECT_TRUE(cw.PaddingIntact());
    EXPECT_TRUE(ccw.PaddingIntact());
}

TYPED_TEST(GeometryKernels, QuarterTurnsMoveEveryPixel)
{
    ExpectQuarterTurns<typename TypeParam::Type, TypeParam::kN>();
}

class GeometryKernelsRotate : public KernelTest::VectorRowsTest {};

// Four-byte pixels turn in blocks of 4 x 4 through vector registers, or in the plain loop.
TEST_P(GeometryKernelsRotate, FourBytePixelsMoveEveryPixel)
{
    // Both formats have four bytes per pixel, once as four channels and once as a single float.
    ExpectQuarterTurns<u8, 4>();
    ExpectQuarterTurns<float, 1>();
}

TEST_P(GeometryKernelsRotate, ThreeByTwoExample)
{
    // The rows 1 2 3 and 4 5 6 become 4 1, 5 2, 6 3 clockwise and 3 6, 2 5, 1 4 counterclockwise.
    // The image is too small for a 4 x 4 block, and the steps equal the widths, so the rows lie
    // back to back.
    const u8 src[6] = {1, 2, 3, 4, 5, 6};
    u8 cw[6], ccw[6];
    Rotate90<u8, 1>(src, 3, KSize{3, 2}, cw, 2, true);
    Rotate90<u8, 1>(src, 3, KSize{3, 2}, ccw, 2, false);
    const u8 expectCw[6] = {4, 1, 5, 2, 6, 3}, expectCcw[6] = {3, 6, 2, 5, 1, 4};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(cw[i], expectCw[i]);
        EXPECT_EQ(ccw[i], expectCcw[i]);
    }
}

TYPED_TEST(GeometryKernels, ResizeAtFactorOneIsTheIdentityForEveryInterpolation)
{
    using T = typename TypeParam::Type;
    constexpr int N = TypeParam::kN;
    Image<T> src(9, 6, N);
    src.Random(43);
    // The codes stand for nearest (1), linear (2), cubic (4) and supersampling (8). At factor 1
    // the samples fall on pixel centres, so neighbours must get no weight; for bytes the tolerance
    // amounts to equality.
    for (int interp : {1, 2, 4, 8}) {
        Image<T> dst(9, 6, N);
        Resize<T, N>(src.Data(), KSize{9, 6}, src.Step(), KRect{0, 0, 9, 6}, dst.Data(), dst.Step(),
                     KSize{9, 6}, 1.0, 1.0, interp);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x)
                for (int c = 0; c < N; ++c)
                    ASSERT_NEAR(dst(x, y, c), src(x, y, c), 1e-3) << "interpolation " << interp;
        EXPECT_TRUE(dst.PaddingIntact());
    }
}

TYPED_TEST(GeometryKernels, ShrinkingAveragesBlocksAndGrowingNearestRepeatsPixels)
{
    using T = typename TypeParam::Type;
    constexpr int N = TypeParam::kN;
    Image<T> src(12, 6, N);
    src.Random(44);
    auto blockMean = [&](int x, int y, int c, int f) {
        double s = 0;
        for (int j = 0; j < f; ++j)
            for (int i = 0; i < f; ++i)
                s += src(x * f + i, y * f + j, c);
        return s / (f * f);
    };
    // A 2 x 2 mean of bytes often ends in .5, and the tolerance accepts either neighbour: 2.5 may
    // become 2 or 3. This test leaves the direction of ties open.
    auto expectMean = [](T got, double mean) {
        if constexpr (std::is_same_v<T, u8>)
            EXPECT_NEAR(got, mean, 0.5 + 1e-6);  // rounded
        else
            EXPECT_NEAR(got, mean, 1e-3);
    };
    // Half size, linear: every output samples the middle of a 2 x 2 block.
    Image<T> half(6, 3, N);
    // Pixel centres are aligned: output x samples the source at (x + 0.5) / 0.5 - 0.5 = 2x + 0.5,
    // halfway between columns 2x and 2x + 1. Linear weights are then a quarter for each of the
    // four pixels.
    Resize<T, N>(src.Data(), KSize{12, 6}, src.Step(), KRect{0, 0, 12, 6}, half.Data(), half.Step(),
                 KSize{6, 3}, 0.5, 0.5, 2);
    // A third, supersampling: the mean of each 3 x 3 block.
    Image<T> third(4, 2, N);
    // 1/3 has no exact double, yet the taps must still cover 3 x 3 pixels with equal weights.
    Resize<T, N>(src.Data(), KSize{12, 6}, src.Step(), KRect{0, 0, 12, 6}, third.Data(), third.Step(),
                 KSize{4, 2}, 1.0 / 3.0, 1.0 / 3.0, 8);
    for (int c = 0; c < N; ++c) {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x)
                expectMean(half(x, y, c), blockMean(x, y, c, 2));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                expectMean(third(x, y, c), blockMean(x, y, c, 3));
    }
    // Double size, nearest: each source pixel becomes a 2 x 2 block.
    Image<T> twice(24, 12, N);
    // Output column 1 samples the source at 0.25 and column 2 at 0.75, so nearest picks columns 0
    // and 1, the same as x / 2.
    Resize<T, N>(src.Data(), KSize{12, 6}, src.Step(), KRect{0, 0, 12, 6}, twice.Data(), twice.Step(),
                 KSize{24, 12}, 2.0, 2.0, 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x)
            for (int c = 0; c < N; ++c)
                ASSERT_EQ(twice(x, y, c), src(x / 2, y / 2, c));
    EXPECT_TRUE(half.PaddingIntact());
    EXPECT_TRUE(third.PaddingIntact());
    EXPECT_TRUE(twice.PaddingIntact());
}

TEST(GeometryKernelsResize, ConstantImagesStayConstantAndCubicOvershootSaturates)
{
    for (int interp : {1, 2, 4, 8}) {
        for (double f : {0.37, 1.0, 1.5, 2.9}) {
            Image<u8> src(10, 10, 3), dst(29, 29, 3);
            src.Fill(200);
            // The size is cut to whole pixels: 0.37 gives 3 x 3, although 10 * 0.37 is 3.7. The
            // largest factor, 2.9, sets the 29 x 29 size of dst. A constant survives just when the
            // weights of a pixel add up to one, also near the image edge.
            const int dw = static_cast<int>(10 * f), dh = dw;
            Resize<u8, 3>(src.Data(), KSize{10, 10}, src.Step(), KRect{0, 0, 10, 10}, dst.Data(), dst.Step(),
                          KSize{dw, dh}, f, f, interp);
            for (int y = 0; y < dh; ++y)
                for (int x = 0; x < dw; ++x)
                    ASSERT_EQ(dst(x, y, 1), 200) << interp << " factor " << f;
        }
    }
    // A hard 0 -> 255 edge enlarged with cubic taps rings below 0 and above 255: the bytes must
    // clamp, not wrap (a wrapped undershoot would show as a bright value on the dark side).
    Image<u8> edge(8, 1, 1), big(32, 1, 1);
    for (int x = 0; x < 8; ++x)
        edge(x, 0) = x < 4 ? 0 : 255;
    Resize<u8, 1>(edge.Data(), KSize{8, 1}, edge.Step(), KRect{0, 0, 8, 1}, big.Data(), big.Step(),
                  KSize{32, 1}, 4.0, 1.0, 4);
    // Columns 14 to 17 sample between the centres of source pixels 3 and 4, where the values climb
    // from dark to bright, so they are left out.
    for (int x = 0; x < 14; ++x)
        EXPECT_LT(big(x, 0), 20) << x;
    for (int x = 18; x < 32; ++x)
        EXPECT_GT(big(x, 0), 235) << x;
}

TEST(GeometryKernelsResize, RectangleInsideABorderReadsTheBorderAndBadArgumentsWriteNothing)
{
    // The rectangle (2, 2, 4, 4) of an 8 x 8 image whose border differs: linear taps at the edge
    // of the rectangle read the border, as the canvas's bordered resampling relies on.
    Image<float> src(8, 8, 1);
    src.Fill(100.0f);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            src(x, y) = 0.0f;
    Image<float> dst(8, 8, 1);
    Resize<float, 1>(src.Data(), KSize{8, 8}, src.Step(), KRect{2, 2, 4, 4}, dst.Data(), dst.Step(),
                     KSize{8, 8}, 2.0, 2.0, 2);
    // Output column 0 samples at 0.5 / 2 - 0.5 = -0.25 from the rectangle's left edge pixel, so a
    // quarter of the weight falls on the border value 100. Row 3 samples at 1.25, inside the
    // rectangle, and adds no border of its own.
    EXPECT_NEAR(dst(0, 3), 25.0f, 1e-4);  // 0.25 of the way into the border pixel
    EXPECT_NEAR(dst(3, 3), 0.0f, 1e-4);

    // The source holds 1 and the output 9, so a call that resamples after all would show.
    Image<u8> a(4, 4, 1), b(4, 4, 1);
    a.Fill(1);
    b.Fill(9);
    // NaN needs its own case because comparisons with it are false, so a test such as f <= 0 lets
    // it through.
    for (double f : {0.0, -1.0, std::nan("")})
        Resize<u8, 1>(a.Data(), KSize{4, 4}, a.Step(), KRect{0, 0, 4, 4}, b.Data(), b.Step(), KSize{4, 4}, f,
                      1.0, 2);
    Resize<u8, 1>(a.Data(), KSize{4, 4}, a.Step(), KRect{0, 0, 4, 4}, b.Data(), b.Step(), KSize{4, 4}, 1.0,
                  1.0, 3);
    Resize<u8, 1>(a.Data(), KSize{4, 4}, a.Step(), KRect{9, 9, 4, 4}, b.Data(), b.Step(), KSize{4, 4}, 1.0,
                  1.0, 2);
    // A supersampling factor that does not match the sizes would need 10^9 taps per pixel.
    Resize<u8, 1>(a.Data(), KSize{4, 4}, a.Step(), KRect{0, 0, 4, 4}, b.Data(), b.Step(), KSize{4, 4}, 1e-9,
                  1e-9, 8);
    EXPECT_EQ(b(0, 0), 9);
    EXPECT_EQ(b(3, 3), 9);
}

TYPED_TEST(GeometryKernels, ShearShiftsRowsAndLeavesTheRestAlone)
{
    using T = typename TypeParam::Type;
    constexpr int N = TypeParam::kN;
    // The canvas's use: an n-wide copy sheared into a width-wide canvas, row y moving right by
    // y * shift / height (and by |shift| more for a negative shift).
    const int width = 12, height = 4;
    // With 4 rows a shift of 4 moves each row one pixel further: the offsets are 0, 1, 2, 3 for +4
    // and 4, 3, 2, 1 for -4. They are whole numbers, so nearest sampling meets no ties.
    for (int shift : {4, -4}) {
        const int n = width - std::abs(shift);
        Image<T> src(n, height, N), dst(width, height, N);
        src.Random(45);
        dst.Fill(T(7));
        Shear<T, N>(src.Data(), KSize{n, height}, src.Step(), KRect{0, 0, n, height}, dst.Data(), dst.Step(),
                    KRect{0, 0, width, height}, static_cast<double>(shift) / height, 0.0,
                    shift < 0 ? -shift : 0, 0.0, 1);
        for (int y = 0; y < height; ++y) {
            const double off = y * static_cast<double>(shift) / height + (shift < 0 ? -shift : 0);
            for (int x = 0; x < width; ++x) {
                const double sx = x - off;
                for (int c = 0; c < N; ++c) {
                    // A source pixel covers half a pixel to either side of its centre, so the row
                    // spans -0.5 up to but not including n - 0.5. For shift 4 in row 2, column 2
                    // takes source column 0, column 9 takes column 7, and columns 1 and 10 keep
                    // the fill.
                    if (sx < -0.5 || sx >= n - 0.5)
                        ASSERT_EQ(dst(x, y, c), T(7)) << shift << " at " << x << "," << y;
                    else
                        ASSERT_EQ(dst(x, y, c), src(static_cast<int>(std::floor(sx + 0.5)), y, c))
                            << shift << " at " << x << "," << y;
                }
            }
        }
        EXPECT_TRUE(dst.PaddingIntact());
    }
}

QUEN_VECTOR_ROWS_BOTH_WAYS(GeometryKernelsRotate);

}  // namespace
}  // namespace OrvalisSDK
