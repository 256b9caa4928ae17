// Single-channel plane kernels: the centred odd windows, turns and reflections, the even
// histogram levels and the element loops.

#include "imaging/kernels/PlaneKernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace OrvalisSDK {
namespace {

using namespace Kernels;
using u8 = std::uint8_t;

// A tightly packed plane.
template <typename T>
struct Plane {
    // The count is multiplied in std::size_t, so w * h can't overflow int. Where a test passes a
    // fill such as 99 or -1, it differs from the expected output, so a skipped pixel shows up.
    Plane(int w, int h, T fill = T(0)) : size{w, h}, pixels(std::size_t(w) * h, fill) {}
    T& At(int x, int y) { return pixels[std::size_t(y) * size.width + x]; }
    // The kernels take their step in bytes while At counts elements: a Plane<float> 3 wide has a
    // step of 12.
    int Step() const { return static_cast<int>(size.width * sizeof(T)); }
    KSize size;
    std::vector<T> pixels;
};

TEST(PlaneKernels, WindowsAreRaisedToOddSides)
{
    // Columns are the given width and height, then the expected ones. Even sides grow by one, odd
    // sides stay, and 0 or less becomes 1, so there is a centre cell whatever is asked for.
    const int cases[][4] = {{4, 2, 5, 3}, {1, 1, 1, 1}, {3, 3, 3, 3}, {0, 6, 1, 7}, {-2, 8, 1, 9}};
    for (const auto& c : cases) {
        const KSize odd = OddWindow(KSize{c[0], c[1]});
        EXPECT_EQ(odd.width, c[2]) << c[0] << "x" << c[1];
        EXPECT_EQ(odd.height, c[3]) << c[0] << "x" << c[1];
    }
}

TEST(PlaneKernels, BoxFilterSpreadsAnImpulseOverItsWindow)
{
    // Width 4 and height 2 make a window 5 wide and 3 high: 15 cells.
    Plane<u8> src(9, 7);
    // 150 over 15 cells is exactly 10, so the expected value doesn't depend on how the kernel
    // rounds.
    src.At(4, 3) = 150;
    Plane<u8> dst(9, 7, 99);
    ASSERT_TRUE(
        PlaneBoxFilter<u8>(src.pixels.data(), src.Step(), dst.pixels.data(), dst.Step(), src.size, {4, 2}));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            // The window reaches two columns and one row to either side of its centre, so the
            // impulse at (4, 3) is seen from x 2..6 and y 2..4.
            const bool inside = x >= 2 && x <= 6 && y >= 2 && y <= 4;
            EXPECT_EQ(dst.At(x, y), inside ? 10 : 0) << x << "," << y;
        }

    Plane<float> fsrc(9, 7);
    fsrc.At(4, 3) = 15.0f;
    Plane<float> fdst(9, 7, -1.0f);
    ASSERT_TRUE(PlaneBoxFilter<float>(fsrc.pixels.data(), fsrc.Step(), fdst.pixels.data(), fdst.Step(),
                                      fsrc.size, {4, 2}));
    EXPECT_FLOAT_EQ(fdst.At(2, 2), 1.0f);
    EXPECT_FLOAT_EQ(fdst.At(6, 4), 1.0f);
    EXPECT_FLOAT_EQ(fdst.At(1, 3), 0.0f);
    EXPECT_FLOAT_EQ(fdst.At(4, 5), 0.0f);

    // A 1 x 1 window copies.
    Plane<u8> same(9, 7, 7);
    ASSERT_TRUE(
        PlaneBoxFilter<u8>(src.pixels.data(), src.Step(), same.pixels.data(), same.Step(), src.size, {1, 1}));
    EXPECT_EQ(same.pixels, src.pixels);
}

TEST(PlaneKernels, EdgesAreExtended)
{
    // A constant plane stays constant under every window, corners included: outside pixels
    // repeat the edge instead of counting as 0.
    Plane<u8> src(4, 3, 80);
    // 20 x 20 is raised to 21 x 21, so it hangs over all four sides of the plane at once and the
    // repeat must hold far from the edge.
    for (KSize window : {KSize{3, 3}, KSize{7, 5}, KSize{20, 20}}) {
        Plane<u8> dst(4, 3);
        ASSERT_TRUE(PlaneBoxFilter<u8>(src.pixels.data(), src.Step(), dst.pixels.data(), dst.Step(), src.size,
                                       window));
        EXPECT_EQ(dst.pixels, src.pixels);
    }
    // A bright left column: the 3-wide window at x = 0 sees it twice (itself and its repeat).
    Plane<u8> edge(5, 1);
    edge.At(0, 0) = 90;
    Plane<u8> out(5, 1);
    ASSERT_TRUE(PlaneBoxFilter<u8>(edge.pixels.data(), edge.Step(), out.pixels.data(), out.Step(), edge.size,
                                   {3, 1}));
    // The sums are (90 + 90 + 0) / 3 = 60, then (90 + 0 + 0) / 3 = 30, then 0. Zero padding would
    // give 30 at x = 0.
    EXPECT_EQ(out.At(0, 0), 60);
    EXPECT_EQ(out.At(1, 0), 30);
    EXPECT_EQ(out.At(2, 0), 0);
}

TEST(PlaneKernels, DilateAndErodeTakeTheExtremesOfTheWindow)
{
    Plane<u8> src(7, 5, 100);
    src.At(3, 2) = 200;
    src.At(0, 0) = 10;
    Plane<u8> grown(7, 5), shrunk(7, 5);
    ASSERT_TRUE(
        PlaneDilate<u8>(src.pixels.data(), src.Step(), grown.pixels.data(), grown.Step(), src.size, {2, 2}));
    ASSERT_TRUE(
        PlaneErode<u8>(src.pixels.data(), src.Step(), shrunk.pixels.data(), shrunk.Step(), src.size, {2, 2}));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // {2, 2} acts as 3 x 3, so the 200 grows one pixel each way. The 10 covers only 2 x 2
            // because the rest of its reach is outside. The other border pixels stay 100, so
            // outside pixels don't enter the erosion as 0.
            EXPECT_EQ(grown.At(x, y), (x >= 2 && x <= 4 && y >= 1 && y <= 3) ? 200 : 100) << x << "," << y;
            EXPECT_EQ(shrunk.At(x, y), (x <= 1 && y <= 1) ? 10 : 100) << x << "," << y;
        }
}

TEST(PlaneKernels, TurnsAndReflectionsPlaceEveryPixel)
{
    // A 3 x 2 plane with distinct values: v(x, y) = 10 y + x.
    Plane<float> src(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            src.At(x, y) = float(10 * y + x);
    struct Case {
        int rotation;
        KSize size;
        std::vector<float> expected;
    };
    // Clockwise, the first output row is the left source column read upwards (10, 0);
    // counter-clockwise it is the right column read downwards (2, 12). The half turn is the source
    // order reversed.
    const Case cases[] = {
        {kPlaneRotate0, {3, 2}, {0, 1, 2, 10, 11, 12}},
        {kPlaneRotateClockwise, {2, 3}, {10, 0, 11, 1, 12, 2}},
        {kPlaneRotateCounterClockwise, {2, 3}, {2, 12, 1, 11, 0, 10}},
        {kPlaneRotate180, {3, 2}, {12, 11, 10, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        const KSize size = RotatedSize(src.size, c.rotation);
        EXPECT_EQ(size.width, c.size.width) << c.rotation;
        EXPECT_EQ(size.height, c.size.height) << c.rotation;
        Plane<float> dst(size.width, size.height, -1.0f);
        PlaneRotate<float>(src.pixels.data(), src.Step(), src.size, dst.pixels.data(), dst.Step(),
                           c.rotation);
        EXPECT_EQ(dst.pixels, c.expected) << c.rotation;
    }
    Plane<float> untouched(3, 2, -1.0f);
    // A rotation code of 4 must leave the destination as it was rather than fall back to a copy.
    PlaneRotate<float>(src.pixels.data(), src.Step(), src.size, untouched.pixels.data(), untouched.Step(), 4);
    EXPECT_EQ(untouched.pixels, std::vector<float>(6, -1.0f));

    // A quarter turn of a 200 x 100 plane is 100 x 200.
    EXPECT_EQ(RotatedSize({200, 100}, kPlaneRotateClockwise).width, 100);
    EXPECT_EQ(RotatedSize({200, 100}, kPlaneRotateClockwise).height, 200);

    Plane<float> mirrored(3, 2), flipped(3, 2);
    PlaneReflectHorizontal<float>(src.pixels.data(), src.Step(), mirrored.pixels.data(), mirrored.Step(),
                                  src.size);
    PlaneReflectVertical<float>(src.pixels.data(), src.Step(), flipped.pixels.data(), flipped.Step(),
                                src.size);
    EXPECT_EQ(mirrored.pixels, std::vector<float>({2, 1, 0, 12, 11, 10}));
    EXPECT_EQ(flipped.pixels, std::vector<float>({10, 11, 12, 0, 1, 2}));
}

TEST(PlaneKernels, EvenHistogramLevels)
{
    // One pixel of every value: each bin holds 1.
    Plane<u8> ramp(16, 16);
    for (int i = 0; i < 256; ++i)
        ramp.pixels[i] = u8(i);
    // Left uninitialised: a count of exactly 1 in each bin requires PlaneHistogram256 to set the
    // bins itself rather than add to what is there.
    std::uint32_t bins[256];
    PlaneHistogram256(ramp.pixels.data(), ramp.Step(), ramp.size, bins);
    for (std::uint32_t b : bins)
        ASSERT_EQ(b, 1u);

    struct Case {
        const char* what;
        int n, lower, upper;
        std::vector<std::int32_t> levels, counts;
    };
    // With one pixel per bin, a count equals the width of its range, upper end excluded. From 0 to
    // 100 in three steps of 33.3 the levels truncate to 33 and 66, and the last range takes 34. An
    // upper of 1000 is clamped to 256 before the step is taken, giving 128.
    const Case cases[] = {
        {"five even levels", 5, 0, 256, {0, 64, 128, 192, 256}, {64, 64, 64, 64}},
        {"fractional steps truncate", 4, 0, 100, {0, 33, 66, 100}, {33, 33, 34}},
        {"upper beyond the bins is clamped", 3, 0, 1000, {0, 128, 256}, {128, 128}},
        {"lower below the bins is clamped", 3, -500, 256, {0, 128, 256}, {128, 128}},
        {"both outside", 2, -7, 9999, {0, 256}, {256}},
        {"falling levels count nothing", 3, 200, 100, {200, 150, 100}, {0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> levels(c.n, -1), counts(c.n - 1, -1);
        EXPECT_TRUE(EvenLevelCounts(bins, c.n, c.lower, c.upper, levels.data(), counts.data())) << c.what;
        EXPECT_EQ(levels, c.levels) << c.what;
        EXPECT_EQ(counts, c.counts) << c.what;
    }
    std::int32_t level = -1, count = -1;
    // One level bounds no range: the call fails, yet still stores lower (5) as the level and
    // leaves the count alone.
    EXPECT_FALSE(EvenLevelCounts(bins, 1, 5, 10, &level, &count));
    EXPECT_EQ(level, 5);
    EXPECT_EQ(count, -1);
}

TEST(PlaneKernels, ElementLoops)
{
    // The pairs hold less, equal and greater twice each, so the six operators give six different
    // masks.
    const u8 a[] = {0, 10, 200, 255, 50, 128};
    const u8 b[] = {5, 10, 100, 255, 60, 0};
    u8 out[6];
    // Indexed by operator code: less, less or equal, equal, greater or equal, greater, not equal.
    // Renumbering the codes breaks this table.
    const std::vector<u8> compares[] = {
        {255, 0, 0, 0, 255, 0},     {255, 255, 0, 255, 255, 0}, {0, 255, 0, 255, 0, 0},
        {0, 255, 255, 255, 0, 255}, {0, 0, 255, 0, 0, 255},     {255, 0, 255, 0, 255, 255},
    };
    for (int op = 0; op < 6; ++op) {
        CompareElements<u8>(a, b, out, 6, op);
        EXPECT_EQ(std::vector<u8>(out, out + 6), compares[op]) << "operator " << op;
    }
    const float fa[] = {-1.5f, 0.0f, 2.0f};
    CompareElementsWithValue<float>(fa, 0.0f, out, 3, kPlaneNotEqual);
    EXPECT_EQ(std::vector<u8>(out, out + 3), std::vector<u8>({255, 0, 255}));
    // An operator code of 9 clears the output, unlike the rotation code 4 above, which writes
    // nothing.
    CompareElementsWithValue<float>(fa, 0.0f, out, 3, 9);
    EXPECT_EQ(std::vector<u8>(out, out + 3), std::vector<u8>({0, 0, 0}));

    // Same operator order; a value that compares true against 50 is replaced by 50. The element
    // equal to 50 looks the same either way, so rows 0 and 1 match, as do rows 3 and 4, and
    // equality changes nothing.
    const std::vector<u8> thresholds[] = {
        {50, 50, 200, 255, 50, 128}, {50, 50, 200, 255, 50, 128}, {0, 10, 200, 255, 50, 128},
        {0, 10, 50, 50, 50, 50},     {0, 10, 50, 50, 50, 50},     {50, 50, 50, 50, 50, 50},
    };
    for (int op = 0; op < 6; ++op) {
        ThresholdElements<u8>(a, 50, out, 6, op);
        EXPECT_EQ(std::vector<u8>(out, out + 6), thresholds[op]) << "operator " << op;
    }

    SubtractBytesSaturated(a, b, out, 6);
    EXPECT_EQ(std::vector<u8>(out, out + 6), std::vector<u8>({0, 0, 100, 0, 0, 128}));
    SubtractByteValueSaturated(a, 20, out, 6);
    EXPECT_EQ(std::vector<u8>(out, out + 6), std::vector<u8>({0, 0, 180, 235, 30, 108}));
    AndBytes(a, b, out, 6);
    EXPECT_EQ(out[2], 200 & 100);
    const u8 mask[] = {0, 255, 128, 64, 255, 1};
    // The mask weights b, and 255 minus the mask weights a: 0 keeps a, 255 takes b. Mask 128 gives
    // 38200 / 255 = 149 and mask 1 gives 32512 / 255 = 127, both with the fraction dropped.
    BlendBytesByMask(a, b, mask, out, 6);
    EXPECT_EQ(std::vector<u8>(out, out + 6),
              std::vector<u8>({0, 10, (100 * 128 + 200 * 127) / 255, 255, 60, (0 * 1 + 128 * 254) / 255}));
    FillElements<u8>(7, out, 6);
    EXPECT_EQ(std::vector<u8>(out, out + 6), std::vector<u8>(6, 7));

    // The signed range is spread over 0..255 and truncated: 0 lands at about 127.502 and -1 at
    // 127.498, so both give 127. Rounding to nearest would turn 0 into 128.
    const std::int16_t words[] = {-32768, -1, 0, 32767};
    ConvertS16ToU8(words, out, 4);
    EXPECT_EQ(std::vector<u8>(out, out + 4), std::vector<u8>({0, 127, 127, 255}));

    // These values and the results below are exact in float, which is why plain equality is
    // enough.
    const float fb[] = {1.0f, 2.0f, -4.0f};
    float f[3];
    AddFloats(fa, fb, f, 3);
    EXPECT_EQ(std::vector<float>(f, f + 3), std::vector<float>({-0.5f, 2.0f, -2.0f}));
    SubtractFloats(fa, fb, f, 3);
    EXPECT_EQ(std::vector<float>(f, f + 3), std::vector<float>({-2.5f, -2.0f, 6.0f}));
    MultiplyFloats(fa, fb, f, 3);
    EXPECT_EQ(std::vector<float>(f, f + 3), std::vector<float>({-1.5f, 0.0f, -8.0f}));
    AddFloatValue(fa, 1.0f, f, 3);
    EXPECT_EQ(f[0], -0.5f);
    SubtractFloatValue(fa, 1.0f, f, 3);
    EXPECT_EQ(f[2], 1.0f);
    MultiplyFloatValue(fa, -2.0f, f, 3);
    EXPECT_EQ(f[0], 3.0f);
    WeightedSumFloats(fa, 0.5f, fb, 2.0f, f, 3);
    EXPECT_EQ(std::vector<float>(f, f + 3), std::vector<float>({1.25f, 4.0f, -7.0f}));
    ThresholdElements<float>(fa, 0.5f, f, 3, kPlaneGreater);
    EXPECT_EQ(std::vector<float>(f, f + 3), std::vector<float>({-1.5f, 0.0f, 0.5f}));
}

}  // namespace
}  // namespace OrvalisSDK
