/*
 * Checks the pixel kernels against plain per-pixel expectations. The typed tests run the fill,
 * copy, channel, border and interleave kernels for each listed element type and channel count,
 * mostly on a region inside a larger image, comparing with a copy taken beforehand to catch stray
 * writes. The TEST_P suites cover long fills and the conversions, where row length, rounding and
 * clamping matter. Their shared helpers compute the expected value with simple scalar arithmetic,
 * and the macros at the end register those suites.
 */
#include "imaging/kernels/PixelKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "KernelTestImage.h"
#include "VectorRowsTestSupport.h"

namespace OrvalisSDK {
namespace {

using namespace Kernels;
using KernelTest::Fmt;
using KernelTest::Image;

// F is a Fmt pair; the tests read the element type from F::Type and the channel count from F::kN.
// The fixture itself holds no state.
template <typename F>
class PixelKernels : public ::testing::Test {};

using Formats = ::testing::Types<Fmt<std::uint8_t, 1>, Fmt<std::uint8_t, 2>, Fmt<std::uint8_t, 3>,
                                 Fmt<std::uint8_t, 4>, Fmt<float, 1>, Fmt<float, 3>, Fmt<float, 4>>;
TYPED_TEST_SUITE(PixelKernels, Formats);

// A region inside a larger image: kernels must touch only it.
constexpr int kPxW = 13, kPxH = 7;
// The region covers columns 2 to 10 and rows 1 to 4 of the 13 x 7 image, which leaves untouched
// pixels on all four sides to reveal a write outside it.
constexpr KSize kPxRoi{9, 4};
constexpr int kX0 = 2, kY0 = 1;

// Both upper bounds are exclusive: x = 10 is inside, x = 11 is not.
inline bool InRoi(int x, int y)
{
    return x >= kX0 && x < kX0 + kPxRoi.width && y >= kY0 && y < kY0 + kPxRoi.height;
}

TYPED_TEST(PixelKernels, FillsAndMaskedFillsTouchExactlyTheirPixels)
{
    using T = typename TypeParam::Type;
    constexpr int N = TypeParam::kN;
    Image<T> img(kPxW, kPxH, N), masked(kPxW, kPxH, N);
    Image<std::uint8_t> mask(kPxW, kPxH, 1);
    img.Random(1);
    masked.Random(1);
    // Both images were filled from seed 1 at the same size, so this one copy is the reference for
    // both.
    const Image<T> before = img;
    mask.Random(2, 0, 1);
    // Four values serve all formats; a format with N channels uses the first N of them.
    const T colour[4] = {T(7), T(200), T(33), T(255)};

    // The pointer is the region's first pixel but the step is that of the whole image, so each
    // following row starts at the same column.
    SetColour<T, N>(colour, img.At(kX0, kY0), img.Step(), kPxRoi);
    SetColourMasked<T, N>(colour, masked.At(kX0, kY0), masked.Step(), kPxRoi, mask.At(kX0, kY0), mask.Step());
    for (int y = 0; y < kPxH; ++y)
        for (int x = 0; x < kPxW; ++x)
            for (int c = 0; c < N; ++c) {
                const bool in = InRoi(x, y);
                EXPECT_EQ(img(x, y, c), in ? colour[c] : before(x, y, c));
                // The mask pointer starts at the same offset as the image pointer, so image and
                // mask share coordinates here. The condition groups as (in && mask) before the
                // choice.
                EXPECT_EQ(masked(x, y, c), in && mask(x, y) ? colour[c] : before(x, y, c));
            }
    EXPECT_TRUE(img.PaddingIntact());
    EXPECT_TRUE(masked.PaddingIntact());
}

TYPED_TEST(PixelKernels, CopiesPlainAndMasked)
{
    using T = typename TypeParam::Type;
    constexpr int N = TypeParam::kN;
    // The destination is two pixels wider than the source, so the row steps differ and a kernel
    // that used one step for both would drift from the second row on.
    Image<T> src(kPxW, kPxH, N), dst(kPxW + 2, kPxH, N), masked(kPxW, kPxH, N);
    Image<std::uint8_t> mask(kPxW, kPxH, 1);
    src.Random(3);
    dst.Random(4);
    masked.Random(4);
    mask.Random(5, 0, 1);
    const Image<T> dstBefore = dst, maskedBefore = masked;

    Copy<T, N>(src.At(kX0, kY0), src.Step(), dst.At(0, 0), dst.Step(), kPxRoi);
    CopyMasked<T, N>(src.At(kX0, kY0), src.Step(), masked.At(kX0, kY0), masked.Step(), kPxRoi,
                     mask.At(kX0, kY0), mask.Step());
    for (int y = 0; y < kPxH; ++y)
        for (int x = 0; x < kPxW + 2; ++x)
            for (int c = 0; c < N; ++c) {
                const bool in = x < kPxRoi.width && y < kPxRoi.height;
                // The region lands at the destination's top left corner, so dst(0, 0) comes from
                // src(2, 1).
                EXPECT_EQ(dst(x, y, c), in ? src(x + kX0, y + kY0, c) : dstBefore(x, y, c));
                // The loop runs to the width of dst; masked is two pixels narrower, and reading on
                // would reach its padding and the next row.
                if (x < kPxW) {
                    EXPECT_EQ(masked(x, y, c),
                              InRoi(x, y) && mask(x, y) ? src(x, y, c) : maskedBefore(x, y, c));
                }
            }
    EXPECT_TRUE(dst.PaddingIntact());
    EXPECT_TRUE(masked.PaddingIntact());
}

TYPED_TEST(PixelKernels, ChannelMovesRoundTripAndLeaveOtherChannels)
{
    using T = typename TypeParam::Type;
    constexpr int N = TypeParam::kN;
    Image<T> img(kPxW, kPxH, N), plane(kPxW, kPxH, 1), out(kPxW, kPxH, 1);
    img.Random(6);
    plane.Random(7);
    out.Fill(T(0));
    const Image<T> before = img;
    // Using the last channel means that a kernel must start at an offset within the pixel and step
    // N elements at a time. With N = 1 it is channel 0 and the move is a plain copy.
    const int ch = N - 1;

    // The order matters: the plane goes into the image first and is then read back, so inside the
    // region out has to equal plane.
    CopyPlaneToChannel<T, N>(plane.At(kX0, kY0), plane.Step(), img.At(kX0, kY0, ch), img.Step(), kPxRoi);
    CopyChannelToPlane<T, N>(img.At(kX0, kY0, ch), img.Step(), out.At(kX0, kY0), out.Step(), kPxRoi);
    for (int y = 0; y < kPxH; ++y)
        for (int x = 0; x < kPxW; ++x) {
            for (int c = 0; c < N; ++c)
                EXPECT_EQ(img(x, y, c), InRoi(x, y) && c == ch ? plane(x, y) : before(x, y, c));
            EXPECT_EQ(out(x, y), InRoi(x, y) ? plane(x, y) : T(0));
        }

    // Runs after the round trip has been compared, because with N = 1 it overwrites the very
    // channel that was just checked.
    SetChannel<T, N>(T(99), img.At(kX0, kY0, 0), img.Step(), kPxRoi);
    for (int y = 0; y < kPxH; ++y)
        for (int x = 0; x < kPxW; ++x)
            if (InRoi(x, y)) {
                EXPECT_EQ(img(x, y, 0), T(99));
            }
    EXPECT_TRUE(img.PaddingIntact());
    EXPECT_TRUE(out.PaddingIntact());
}

TYPED_TEST(PixelKernels, ReplicatedBorderCopiesTheImageAndItsNearestEdges)
{
    using T = typename TypeParam::Type;
    constexpr int N = TypeParam::kN;
    // With the offsets below, the 5 x 3 image gets one column on the left, three on the right, two
    // rows above and three below, so no two opposite borders are equal and swapped offsets show.
    Image<T> src(5, 3, N), dst(5 + 4, 3 + 5, N);
    src.Random(8);
    const int top = 2, left = 1;
    CopyReplicateBorder<T, N>(src.Data(), src.Step(), KSize{5, 3}, dst.Data(), dst.Step(), KSize{9, 8}, top,
                              left);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x) {
            // Clamping the shifted coordinate gives the nearest source pixel: x = 8 becomes 7 and
            // then 4, the last column, and y = 7 becomes 5 and then 2, the last row.
            const int sx = std::min(std::max(x - left, 0), 4), sy = std::min(std::max(y - top, 0), 2);
            for (int c = 0; c < N; ++c)
                ASSERT_EQ(dst(x, y, c), src(sx, sy, c)) << x << "," << y;
        }
    EXPECT_TRUE(dst.PaddingIntact());

    // A destination too small for the image and its offset is refused whole.
    Image<T> small(6, 4, N);
    // The width just fits (1 + 5 = 6) but the height does not (2 + 3 = 5 rows, 4 available), so
    // the height alone must cause the refusal. SameContent also compares the padding.
    small.Fill(T(1));
    const Image<T> smallBefore = small;
    CopyReplicateBorder<T, N>(src.Data(), src.Step(), KSize{5, 3}, small.Data(), small.Step(), KSize{6, 4}, 2,
                              1);
    EXPECT_TRUE(small.SameContent(smallBefore));
}

TYPED_TEST(PixelKernels, InterleavesPlanes)
{
    using T = typename TypeParam::Type;
    constexpr int N = TypeParam::kN;
    std::vector<Image<T>> planes;
    const T* ptrs[N];
    int steps[N];
    for (int c = 0; c < N; ++c) {
        planes.emplace_back(kPxW, kPxH, 1);
        // Each plane has its own seed, so planes interleaved in the wrong order are noticed.
        planes.back().Random(20 + c);
    }
    // The pointers are collected only once the vector has stopped growing, so they do not depend
    // on what a reallocation does with the images.
    for (int c = 0; c < N; ++c) {
        ptrs[c] = planes[c].Data();
        steps[c] = planes[c].Step();
    }
    Image<T> dst(kPxW, kPxH, N);
    InterleavePlanes<T, N>(ptrs, steps, dst.Data(), dst.Step(), KSize{kPxW, kPxH});
    for (int y = 0; y < kPxH; ++y)
        for (int x = 0; x < kPxW; ++x)
            for (int c = 0; c < N; ++c)
                EXPECT_EQ(dst(x, y, c), planes[c](x, y));
    EXPECT_TRUE(dst.PaddingIntact());
}

// Fills regions of growing width with a pixel whose channels all differ, so a repetition that
// slips by even one byte puts a wrong value in some channel. The row sizes run from 20 bytes (one
// channel, width 20) to 360 bytes (four channels, width 90).
template <int N>
void ExpectLongRowsFilled()
{
    const std::uint8_t value[4] = {11, 22, 33, 44};
    // Rows from below one 96-byte repetition to several, and a region inside a larger image.
    for (int width = 20; width <= 90; width += 7) {
        // The three extra columns leave one free on the left of the region and two on the right;
        // of the four rows, the first and last stay free.
        Image<std::uint8_t> img(width + 3, 4, N);
        img.Random(static_cast<unsigned>(width));
        const Image<std::uint8_t> before = img;
        SetColour<std::uint8_t, N>(value, img.At(1, 1), img.Step(), KSize{width, 2});
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < width + 3; ++x)
                for (int c = 0; c < N; ++c) {
                    const bool inside = y >= 1 && y < 3 && x >= 1 && x < 1 + width;
                    ASSERT_EQ(img(x, y, c), inside ? value[c] : before(x, y, c))
                        << N << " channels, width " << width << " at " << x << "," << y << "," << c;
                }
        EXPECT_TRUE(img.PaddingIntact());
    }
}

class PixelKernelsFill : public KernelTest::VectorRowsTest {};

TEST_P(PixelKernelsFill, LongByteRowsRepeatThePixelExactly)
{
    ExpectLongRowsFilled<1>();
    ExpectLongRowsFilled<2>();
    ExpectLongRowsFilled<3>();
    ExpectLongRowsFilled<4>();
}

class PixelKernelsConvert : public KernelTest::VectorRowsTest {};

TEST_P(PixelKernelsConvert, FloatToByteClampsRoundsHalvesToEvenAndNeverWraps)
{
    struct Case {
        float v;
        int expect;
    };
    // lower -1, upper 1: (v + 1) * 127.5
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {-1.0f, 0},  {0.0f, 128}, {0.5f, 191}, {1.0f, 255}, {1.2f, 255},
        {1e9f, 255}, {inf, 255},  {-1.5f, 0},  {-inf, 0},   {nan, 0},
    };
    // Worked values: 0 gives 127.5, a tie that goes to the even 128; 0.5 gives 191.25 and so 191;
    // 1.2 gives 280.5 and is clamped to 255; -1.5 gives -63.75 and is clamped to 0.
    for (const Case& c : cases) {
        std::uint8_t out[3] = {7, 7, 7};
        const float in[3] = {c.v, c.v, c.v};
        // Steps of 0 are enough here because with a single row no second row address is used.
        ScaleF32ToU8<3>(in, 0, out, 0, KSize{1, 1}, -1.0f, 1.0f);
        EXPECT_EQ(out[0], c.expect) << c.v;
        EXPECT_EQ(out[2], c.expect) << c.v;
    }
    // Halves go to the even neighbour (range 0..255 keeps the values exact).
    const float halves[6] = {0.5f, 1.5f, 2.5f, 3.5f, 253.5f, 254.5f};
    std::uint8_t rounded[6] = {};
    ScaleF32ToU8<1>(halves, 0, rounded, 0, KSize{6, 1}, 0.0f, 255.0f);
    // Rounding halves up would give 1, 2, 3, 4, 254, 255 instead, so the first, third and last
    // entries tell the two rules apart.
    const std::uint8_t expectHalves[6] = {0, 2, 2, 4, 254, 254};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rounded[i], expectHalves[i]) << halves[i];
    // Other ranges scale the same way; an empty range writes nothing.
    const float in[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    std::uint8_t out[4] = {};
    ScaleF32ToU8<4>(in, 0, out, 0, KSize{1, 1}, 0.0f, 1.0f);
    EXPECT_EQ(out[1], 64);   // 63.75
    EXPECT_EQ(out[2], 128);  // 127.5 -> even
    std::uint8_t untouched[1] = {9};
    // Equal bounds would make the scale 255 / 0, so the kernel has to leave the output alone and
    // the 9 must survive.
    ScaleF32ToU8<1>(in, 0, untouched, 0, KSize{1, 1}, 1.0f, 1.0f);
    EXPECT_EQ(untouched[0], 9);
}

// The value every conversion must give, in the plain float arithmetic: (v - lower) * scale
// rounded in the current mode, then clamped (NaN to 0).
std::uint8_t FloatToByteReference(float v, float lower, float scale)
{
    // Rounding comes before clamping, in the current rounding mode, which is to nearest even by
    // default. NaN needs its own test: it fails both comparisons below and would reach the cast,
    // where converting it to an integer is undefined.
    const float t = std::nearbyint((v - lower) * scale);
    return std::isnan(t) ? 0 : static_cast<std::uint8_t>(t <= 0.0f ? 0.0f : (t >= 255.0f ? 255.0f : t));
}

TEST_P(PixelKernelsConvert, FloatToByteMatchesThePlainArithmeticAtEveryRowLength)
{
    // Values around every half step of the output (ties, their neighbours one unit in the last
    // place apart), special values, and bit patterns spread over the whole float range.
    std::vector<float> values;
    // For the range -1 to 1 the scaled value is k / 2, so odd k are ties and even k whole numbers.
    // The span from -2 to 260 passes both clamping limits.
    for (int k = -4; k <= 520; ++k) {
        const float v = static_cast<float>(k) / 255.0f - 1.0f;
        values.push_back(v);
        values.push_back(std::nextafter(v, 2.0f));
        values.push_back(std::nextafter(v, -2.0f));
    }
    const float inf = std::numeric_limits<float>::infinity();
    // 3e9 and -3e9 do not fit a signed 32-bit integer, so a conversion that went through one
    // before clamping would go wrong here.
    for (float v : {0.0f, -0.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(), -std::nanf(""),
                    std::numeric_limits<float>::denorm_min(), 1e30f, -1e30f, 3e9f, -3e9f})
        values.push_back(v);
    std::uint32_t bits = 12345;
    for (int i = 0; i < 4000; ++i) {
        // Unsigned arithmetic wraps by definition, so the fixed start yields the same bit patterns
        // on every run. Copying the bits, rather than converting the number, is what reaches very
        // small, very large and special floats.
        bits = bits * 1664525u + 1013904223u;
        float v;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
    }
    struct Range {
        float lower, upper;
    };
    for (const Range r : {Range{-1.0f, 1.0f}, Range{0.0f, 255.0f}, Range{-3.5f, 17.25f}}) {
        const float scale = 255.0f / (r.upper - r.lower);
        // These values, from -10 to 289.5, are appended to the shared list, so the range handled
        // after this one is tested with them too.
        if (r.lower == 0.0f)  // exact halves of the byte range
            for (int k = 0; k < 600; ++k)
                values.push_back(static_cast<float>(k) * 0.5f - 10.0f);
        // Rows of every length up to 80 (the vector loops and their tails), then the whole set.
        for (int n = 1; n <= 80; ++n) {
            // One byte more than the row needs, preset to 0xAB, reveals a write past the end.
            std::vector<std::uint8_t> out(static_cast<std::size_t>(n) + 1, 0xAB);
            // Starting at element n shifts the source address along with the length, so the rows
            // do not all begin at the same alignment. The highest element read is 159, well within
            // the list.
            ScaleF32ToU8<1>(values.data() + n, 0, out.data(), 0, KSize{n, 1}, r.lower, r.upper);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(out[static_cast<std::size_t>(i)],
                          FloatToByteReference(values[i + n], r.lower, scale))
                    << "length " << n << ", value " << values[i + n];
            EXPECT_EQ(out[static_cast<std::size_t>(n)], 0xAB) << "written past the row, length " << n;
        }
        const int all = static_cast<int>(values.size());
        std::vector<std::uint8_t> out(values.size());
        ScaleF32ToU8<1>(values.data(), 0, out.data(), 0, KSize{all, 1}, r.lower, r.upper);
        for (int i = 0; i < all; ++i)
            ASSERT_EQ(out[static_cast<std::size_t>(i)], FloatToByteReference(values[i], r.lower, scale))
                << values[i] << " in " << r.lower << ".." << r.upper;
    }
}

// Compares the weighted grey conversion with exact integer arithmetic. The weights are in
// thousandths and may be negative or add up to more or less than 1000.
template <int N>
void ExpectGreyThousandths(int wr, int wg, int wb)
{
    // Rows of every length up to 100 pixels (vector loops and their tails), bytes that include
    // the extremes; the reference is the integer quotient truncated toward zero, then saturated.
    std::uint32_t seed = static_cast<std::uint32_t>(wr * 7 + wg * 13 + wb * 31 + N);
    for (int width = 1; width <= 100; ++width) {
        // The buffer ends with the last pixel, so a kernel that reads ahead leaves the allocation,
        // which a memory checker can report.
        std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * N);
        for (std::uint8_t& b : px) {
            seed = seed * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after short periods, so they are dropped.
            // About one byte in five is then forced to 0 or 255.
            const std::uint32_t r = seed >> 8;
            b = r % 5 == 0 ? static_cast<std::uint8_t>(r % 2 ? 255 : 0) : static_cast<std::uint8_t>(r);
        }
        std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) + 1, 0xCD);
        ColourToGreyThousandths<N>(px.data(), 0, grey.data(), 0, KSize{width, 1}, wr, wg, wb);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &px[static_cast<std::size_t>(x) * N];
            // Integer division drops the fraction towards zero. With weights 600, 600, -200 the
            // pixel (255, 255, 0) gives 306 and saturates to 255, while (0, 0, 255) gives -51 and
            // becomes 0. A fourth channel is not part of the sum.
            const int q = (p[0] * wr + p[1] * wg + p[2] * wb) / 1000;
            ASSERT_EQ(grey[static_cast<std::size_t>(x)], q < 0 ? 0 : (q > 255 ? 255 : q))
                << N << " channels, weights " << wr << " " << wg << " " << wb << ", width " << width << ", x "
                << x;
        }
        ASSERT_EQ(grey[static_cast<std::size_t>(width)], 0xCD) << "written past the row, width " << width;
    }
}

TEST_P(PixelKernelsConvert, GreyThousandthsAreExactForEveryWeightSetAndRowLength)
{
    struct Weights {
        int r, g, b;
    };
    // The fixed weights, extremes of the 16-bit form (one weight 1000, sums below 1000, weights
    // with every low part), and weights outside it (negative, sums above 1000).
    const Weights sets[] = {{299, 587, 114},     {1000, 0, 0}, {0, 0, 1000},     {333, 333, 333}, {7, 15, 23},
                            {125, 999 - 125, 1}, {0, 0, 0},    {600, 600, -200}, {-300, 500, 800}};
    for (const Weights& w : sets) {
        ExpectGreyThousandths<3>(w.r, w.g, w.b);
        ExpectGreyThousandths<4>(w.r, w.g, w.b);
    }
}

TEST_P(PixelKernelsConvert, ByteToFloatAnd16BitToByteCoverTheirRanges)
{
    // 51 is a fifth of 255, so it lands a fifth of the way from -1 to 1, at -0.6.
    const std::uint8_t b[3] = {0, 51, 255};
    float f[3] = {};
    ScaleU8ToF32<3>(b, 0, f, 0, KSize{1, 1}, -1.0f, 1.0f);
    EXPECT_FLOAT_EQ(f[0], -1.0f);
    EXPECT_FLOAT_EQ(f[1], -0.6f);
    EXPECT_FLOAT_EQ(f[2], 1.0f);

    // The expected bytes equal the high byte of each value: 128 / 256 truncates to 0 and 32768 /
    // 256 is 128.
    const std::uint16_t w[4] = {0, 128, 32768, 65535};
    std::uint8_t o[4] = {};
    ScaleU16ToU8<4>(w, 0, o, 0, KSize{1, 1});
    EXPECT_EQ(o[0], 0);
    EXPECT_EQ(o[1], 0);
    EXPECT_EQ(o[2], 128);
    EXPECT_EQ(o[3], 255);
}

TEST_P(PixelKernelsConvert, ColourToGreyWeighsRedGreenBlueAndIgnoresAlpha)
{
    // One pure red, one green and one blue pixel, each with 9 as its fourth byte, so every result
    // shows a single weight and a fourth byte that leaked into the sum could shift it.
    const std::uint8_t px[3 * 4] = {255, 0, 0, 9, 0, 255, 0, 9, 0, 0, 255, 9};
    std::uint8_t grey[3] = {};
    ColourToGreyFixed<std::uint8_t, 4>(px, 0, grey, 0, KSize{3, 1});
    EXPECT_EQ(grey[0], 76);   // 76.245
    // This kernel rounds to nearest; the truncating rule of the thousandths test would give 149
    // for the same weight of 0.587.
    EXPECT_EQ(grey[1], 150);  // 149.685
    EXPECT_EQ(grey[2], 29);   // 29.07
    const float fpx[3] = {1.0f, 0.0f, 0.0f};
    // The caller's own weights replace the fixed ones here: 1 * 0.5 + 0 * 0.25 + 0 * 0.25 = 0.5.
    const float coefficients[3] = {0.5f, 0.25f, 0.25f};
    float g = 0;
    ColourToGrey<float, 3>(fpx, 0, &g, 0, KSize{1, 1}, coefficients);
    EXPECT_FLOAT_EQ(g, 0.5f);
}

// TEST_P bodies run only for suites instantiated with parameters, so another suite built on
// VectorRowsTest needs its own line here.
QUEN_VECTOR_ROWS_BOTH_WAYS(PixelKernelsFill);
QUEN_VECTOR_ROWS_BOTH_WAYS(PixelKernelsConvert);

}  // namespace
}  // namespace OrvalisSDK
