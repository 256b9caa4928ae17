/*
 * Checks the pixel kernels by recomputing their results in plain scalar code and comparing pixel
 * by pixel. The byte tests run over wide value ranges, with one struct supplying the operand
 * planes for every pair, while the typed suite repeats its checks for byte and float pixels of
 * several channel counts. In-place kernels work on a copy, so the untouched original can still
 * supply the expected value. Padding checks after many of the calls catch writes outside the rows.
 * The parameterised byte tests get their parameters from the macro at the end.
 */
#include "imaging/kernels/ArithmeticKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "KernelTestImage.h"
#include "VectorRowsTestSupport.h"

namespace OrvalisSDK {
namespace {

using namespace Kernels;
using KernelTest::Fmt;
using KernelTest::Image;
using u8 = std::uint8_t;

// Two 256 x 256 one-channel images holding every byte pair once: a = x, b = y.
struct AllPairs {
    // One plane of 256 x 256 covers all 65536 combinations in a single kernel call.
    Image<u8> a{256, 256, 1}, b{256, 256, 1};
    AllPairs()
    {
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                a(x, y) = static_cast<u8>(x);
                b(x, y) = static_cast<u8>(y);
            }
    }
    // Runs an in-place kernel dst = f(dst = a, src = b) and compares every pair with expect(a, b).
    void Check(const std::function<void(const u8*, int, u8*, int, KSize)>& kernel,
               const std::function<int(int, int)>& expect, const char* name)
    {
        // The kernel overwrites its destination, so it gets a copy; a stays intact for the
        // expected values and for the next Check.
        Image<u8> d = a;
        kernel(b.Data(), b.Step(), d.Data(), d.Step(), KSize{256, 256});
        // Both loops stop after five failures, so a broken kernel does not report tens of
        // thousands of pairs.
        int failures = 0;
        for (int y = 0; y < 256 && failures < 5; ++y)
            for (int x = 0; x < 256 && failures < 5; ++x)
                if (d(x, y) != expect(x, y)) {
                    ADD_FAILURE() << name << " " << x << " op " << y << " gave " << int(d(x, y)) << " not "
                                  << expect(x, y);
                    ++failures;
                }
        // The visible pixels may all be right while a kernel still writes past the end of a row;
        // only the padding shows that.
        EXPECT_TRUE(d.PaddingIntact()) << name;
    }
};

// A value-parameterised fixture: its TEST_P bodies run once for each parameter supplied to it.
class ArithmeticKernelsBytes : public KernelTest::VectorRowsTest {};

TEST_P(ArithmeticKernelsBytes, EveryBytePairMatchesItsDefinition)
{
    AllPairs p;
    // The lambda fixes the trailing scale factor, which the signature taken by Check has no place
    // for. Factor 0 leaves the sum unscaled, and it saturates: 200 + 100 gives 255.
    p.Check([](const u8* s, int ss, u8* d, int ds, KSize r) { AddInPlace<u8, 1>(s, ss, d, ds, r, 0); },
            [](int a, int b) { return std::min(255, a + b); }, "add");
    // The destination is the left operand: the result is a - b, held at 0, so 10 - 20 gives 0.
    p.Check([](const u8* s, int ss, u8* d, int ds, KSize r) { SubInPlace<u8, 1>(s, ss, d, ds, r, 0); },
            [](int a, int b) { return std::max(0, a - b); }, "sub");
    // Divides by 255 using only 256: for 255 * 255 = 65025 the sum is 65025 + 254 + 1 = 65280, and
    // 65280 / 256 is exactly 255.
    p.Check(
        MulScaleInPlace<1>, [](int a, int b) { return (a * b + a * b / 256 + 1) / 256; }, "mulscale");
    p.Check(
        AndInPlace<1>, [](int a, int b) { return a & b; }, "and");
    // The half is dropped, not rounded: 1 and 2 give 1.
    p.Check(
        Mean2InPlace<u8, 1>, [](int a, int b) { return (a + b) / 2; }, "mean2");
    // The same plane serves as both sources, so b counts twice: a = 1 and b = 2 give 5 / 3,
    // truncated to 1.
    p.Check([](const u8* s, int ss, u8* d, int ds, KSize r) { Mean3InPlace<u8, 1>(s, ss, s, ss, d, ds, r); },
            [](int a, int b) { return (a + 2 * b) / 3; }, "mean3");
    // The opacity 77 is a share of 255, and the division truncates. With a = 0 and b = 255 the
    // result is 77.
    p.Check([](const u8* s, int ss, u8* d, int ds, KSize r) { BlendImage<1>(s, ss, d, ds, r, 77); },
            [](int a, int b) { return (a * (255 - 77) + b * 77) / 255; }, "blend");
    // Scale factor 1: the sum halved, halves to even; -1: doubled and saturated.
    p.Check([](const u8* s, int ss, u8* d, int ds, KSize r) { AddInPlace<u8, 1>(s, ss, d, ds, r, 1); },
            [](int a, int b) { return static_cast<int>(std::nearbyint((a + b) / 2.0)); }, "add sf1");
    // The difference may run out of range on both sides: 200 - 10 doubles to 380 and becomes 255,
    // while a negative one becomes 0.
    p.Check([](const u8* s, int ss, u8* d, int ds, KSize r) { SubInPlace<u8, 1>(s, ss, d, ds, r, -1); },
            [](int a, int b) { return std::min(255, std::max(0, 2 * (a - b))); }, "sub sf-1");
}

TEST_P(ArithmeticKernelsBytes, ScaledMultiplyStaysWithinOneOfTheExactQuotient)
{
    // The approximation of p / 255 is exact at the ends and never more than one off.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            // The kernel works in place, so the destination is set afresh for each pair. With a
            // single row the steps are not needed and can be 0.
            u8 d = static_cast<u8>(a);
            const u8 s = static_cast<u8>(b);
            MulScaleInPlace<1>(&s, 0, &d, 0, KSize{1, 1});
            // The bound is nearly reached: 1 * 254 gives (254 + 0 + 1) / 256 = 0, while the exact
            // quotient is about 0.996.
            ASSERT_LE(std::abs(d - a * b / 255.0), 1.0) << a << "*" << b;
        }
    // Full value times full value has to stay full, or repeated multiplication by 255 would darken
    // an image.
    u8 d = 255;
    const u8 s = 255;
    MulScaleInPlace<1>(&s, 0, &d, 0, KSize{1, 1});
    EXPECT_EQ(d, 255);
}

// Each format supplies the element type as Type and the channel count as kN, and every TYPED_TEST
// body is compiled and run once for each format in the list.
template <typename F>
class ArithmeticKernels : public ::testing::Test {};
using Formats = ::testing::Types<Fmt<u8, 1>, Fmt<u8, 2>, Fmt<u8, 3>, Fmt<u8, 4>, Fmt<float, 1>, Fmt<float, 3>,
                                 Fmt<float, 4>>;
TYPED_TEST_SUITE(ArithmeticKernels, Formats);

// A width of 11 is no multiple of 2, 4 or 8, so a kernel that works in such blocks also has a
// remainder to handle.
constexpr int kArW = 11, kArH = 5;

// Constant operands reach the right channel: dst(x, y, c) op value[c].
TYPED_TEST(ArithmeticKernels, ConstantOperandsApplyPerChannel)
{
    using T = typename TypeParam::Type;
    constexpr int N = TypeParam::kN;
    // The values differ by channel, so a mixed-up channel shows. 250 drives most byte sums into
    // saturation, and 0 must leave the fourth channel as it was. Formats with fewer channels use
    // just the first N.
    const T value[4] = {T(10), T(100), T(250), T(0)};
    Image<T> base(kArW, kArH, N);
    base.Random(11);
    Image<T> add = base, sub = base;
    AddConstInPlace<T, N>(value, add.Data(), add.Step(), KSize{kArW, kArH}, 0);
    SubConstInPlace<T, N>(value, sub.Data(), sub.Step(), KSize{kArW, kArH}, 0);
    const bool byte = std::is_same_v<T, u8>;
    for (int y = 0; y < kArH; ++y)
        for (int x = 0; x < kArW; ++x)
            for (int c = 0; c < N; ++c) {
                // Computing in double lets a byte sum such as 200 + 250 = 450 exist before it is
                // clamped to 255. Float results are not clamped at either end.
                const double v = base(x, y, c), k = value[c];
                EXPECT_EQ(add(x, y, c), T(byte ? std::min(255.0, v + k) : v + k));
                EXPECT_EQ(sub(x, y, c), T(byte ? std::max(0.0, v - k) : v - k));
            }
    EXPECT_TRUE(add.PaddingIntact());
    EXPECT_TRUE(sub.PaddingIntact());
}

TYPED_TEST(ArithmeticKernels, CompareNeedsTheRelationInEveryChannel)
{
    using T = typename TypeParam::Type;
    constexpr int N = TypeParam::kN;
    Image<T> a(kArW, kArH, N), b(kArW, kArH, N);
    a.Random(12, 0, 3);
    b.Random(13, 0, 3);
    // The codes 0 to 4 are the five relations in the order of the table below; 5 lies just
    // outside.
    for (int op = 0; op <= 5; ++op) {
        Image<u8> out(kArW, kArH, 1), outConst(kArW, kArH, 1);
        // 7 is neither of the two possible results, 0 and 255, so a pixel that was not written can
        // be told apart.
        out.Fill(7);
        outConst.Fill(7);
        const T value[4] = {T(1), T(2), T(1), T(2)};
        CompareImages<T, N>(a.Data(), a.Step(), b.Data(), b.Step(), out.Data(), out.Step(), KSize{kArW, kArH},
                            op);
        CompareConst<T, N>(a.Data(), a.Step(), value, outConst.Data(), outConst.Step(), KSize{kArW, kArH},
                           op);
        // The operator code is the index into this table, so its order must match the kernel's
        // codes. Code 5 never reaches it, because the loop below skips on first.
        const std::function<bool(T, T)> rel[5] = {std::less<T>(), std::less_equal<T>(), std::equal_to<T>(),
                                                  std::greater_equal<T>(), std::greater<T>()};
        for (int y = 0; y < kArH; ++y)
            for (int x = 0; x < kArW; ++x) {
                if (op == 5) {  // not an operator: nothing written
                    EXPECT_EQ(out(x, y), 7);
                    EXPECT_EQ(outConst(x, y), 7);
                    continue;
                }
                // One failing channel makes the pixel 0. Opposite relations are thus not
                // complements: for (0, 2) against (1, 1), both "less or equal" and "greater" give
                // 0.
                bool all = true, allConst = true;
                for (int c = 0; c < N; ++c) {
                    all = all && rel[op](a(x, y, c), b(x, y, c));
                    allConst = allConst && rel[op](a(x, y, c), value[c]);
                }
                EXPECT_EQ(out(x, y), all ? 255 : 0) << op;
                EXPECT_EQ(outConst(x, y), allConst ? 255 : 0) << op;
            }
        EXPECT_TRUE(out.PaddingIntact());
    }
}

TYPED_TEST(ArithmeticKernels, ThresholdRaisesOrLowersAndSparesAFourthChannel)
{
    using T = typename TypeParam::Type;
    constexpr int N = TypeParam::kN;
    const T t[4] = {T(100), T(100), T(100), T(100)};
    Image<T> base(kArW, kArH, N);
    base.Random(14);
    // Only two codes change anything: 0 raises values below the threshold to it, and 4 lowers
    // values above it. A value of 40 becomes 100 under 0 and stays 40 under 4. The remaining codes
    // must leave the image as it was.
    for (int op : {0, 1, 2, 3, 4, 5}) {
        Image<T> img = base;
        ThresholdInPlace<T, N>(t, img.Data(), img.Step(), KSize{kArW, kArH}, op);
        for (int y = 0; y < kArH; ++y)
            for (int x = 0; x < kArW; ++x)
                for (int c = 0; c < N; ++c) {
                    const T v = base(x, y, c);
                    T expect = v;
                    // The exemption is for the fourth channel of a four-channel image only; with
                    // fewer channels, all of them are thresholded.
                    if (!(N == 4 && c == 3)) {
                        if (op == 0 && v < t[c])
                            expect = t[c];
                        if (op == 4 && v > t[c])
                            expect = t[c];
                    }
                    EXPECT_EQ(img(x, y, c), expect) << "op " << op;
                }
    }
}

TYPED_TEST(ArithmeticKernels, MinMaxPerChannel)
{
    using T = typename TypeParam::Type;
    constexpr int N = TypeParam::kN;
    Image<T> img(kArW, kArH, N);
    img.Random(15, 20, 200);
    // Plants a minimum in the last channel and a maximum in the first. The maximum sits in the
    // very last pixel, so a scan that stops short of the end of the last row misses it.
    img(3, 2, N - 1) = T(5);
    img(kArW - 1, kArH - 1, 0) = T(222);
    T mn[N], mx[N];
    MinMax<T, N>(img.Data(), img.Step(), KSize{kArW, kArH}, mn, mx);
    for (int c = 0; c < N; ++c) {
        // The reference starts from the channel's own first pixel and not from a fixed bound,
        // which works for bytes and floats alike.
        T lo = img(0, 0, c), hi = lo;
        for (int y = 0; y < kArH; ++y)
            for (int x = 0; x < kArW; ++x) {
                lo = std::min(lo, img(x, y, c));
                hi = std::max(hi, img(x, y, c));
            }
        EXPECT_EQ(mn[c], lo);
        EXPECT_EQ(mx[c], hi);
    }
    EXPECT_EQ(mn[N - 1], T(5));
    EXPECT_EQ(mx[0], T(222));
}

TYPED_TEST(ArithmeticKernels, WeightedBlendsUseThePixelsWeight)
{
    using T = typename TypeParam::Type;
    constexpr int N = TypeParam::kN;
    Image<T> src(kArW, kArH, N), dst(kArW, kArH, N);
    Image<u8> w(kArW, kArH, 1);
    src.Random(16);
    dst.Random(17);
    w.Random(18);
    // Both ends of the weight range are set by hand, so they are present whatever the random
    // weights are.
    w(0, 0) = 0;
    w(1, 0) = 255;
    // Each of the two kernels blends into its own copy, and dst remains as the common starting
    // point.
    Image<T> img = dst, col = dst;
    const T colour[4] = {T(255), T(0), T(128), T(9)};
    BlendImageWeighted<T, N>(src.Data(), src.Step(), img.Data(), img.Step(), KSize{kArW, kArH}, w.Data(),
                             w.Step());
    BlendColourWeighted<T, N>(colour, col.Data(), col.Step(), KSize{kArW, kArH}, w.Data(), w.Step());
    for (int y = 0; y < kArH; ++y)
        for (int x = 0; x < kArW; ++x)
            for (int c = 0; c < N; ++c) {
                const double ww = w(x, y), d = dst(x, y, c);
                // The weight is a share of 255: with weight 51, source 200 and destination 100 it
                // is (10200 + 20400) / 255 = 120.
                const double e1 = (ww * src(x, y, c) + (255 - ww) * d) / 255;
                const double e2 = (ww * colour[c] + (255 - ww) * d) / 255;
                if constexpr (std::is_same_v<T, u8>) {
                    // Byte results drop the fraction instead of rounding, so weight 1 with source
                    // 254 over 0 gives 0.
                    EXPECT_EQ(img(x, y, c), static_cast<int>(e1));
                    EXPECT_EQ(col(x, y, c), static_cast<int>(e2));
                } else {
                    EXPECT_NEAR(img(x, y, c), e1, 1e-3);
                    EXPECT_NEAR(col(x, y, c), e2, 1e-3);
                }
            }
    // At the two ends the result must be exact, for floats as well: weight 0 returns the
    // destination unchanged and weight 255 the source.
    for (int c = 0; c < N; ++c) {
        EXPECT_EQ(img(0, 0, c), dst(0, 0, c));
        EXPECT_EQ(img(1, 0, c), src(1, 0, c));
    }
}

TEST_P(ArithmeticKernelsBytes, BlendsKeepTheirEdgeCases)
{
    struct Case {
        u8 d, s, w, expect;
    };
    // In the last two cases the source is 255 over 0, so the result equals the weight itself, and
    // a slip of one in the scaling would show.
    const Case image[] = {{10, 200, 255, 200}, {10, 200, 0, 10}, {0, 255, 128, 128}, {0, 255, 127, 127}};
    for (const Case& c : image) {
        u8 d = c.d;
        BlendImage<1>(&c.s, 0, &d, 0, KSize{1, 1}, c.w);
        EXPECT_EQ(d, c.expect) << int(c.w);
    }
    const u8 colour[3] = {255, 0, 60};
    u8 px[3] = {0, 200, 60};
    // Weight 1 still moves a channel: 255 / 255 gives 1, and 200 * 254 / 255 = 199.2 is truncated
    // to 199. A channel that already equals the colour stays the same.
    BlendColour<3>(colour, px, 0, KSize{1, 1}, 1);
    EXPECT_EQ(px[0], 1);
    EXPECT_EQ(px[1], 199);
    EXPECT_EQ(px[2], 60);

    // Masked forms change only where the mask is non-zero, all channels of the pixel.
    u8 two[2 * 3] = {0, 0, 0, 0, 0, 0};
    const u8 src[2 * 3] = {255, 255, 255, 255, 255, 255};
    // The mask is a switch, not a weight: 3 lets the pixel through as fully as 255 would.
    const u8 mask[2] = {0, 3};
    BlendImageMasked<3>(src, 0, two, 0, KSize{2, 1}, 255, mask, 0);
    EXPECT_EQ(two[0] + two[1] + two[2], 0);
    EXPECT_EQ(two[3] + two[4] + two[5], 3 * 255);
    // At full opacity the second pixel becomes the colour itself, while the first one, masked out,
    // is still zero.
    BlendColourMasked<3>(colour, two, 0, KSize{2, 1}, 255, mask, 0);
    EXPECT_EQ(two[3], 255);
    EXPECT_EQ(two[4], 0);
    EXPECT_EQ(two[5], 60);
    EXPECT_EQ(two[0], 0);
}

TEST_P(ArithmeticKernelsBytes, AlphaCompositionFollowsEachTypesFormula)
{
    // Every composition type over every value pair and a sweep of alphas against the
    // real-valued formula: rounded to nearest, or its other neighbour right next to a half.
    const int alphas[] = {0, 1, 77, 128, 200, 254, 255};
    // Every first value against every third second value (0, 3, .. 255).
    Image<u8> A(256, 86, 1), B(256, 86, 1), D(256, 86, 1);
    // The row index times three reaches 3 * 85 = 255, so 86 rows include both ends of the second
    // value's range.
    for (int y = 0; y < 86; ++y)
        for (int x = 0; x < 256; ++x) {
            A(x, y) = static_cast<u8>(x);
            B(x, y) = static_cast<u8>(3 * y);
        }
    long offByOne = 0, total = 0;
    for (int type = 0; type <= 5; ++type)
        for (int a1 : alphas)
            for (int a2 : alphas) {
                AlphaCompConst<1>(A.Data(), A.Step(), static_cast<u8>(a1), B.Data(), B.Step(),
                                  static_cast<u8>(a2), D.Data(), D.Step(), KSize{256, 86}, type);
                // The formulas below work on real alphas from 0 to 1, while the pixel values stay
                // on the 0 to 255 scale.
                const double a = a1 / 255.0, b = a2 / 255.0;
                for (int y = 0; y < 86; ++y)
                    for (int x = 0; x < 256; ++x) {
                        const double va = x, vb = 3 * y;
                        double r = 0;
                        switch (type) {
                        case 0: r = a * va + (1 - a) * b * vb; break;
                        case 1: r = a * va * b; break;
                        case 2: r = a * va * (1 - b); break;
                        case 3: r = a * va * b + (1 - a) * b * vb; break;
                        case 4: r = a * va * (1 - b) + (1 - a) * b * vb; break;
                        // Type 5 is the one sum whose two weights may add up to more than 1, hence
                        // the clamp to 255.
                        default: r = std::min(255.0, a * va + b * vb); break;
                        }
                        const double diff = std::fabs(D(x, y) - r);
                        // Rounding to nearest is off by at most 0.5. The small extra allows the
                        // other neighbour close to a half: 100.48 stored as 101 is off by 0.52 and
                        // passes, while 100.4 stored as 101 does not.
                        ASSERT_LT(diff, 0.53)
                            << "type " << type << " a1 " << a1 << " a2 " << a2 << " at " << x << "," << y;
                        // Counts the pixels that took the farther neighbour, so that the slack
                        // above cannot hide a kernel that rounds the wrong way throughout.
                        offByOne += diff > 0.5;
                        ++total;
                    }
                ASSERT_TRUE(D.PaddingIntact());
            }
    EXPECT_LT(offByOne, total * 3 / 100);  // the other neighbour is the exception
    // Opaque over transparent is the first image exactly, whatever the channel count.
    Image<u8> P(7, 3, 4), Q(7, 3, 4), R(7, 3, 4);
    P.Random(60);
    Q.Random(61);
    // With alphas 255 and 0 the second image must not show at all. The fourth channel is compared
    // as well, since the constant alphas apply to it like any other channel.
    AlphaCompConst<4>(P.Data(), P.Step(), 255, Q.Data(), Q.Step(), 0, R.Data(), R.Step(), KSize{7, 3},
                      kAlphaOver);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(R(x, y, c), P(x, y, c));
    // An unknown type writes nothing; the destination may be the first source.
    u8 px[1] = {40};
    const u8 other[1] = {200};
    AlphaCompConst<1>(px, 0, 255, other, 0, 255, px, 0, KSize{1, 1}, 6);
    EXPECT_EQ(px[0], 40);
    AlphaCompConst<1>(px, 0, 128, other, 0, 255, px, 0, KSize{1, 1}, kAlphaOver);
    // The exact value is 20.08 + 99.61 = 119.69, which rounds to 120. The source value 40 has to
    // be read before the result overwrites it.
    EXPECT_EQ(px[0], static_cast<int>(std::lround(128 / 255.0 * 40 + (127 / 255.0) * 200)));
}

TEST_P(ArithmeticKernelsBytes, NotLutAndFactorsMapEveryValue)
{
    // A single row holding every byte value once, so the column index is also the input value.
    Image<u8> img(256, 1, 1);
    for (int x = 0; x < 256; ++x)
        img(x, 0) = static_cast<u8>(x);
    Image<u8> inv = img, lut = img;
    NotInPlace<1>(inv.Data(), inv.Step(), KSize{256, 1});
    u8 table[256];
    // The largest entry is 255 * 3 / 4 = 191, so every entry fits a byte.
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<u8>((i * 3) / 4);
    ApplyLutInPlace<1>(table, lut.Data(), lut.Step(), KSize{256, 1});
    for (int x = 0; x < 256; ++x) {
        EXPECT_EQ(inv(x, 0), 255 - x);
        EXPECT_EQ(lut(x, 0), table[x]);
    }
    EXPECT_TRUE(inv.PaddingIntact());
}

TEST_P(ArithmeticKernelsBytes, FactorScalingTruncatesAndSaturatesInsteadOfWrapping)
{
    // Converting NaN or an out-of-range float to a byte is undefined in C++, so the kernel has to
    // settle these cases itself. The table expects 0 for NaN and for negative products.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        u8 v;
        float f;
        u8 expect;
    };
    // Fractions are cut off: 101 * 0.5 = 50.5 gives 50, and 3 * 0.99 = 2.97 gives 2.
    const Case cases[] = {
        {200, 1.5f, 255},  // 300 would wrap to 44
        {200, 2.0f, 255}, {255, 1.0f, 255}, {101, 0.5f, 50}, {3, 0.99f, 2},
        {90, -1.0f, 0},   {90, nan, 0},     {0, 1e30f, 0},
    };
    for (const Case& c : cases) {
        // Two equal channels share one factor, so both must come out the same.
        u8 px[2] = {c.v, c.v};
        ScaleByFactorsInPlace<u8, 2>(&c.f, 0, px, 0, KSize{1, 1});
        EXPECT_EQ(px[0], c.expect) << int(c.v) << " x " << c.f;
        EXPECT_EQ(px[1], c.expect);
    }
    // One factor per pixel, shared by its channels; factorsStep 0 reuses the row.
    u8 img[2 * 2 * 3] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    const float factors[2] = {2.0f, 3.0f};
    // The image rows are 6 bytes apart, two pixels of three channels. In both rows the first pixel
    // is doubled to 20 and the second tripled to 30.
    ScaleByFactorsInPlace<u8, 3>(factors, 0, img, 6, KSize{2, 2});
    for (int y = 0; y < 2; ++y)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(img[y * 6 + c], 20);
            EXPECT_EQ(img[y * 6 + 3 + c], 30);
        }
}

TEST_P(ArithmeticKernelsBytes, HistogramEvenCountsBinsBetweenLevels)
{
    Image<u8> img(16, 16, 3);
    img.Random(19);
    // Sized for the channel with the most levels: five levels enclose four bins, so there is
    // always one bin fewer than levels.
    std::int32_t hist[3][4] = {}, levels[3][5] = {};
    std::int32_t* h[3] = {hist[0], hist[1], hist[2]};
    std::int32_t* l[3] = {levels[0], levels[1], levels[2]};
    // Each channel has its own number of levels and its own range, so the kernel must not carry
    // one channel's settings over to the next.
    const int nLevels[3] = {5, 3, 2};
    const int lower[3] = {0, 10, 0};
    const int upper[3] = {256, 200, 128};
    // The kernel fills in the levels as well as the counts, and both are checked below.
    HistogramEven<3>(img.Data(), img.Step(), KSize{16, 16}, h, l, nLevels, lower, upper);
    const int expectLevels0[5] = {0, 64, 128, 192, 256};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(levels[0][k], expectLevels0[k]);
    // Two bins over 10 to 200 are 95 wide each, so the middle level is 10 + 95 = 105.
    EXPECT_EQ(levels[1][1], 105);
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k + 1 < nLevels[c]; ++k) {
            int count = 0;
            // A bin includes its lower level and excludes its upper one: in channel 0 a value of
            // 64 belongs to the second bin.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    count += img(x, y, c) >= levels[c][k] && img(x, y, c) < levels[c][k + 1];
            EXPECT_EQ(hist[c][k], count) << c << "/" << k;
        }
    // Channel 0 spans every byte value, so its bins add up to all 16 * 16 pixels. The other two
    // ranges leave values out, and those are counted nowhere.
    EXPECT_EQ(hist[0][0] + hist[0][1] + hist[0][2] + hist[0][3], 256);
}

TEST(ArithmeticKernelsFloat, FloatArithmeticIsPlain)
{
    float d[4] = {1.5f, -2.0f, 300.0f, 0.25f};
    const float s[4] = {2.0f, 3.0f, 0.5f, -1.0f};
    float m[4] = {1.5f, -2.0f, 300.0f, 0.25f};
    // The product and the sum each get their own copy of the same start values, so neither result
    // feeds the other.
    MulInPlace<float, 4>(s, 0, m, 0, KSize{1, 1});
    AddInPlace<float, 4>(s, 0, d, 0, KSize{1, 1}, 0);
    EXPECT_FLOAT_EQ(d[0], 3.5f);
    EXPECT_FLOAT_EQ(d[2], 300.5f);  // no saturation
    EXPECT_FLOAT_EQ(m[1], -6.0f);
    float l[2] = {0.0f, 10.0f};
    const float t[2] = {1.0f, 20.0f};
    const u8 mask[2] = {0, 1};
    // A factor of 0.25 moves the value a quarter of the way: 10 + 0.25 * (20 - 10) = 12.5. The
    // first pixel has mask 0 and keeps its value.
    LerpImageMasked<float, 1>(t, 0, l, 0, KSize{2, 1}, 0.25f, mask, 0);
    EXPECT_FLOAT_EQ(l[0], 0.0f);
    EXPECT_FLOAT_EQ(l[1], 12.5f);
    // The size of one pixel limits this to the first value, which goes halfway from 0 to 1.
    LerpImage<float, 1>(t, 0, l, 0, KSize{1, 1}, 0.5f);
    EXPECT_FLOAT_EQ(l[0], 0.5f);
    float mean[1] = {1.0f};
    const float a[1] = {2.0f}, b[1] = {4.0f};
    // The destination counts as the third operand: (1 + 2 + 4) / 3.
    Mean3InPlace<float, 1>(a, 0, b, 0, mean, 0, KSize{1, 1});
    EXPECT_FLOAT_EQ(mean[0], 7.0f / 3.0f);
}

// Supplies the parameters for the TEST_P bodies above. It stands inside the namespaces because the
// fixture is visible by its plain name only there.
QUEN_VECTOR_ROWS_BOTH_WAYS(ArithmeticKernelsBytes);

}  // namespace
}  // namespace OrvalisSDK
