// RGB to YUV 4:2:0 against a plain reference of the same colour model.

#include "imaging/kernels/YuvKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace OrvalisSDK {
namespace {

using namespace Kernels;
using YuvBytes = std::vector<std::uint8_t>;

// Rounds half up and clamps while still a double, because converting a negative or too large
// double to a byte is undefined. Pure red gives about 284.8 for v and becomes 255.
std::uint8_t Reference(double value)
{
    return static_cast<std::uint8_t>(std::clamp(std::floor(value + 0.5), 0.0, 255.0));
}

TEST(YuvKernels, MatchesAPlainReferenceForPlanarAndInterleavedSources)
{
    // 5 x 3 leaves a last column and row outside the chroma blocks, 1 x 1 has no block at all and
    // 2 x 2 has exactly one.
    for (KSize size : {KSize{6, 4}, KSize{5, 3}, KSize{1, 1}, KSize{2, 2}}) {
        // Interleaved RGB with two bytes of padding per row.
        const int srcStep = size.width * 3 + 2;
        YuvBytes rgb(std::size_t(srcStep) * size.height);
        std::mt19937 random(size.width * 31 + size.height);
        for (auto& b : rgb)
            b = static_cast<std::uint8_t>(random());
        // Reads the padded interleaved buffer; the planes below are filled through it, so both
        // sources share one reference.
        auto at = [&](int c, int x, int y) { return double(rgb[std::size_t(y) * srcStep + x * 3 + c]); };

        RgbSource interleaved;
        for (int c = 0; c < 3; ++c)
            interleaved.rgb[c] = rgb.data() + c;
        interleaved.pixelStride = 3;
        interleaved.srcStep = srcStep;

        // The same pixels as three separate planes.
        std::vector<YuvBytes> planes(3, YuvBytes(std::size_t(size.width) * size.height));
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x)
                    planes[c][std::size_t(y) * size.width + x] = static_cast<std::uint8_t>(at(c, x, y));
        // pixelStride keeps its default here, which has to mean one byte per pixel for the planes
        // to be read correctly.
        RgbSource planar;
        for (int c = 0; c < 3; ++c)
            planar.rgb[c] = planes[c].data();
        planar.srcStep = size.width;

        const int cw = size.width / 2, ch = size.height / 2;
        for (const RgbSource* source : {&interleaved, &planar}) {
            // At least one byte is allocated so that u[0] exists even for 1 x 1, where the 0xEE
            // must survive the call.
            YuvBytes y(std::size_t(size.width) * size.height), u(std::size_t(std::max(cw * ch, 1)), 0xEE),
                v(u.size(), 0xEE);
            RgbToYuv420(*source, size, y.data(), size.width, u.data(), v.data(), cw);
            for (int row = 0; row < size.height; ++row)
                for (int x = 0; x < size.width; ++x) {
                    const double expected =
                        0.299 * at(0, x, row) + 0.587 * at(1, x, row) + 0.114 * at(2, x, row);
                    // One level of tolerance leaves the kernel free to round differently from this
                    // double arithmetic.
                    EXPECT_NEAR(y[std::size_t(row) * size.width + x], Reference(expected), 1)
                        << x << "," << row;
                }
            for (int row = 0; row < ch; ++row)
                for (int x = 0; x < cw; ++x) {
                    // Chroma is taken from the unrounded mean of the 2 x 2 block, not from one of
                    // its pixels.
                    double mean[3];
                    for (int c = 0; c < 3; ++c)
                        mean[c] = (at(c, 2 * x, 2 * row) + at(c, 2 * x + 1, 2 * row) +
                                   at(c, 2 * x, 2 * row + 1) + at(c, 2 * x + 1, 2 * row + 1)) /
                                  4.0;
                    // The weights in both chroma formulas add up to 0, so grey gives 128 at any
                    // brightness.
                    const double eu = -0.147 * mean[0] - 0.289 * mean[1] + 0.436 * mean[2] + 128.0;
                    const double ev = 0.615 * mean[0] - 0.515 * mean[1] - 0.100 * mean[2] + 128.0;
                    EXPECT_NEAR(u[std::size_t(row) * cw + x], Reference(eu), 1) << x << "," << row;
                    EXPECT_NEAR(v[std::size_t(row) * cw + x], Reference(ev), 1) << x << "," << row;
                }
            if (cw * ch == 0) {
                EXPECT_EQ(u[0], 0xEE);  // no whole 2 x 2 block: no chroma sample
            }
        }
    }
}

TEST(YuvKernels, KnownColours)
{
    // Worked for red: y = 76.245, u = 128 - 37.485 = 90.515 and v = 284.825, stored as 76, 91 and
    // 255. Green's v would be -3.325 and is held at 0.
    struct Case {
        std::uint8_t r, g, b, y, u, v;
    };
    // Grey has no chroma; the primaries land where the model puts them (saturated).
    const Case cases[] = {
        {0, 0, 0, 0, 128, 128},   {255, 255, 255, 255, 128, 128}, {128, 128, 128, 128, 128, 128},
        {255, 0, 0, 76, 91, 255}, {0, 255, 0, 150, 54, 0},        {0, 0, 200, 23, 215, 108},
    };
    for (const Case& c : cases) {
        // Four equal pixels in two rows of 6 bytes make one block whose mean is the colour itself.
        // Unlike the random test, the results are compared exactly.
        const std::uint8_t pixel[12] = {c.r, c.g, c.b, c.r, c.g, c.b, c.r, c.g, c.b, c.r, c.g, c.b};
        RgbSource source;
        for (int i = 0; i < 3; ++i)
            source.rgb[i] = pixel + i;
        source.pixelStride = 3;
        source.srcStep = 6;
        std::uint8_t y[4], u = 0, v = 0;
        RgbToYuv420(source, {2, 2}, y, 2, &u, &v, 1);
        EXPECT_EQ(y[3], c.y) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(u, c.u) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(v, c.v) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

}  // namespace
}  // namespace OrvalisSDK
