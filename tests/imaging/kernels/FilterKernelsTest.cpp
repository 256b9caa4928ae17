/*
 * Checks the box, Gaussian, morphology and general kernel filters against slow references that
 * work out one sample at a time from the definition. A test fills a random source with spare
 * pixels around the region, runs the filter into a separate image and compares sample by sample.
 * Byte results must match exactly, including how halves round; float results get a small
 * tolerance, except in erosion and dilation, which pick an existing sample and so must match
 * exactly too. Invalid arguments are tried on a prefilled output, which must keep its fill value.
 * The last test drives the shared rounding division directly.
 */
#include "imaging/kernels/FilterKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "KernelTestImage.h"
#include "VectorRowsTestSupport.h"
#include "imaging/kernels/KernelMath.h"

namespace OrvalisSDK {
namespace {

using namespace Kernels;
using KernelTest::Fmt;
using KernelTest::Image;
using u8 = std::uint8_t;

// A filter reads a border around its region: the source region starts at (kB, kB) of an image
// with kB extra pixels on every side, random throughout, so border values matter.
constexpr int kB = 6;
// Together with kB this makes the source 22 x 19. The border of 6 is just enough for the largest
// mask used on it, 13 x 13 with anchor (6, 6): at x = 0 the window starts in source column 0, and
// at x = 9 it ends in column 21, the last one. A mask with a longer reach needs a larger kB.
constexpr KSize kRoi{10, 7};

template <typename T>
Image<T> BorderedSource(int channels, unsigned seed)
{
    Image<T> src(kRoi.width + 2 * kB, kRoi.height + 2 * kB, channels);
    src.Random(seed);
    return src;
}

// Reference correlation: sum over the window of w(i, j) * src(x - ox + i, y - oy + j).
template <typename T>
double Window(const Image<T>& src, int x, int y, int c, KSize k, KPoint o,
              const std::function<double(int, int)>& w)
{
    // The anchor o is the window cell that lies on the pixel, so the window starts o.x columns to
    // its left and o.y rows above it. Weights are taken in reading order without flipping; the
    // convolution tests below need the flipped order and therefore write out their own sums.
    double sum = 0;
    for (int j = 0; j < k.height; ++j)
        for (int i = 0; i < k.width; ++i)
            sum += w(i, j) * src(kB + x - o.x + i, kB + y - o.y + j, c);
    return sum;
}

template <typename T>
void ExpectClose(T got, double expect, const char* what, int x, int y)
{
    // A failed ASSERT returns from this helper alone, so the caller's loops go on and can report
    // many pixels for one mismatch. Bytes get no tolerance, which makes the rounding rule part of
    // what is tested.
    if constexpr (std::is_same_v<T, u8>)
        ASSERT_EQ(got, expect) << what << " at " << x << "," << y;
    else
        ASSERT_NEAR(got, expect, 1e-3) << what << " at " << x << "," << y;
}

// The fixture carries no state; F just selects the sample type and channel count. The typed tests
// are compiled once per entry of Formats, so a new entry needs the filters they call to exist for
// that format.
template <typename F>
class FilterKernels : public ::testing::Test {};
using Formats = ::testing::Types<Fmt<u8, 1>, Fmt<u8, 2>, Fmt<u8, 3>, Fmt<u8, 4>, Fmt<float, 1>, Fmt<float, 3>,
                                 Fmt<float, 4>>;
TYPED_TEST_SUITE(FilterKernels, Formats);

TYPED_TEST(FilterKernels, BoxMeanOverTheAnchoredWindow)
{
    using T = typename TypeParam::Type;
    constexpr int N = TypeParam::kN;
    const Image<T> src = BorderedSource<T>(N, 31);
    struct Case {
        KSize mask;
        KPoint anchor;
    };
    // The anchors are not just mask centres: {4, 6} with (3, 5) reads up and to the left, {5, 2}
    // with (0, 1) reads up and to the right. The 1 x 1 mask must give back the source.
    const Case cases[] = {
        {{1, 1}, {0, 0}}, {{3, 3}, {1, 1}}, {{5, 2}, {0, 1}}, {{4, 6}, {3, 5}}, {{13, 13}, {6, 6}}};
    for (const Case& k : cases) {
        Image<T> dst(kRoi.width, kRoi.height, N);
        BoxFilter<T, N>(src.At(kB, kB), src.Step(), dst.Data(), dst.Step(), kRoi, k.mask, k.anchor);
        const double area = k.mask.width * k.mask.height;
        for (int y = 0; y < kRoi.height; ++y)
            for (int x = 0; x < kRoi.width; ++x)
                for (int c = 0; c < N; ++c) {
                    const double sum = Window(src, x, y, c, k.mask, k.anchor, [](int, int) { return 1.0; });
                    // Bytes round half up: a 5 x 2 window with sum 25 has the mean 2.5 and must
                    // give 3, where truncation would give 2.
                    const double expect = std::is_same_v<T, u8> ? std::floor(sum / area + 0.5) : sum / area;
                    ExpectClose(dst(x, y, c), expect, "box", x, y);
                }
        EXPECT_TRUE(dst.PaddingIntact());
    }
}

TYPED_TEST(FilterKernels, FixedGaussiansUseTheirKernels)
{
    using T = typename TypeParam::Type;
    constexpr int N = TypeParam::kN;
    const Image<T> src = BorderedSource<T>(N, 32);
    // The 3 x 3 kernel is the product of g3 with itself, so its weights add up to 4 * 4 = 16. The
    // 5 x 5 kernel is not such a product and is listed in full; its rows add up to 30, 128, 255,
    // 128 and 30, which makes the 571 used as the divisor.
    const int g3[3] = {1, 2, 1};
    const int g5[25] = {2,  7,  12, 7,  2,  7,  31, 52, 31, 7,  12, 52, 127,
                        52, 12, 7,  31, 52, 31, 7,  2,  7,  12, 7,  2};
    for (int code : {33, 55}) {
        Image<T> dst(kRoi.width, kRoi.height, N);
        GaussFilter<T, N>(src.At(kB, kB), src.Step(), dst.Data(), dst.Step(), kRoi, code);
        const int size = code == 33 ? 3 : 5;
        const double total = code == 33 ? 16 : 571;
        auto w = [&](int i, int j) -> double { return code == 33 ? g3[i] * g3[j] : g5[j * 5 + i]; };
        for (int y = 0; y < kRoi.height; ++y)
            for (int x = 0; x < kRoi.width; ++x)
                for (int c = 0; c < N; ++c) {
                    const double sum = Window(src, x, y, c, KSize{size, size}, KPoint{size / 2, size / 2}, w);
                    const double expect = std::is_same_v<T, u8> ? std::floor(sum / total + 0.5) : sum / total;
                    ExpectClose(dst(x, y, c), expect, "gauss", x, y);
                }
        EXPECT_TRUE(dst.PaddingIntact());
    }
    // Any other mask code writes nothing.
    Image<T> dst(kRoi.width, kRoi.height, N);
    dst.Fill(T(3));
    GaussFilter<T, N>(src.At(kB, kB), src.Step(), dst.Data(), dst.Step(), kRoi, 44);
    EXPECT_EQ(dst(0, 0), T(3));
}

TYPED_TEST(FilterKernels, ErodeAndDilateUseOnlyTheMasksCells)
{
    using T = typename TypeParam::Type;
    constexpr int N = TypeParam::kN;
    const Image<T> src = BorderedSource<T>(N, 33);
    // An L-shaped 3 x 4 mask with anchor (2, 1): the off cells must not count.
    const u8 mask[12] = {1, 0, 0, 1, 0, 0, 255, 7, 0, 0, 0, 9};
    // The set cells are (0, 0), (0, 1), (0, 2), (1, 2) and (2, 3). The anchor's own cell is off,
    // so a pixel takes no part in its own result. The values 1, 7, 9 and 255 must count alike,
    // since a nonzero value merely switches a cell on.
    const KSize k{3, 4};
    const KPoint a{2, 1};
    Image<T> lo(kRoi.width, kRoi.height, N), hi(kRoi.width, kRoi.height, N);
    Erode<T, N>(src.At(kB, kB), src.Step(), lo.Data(), lo.Step(), kRoi, mask, k, a);
    Dilate<T, N>(src.At(kB, kB), src.Step(), hi.Data(), hi.Step(), kRoi, mask, k, a);
    for (int y = 0; y < kRoi.height; ++y)
        for (int x = 0; x < kRoi.width; ++x)
            for (int c = 0; c < N; ++c) {
                // These start values give way to the first set cell, so the reference holds just
                // for masks that have one; the empty mask is tested apart.
                double mn = 1e9, mx = -1e9;
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 3; ++i)
                        if (mask[j * 3 + i]) {
                            const double v = src(kB + x - a.x + i, kB + y - a.y + j, c);
                            mn = std::min(mn, v);
                            mx = std::max(mx, v);
                        }
                ASSERT_EQ(lo(x, y, c), T(mn));
                ASSERT_EQ(hi(x, y, c), T(mx));
            }
    EXPECT_TRUE(lo.PaddingIntact());
    // A mask without any set cell writes nothing.
    const u8 empty[4] = {};
    Image<T> untouched(kRoi.width, kRoi.height, N);
    untouched.Fill(T(1));
    Erode<T, N>(src.At(kB, kB), src.Step(), untouched.Data(), untouched.Step(), kRoi, empty, KSize{2, 2},
                KPoint{});
    EXPECT_EQ(untouched(0, 0), T(1));
}

TEST(FilterKernelsInt, IntegerKernelIsAConvolutionRoundedAndSaturated)
{
    const Image<u8> src = BorderedSource<u8>(3, 34);
    // Asymmetric kernels with negative weights: a correlation would give other values.
    struct Case {
        std::vector<int> kernel;
        KSize size;
        KPoint anchor;
        int divisor;
    };
    // In the first case the divisor equals the sum of the weights, giving a weighted mean. The
    // divisor -5 turns positive sums negative, so that output is 0 throughout. In the last case
    // the weight is -2^31, whose negation does not fit 32 bits; the quotient is a hair above the
    // sample and must round back to it.
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6}, {3, 2}, {1, 1}, 21},
        {{-1, 0, 2, 5, -3, 1, 0, 4, 1}, {3, 3}, {1, 1}, 4},
        {{0, 0, 1, 0}, {2, 2}, {0, 0}, 1},  // a pure shift
        {{1, 1, 1, 1, 1}, {5, 1}, {2, 0}, -5},
        {{7}, {1, 1}, {0, 0}, 2},  // values above 255 saturate
        // Weights whose sums need more than 32 bits, and the most negative weight turned by a
        // negative divisor.
        {{2000000000, -2000000000, 1000000000, 1}, {2, 2}, {1, 1}, 1000000000},
        {{-2147483647 - 1, 0, 0, 0}, {2, 2}, {1, 1}, -2147483647},
    };
    for (const Case& k : cases) {
        Image<u8> dst(kRoi.width, kRoi.height, 3);
        FilterInt<3>(src.At(kB, kB), src.Step(), dst.Data(), dst.Step(), kRoi, k.kernel.data(), k.size,
                     k.anchor, k.divisor);
        for (int y = 0; y < kRoi.height; ++y)
            for (int x = 0; x < kRoi.width; ++x)
                for (int c = 0; c < 3; ++c) {
                    // A double holds integers exactly up to 2^53. The largest sum here is about
                    // 255 * 3e9 = 7.7e11, so the reference loses nothing before the division.
                    double sum = 0;
                    // The kernel is applied turned by 180 degrees: cell (i, j) meets the source
                    // pixel at the anchor minus (i, j). In the pure shift the 1 sits in cell (0,
                    // 1) with anchor (0, 0), so output row y is source row y - 1.
                    for (int j = 0; j < k.size.height; ++j)
                        for (int i = 0; i < k.size.width; ++i)
                            sum += static_cast<double>(
                                       k.kernel[static_cast<std::size_t>(j * k.size.width + i)]) *
                                   src(kB + x + k.anchor.x - i, kB + y + k.anchor.y - j, c);
                    const double q = sum / k.divisor;
                    // Halves round away from zero on both sides, 2.5 to 3 and -2.5 to -3. The
                    // clamp to 0..255 comes after the rounding.
                    const double r = q >= 0 ? std::floor(q + 0.5) : -std::floor(-q + 0.5);
                    ASSERT_EQ(dst(x, y, c), std::min(255.0, std::max(0.0, r)))
                        << "kernel " << k.kernel.size() << " at " << x << "," << y;
                }
        EXPECT_TRUE(dst.PaddingIntact());
    }
    // Divisor 0 writes nothing.
    Image<u8> dst(kRoi.width, kRoi.height, 3);
    dst.Fill(5);
    const int one = 1;
    FilterInt<3>(src.At(kB, kB), src.Step(), dst.Data(), dst.Step(), kRoi, &one, KSize{1, 1}, KPoint{}, 0);
    EXPECT_EQ(dst(0, 0), 5);
}

// A suite of its own is needed because googletest does not allow tests of different fixture
// classes to share one suite name.
class FilterKernelsFloat : public KernelTest::VectorRowsTest {};

TEST_P(FilterKernelsFloat, FloatKernelIsTheSameConvolution)
{
    const Image<float> src = BorderedSource<float>(4, 35);
    // With anchor (1, 2), the last cell, the flipped kernel reads right and down: kernel[5] weighs
    // the pixel itself and kernel[0] the one at (x + 1, y + 2). There is no divisor, so the plain
    // sum is expected.
    const float kernel[6] = {0.5f, -1.0f, 0.25f, 2.0f, 0.0f, 1.0f};
    Image<float> dst(kRoi.width, kRoi.height, 4);
    FilterFloat<4>(src.At(kB, kB), src.Step(), dst.Data(), dst.Step(), kRoi, kernel, KSize{2, 3},
                   KPoint{1, 2});
    for (int y = 0; y < kRoi.height; ++y)
        for (int x = 0; x < kRoi.width; ++x)
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < 2; ++i)
                        sum += kernel[j * 2 + i] * src(kB + x + 1 - i, kB + y + 2 - j, c);
                ASSERT_NEAR(dst(x, y, c), sum, 1e-3);
            }
}

// Float erosion and dilation keep the running minimum or maximum in the mask's row-major cell
// order to the bit: a NaN in the first cell is kept and NaNs elsewhere are passed over, and of -0
// and +0 the first one met is kept. Some rows of the source hold such values and others not,
// so that rows with and without them are filtered side by side.
template <int N>
void ExpectMorphologyInCellOrder(KSize k)
{
    // Three times the usual height leaves room for the band of plain rows between rows with
    // special values. With a 5 x 5 mask, output rows 11 to 14 see plain rows alone, and the rows
    // next to them see both kinds.
    Image<float> src(kRoi.width + 2 * kB, 3 * kRoi.height + 2 * kB, N);
    src.Random(41, -3, 3);
    const float nan = std::nanf("");
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width() * N; ++x) {
            // x counts samples, not pixels, so the special values land in different channels of
            // neighbouring pixels.
            float& v = src(x / N, y, x % N);
            if (y >= kB + 9 && y < kB + 17)
                continue;  // a band of plain rows
            // The steps 7 and 5 with the row term shift the pattern from row to row, so special
            // values meet different mask cells. The last branch looks idle but turns a random -0
            // into +0, as the two compare equal.
            if ((x * 7 + y * 3) % 11 == 0)
                v = -0.0f;
            else if ((x * 5 + y) % 13 == 0)
                v = nan;
            else if (v == 0.0f)
                v = 0.0f;
        }
    const KSize roi{kRoi.width, 3 * kRoi.height};
    const KPoint a{k.width / 2, k.height / 2};
    const std::vector<std::uint8_t> mask(static_cast<std::size_t>(k.width * k.height), 255);
    for (const bool min : {true, false}) {
        Image<float> dst(roi.width, roi.height, N);
        if (min)
            Erode<float, N>(src.At(kB, kB), src.Step(), dst.Data(), dst.Step(), roi, mask.data(), k, a);
        else
            Dilate<float, N>(src.At(kB, kB), src.Step(), dst.Data(), dst.Step(), roi, mask.data(), k, a);
        for (int y = 0; y < roi.height; ++y)
            for (int x = 0; x < roi.width; ++x)
                for (int c = 0; c < N; ++c) {
                    // The operand order below carries the rule. A comparison with NaN is false, so
                    // v stays: the cells 2, NaN, 1 give the minimum 1, while NaN, 2, 1 give NaN.
                    // Writing it as v < s ? v : s would drop a leading NaN and keep the last of
                    // equal zeros.
                    float v = src(kB + x - a.x, kB + y - a.y, c);
                    for (int j = 0; j < k.height; ++j)
                        for (int i = 0; i < k.width; ++i) {
                            const float s = src(kB + x - a.x + i, kB + y - a.y + j, c);
                            v = min ? (s < v ? s : v) : (s > v ? s : v);
                        }
                    const float got = dst(x, y, c);
                    // The bits are compared because == would reject a matching NaN and accept -0
                    // for +0.
                    ASSERT_EQ(0, std::memcmp(&got, &v, sizeof v))
                        << (min ? "erode " : "dilate ") << k.width << "x" << k.height << " at " << x << ","
                        << y << "," << c << ": " << got << " vs " << v;
                }
    }
}

TEST_P(FilterKernelsFloat, ErodeAndDilateKeepTheCellOrderForNanAndSignedZeros)
{
    ExpectMorphologyInCellOrder<1>(KSize{3, 3});
    ExpectMorphologyInCellOrder<1>(KSize{5, 5});
    ExpectMorphologyInCellOrder<3>(KSize{5, 5});
    ExpectMorphologyInCellOrder<4>(KSize{5, 3});
    ExpectMorphologyInCellOrder<4>(KSize{4, 2});
}

TEST(FilterKernelsInt, HugeBoxWindowsDoNotOverflowTheirSums)
{
    // 300 x 300 white window: 255 * 90000 does not fit the fast 32-bit path's bound.
    Image<u8> src(302, 302, 1);
    src.Fill(255);
    Image<u8> dst(2, 2, 1);
    // The window of the first pixel starts at column and row 0, that of the last ends at 300, so
    // both stay inside the 302 x 302 image. The sum 22950000 is far above 2^21 = 2097152, and
    // divided by 90000 it must still give exactly 255.
    BoxFilter<u8, 1>(src.At(150, 150), src.Step(), dst.Data(), dst.Step(), KSize{2, 2}, KSize{300, 300},
                     KPoint{150, 150});
    EXPECT_EQ(dst(0, 0), 255);
    EXPECT_EQ(dst(1, 1), 255);
}

TEST(FilterKernelsInt, FloatRoundingDivisionIsExactAtEveryBoundary)
{
    // The byte filters divide their sums in float while every sum stays below 2^21. Check every
    // divisor of that range at both sides of every rounding boundary up to 255.
    std::vector<std::int32_t> sums;
    std::vector<u8> out;
    for (std::uint32_t d = 1; d < 8192; ++d) {
        // 255 * d is the largest sum that d bytes can have. At d = 8191 it is 2088705, still below
        // 2^21, so the float path is expected throughout the loop.
        const Detail::RoundingDivider div(d, 255u * d);
        ASSERT_TRUE(div.UsesFloat()) << d;
        sums.clear();
        const std::int32_t half = static_cast<std::int32_t>(d / 2);
        for (std::int32_t k = 0; k < 256; ++k) {
            // For d = 5 and k = 3 the boundary is 15 - 2 = 13: (13 + 2) / 5 is 3, while 12 still
            // gives 2. Testing one sum to either side catches a float quotient that lands on the
            // wrong side of the step.
            const std::int32_t boundary =
                k * static_cast<std::int32_t>(d) - half;  // (x + d/2) / d steps up here
            for (std::int32_t x : {boundary - 1, boundary, boundary + 1})
                if (x >= 0 && x <= 255 * static_cast<std::int32_t>(d))
                    sums.push_back(x);
        }
        out.assign(sums.size(), 0);
        Detail::DivideRoundRow(sums.data(), out.data(), static_cast<int>(sums.size()), div);
        for (std::size_t i = 0; i < sums.size(); ++i) {
            const std::uint32_t expect =
                std::min<std::uint32_t>(255, (static_cast<std::uint32_t>(sums[i]) + d / 2) / d);
            ASSERT_EQ(out[i], expect) << sums[i] << " / " << d;
        }
    }
    // Beyond the float range the plain division takes over; negative sums give 0.
    const Detail::RoundingDivider big(70000, 255u * 70000u);
    EXPECT_FALSE(big.UsesFloat());
    // Half of 70000 is 35000, so 35000 is the first sum to give 1 and 34999 the last to give 0.
    // The 9s in r show that the zeros are really written.
    const std::int32_t wide[3] = {35000, 34999, -5};
    u8 r[3] = {9, 9, 9};
    Detail::DivideRoundRow(wide, r, 3, big);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[2], 0);
}

QUEN_VECTOR_ROWS_BOTH_WAYS(FilterKernelsFloat);

}  // namespace
}  // namespace OrvalisSDK
