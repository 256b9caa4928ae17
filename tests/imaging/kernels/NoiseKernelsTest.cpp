/*
 * Runs the noise kernels in place on images filled with one constant, so that whatever differs
 * afterwards is the kernel's doing. Random noise is checked by repeating a seed and by statistics
 * that Measure gathers over the pixels, Perlin modulation by exact values. The seed is passed by
 * pointer and moves on with the calls, so the order of calls within a test decides which noise
 * each image gets.
 */
#include "imaging/kernels/NoiseKernels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "KernelTestImage.h"
#include "imaging/canvas/PerlinNoise.h"

namespace OrvalisSDK {
namespace {

using namespace Kernels;
using KernelTest::Image;
using u8 = std::uint8_t;

struct Stats {
    // The extremes start far outside any value used here, so the first pixel measured replaces
    // both.
    double mean = 0, stddev = 0, lo = 1e30, hi = -1e30;
};

template <typename T>
Stats Measure(const Image<T>& img)
{
    Stats s;
    double sum = 0, sum2 = 0;
    const int n = img.Width() * img.Height() * img.Channels();
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x)
            for (int c = 0; c < img.Channels(); ++c) {
                const double v = img(x, y, c);
                sum += v;
                sum2 += v * v;
                s.lo = std::min(s.lo, v);
                s.hi = std::max(s.hi, v);
            }
    s.mean = sum / n;
    // Population deviation as the root of mean(v * v) - mean * mean, summed in double to keep the
    // difference accurate. The image must not be empty, since n = 0 would divide by zero.
    s.stddev = std::sqrt(sum2 / n - s.mean * s.mean);
    return s;
}

TEST(NoiseKernels, SameSeedSameNoiseAndTheSeedAdvances)
{
    Image<u8> a(31, 9, 4), b(31, 9, 4);
    a.Fill(100);
    b.Fill(100);
    std::uint32_t s1 = 1234, s2 = 1234;
    AddUniformNoise<u8, 4>(a.Data(), a.Step(), KSize{31, 9}, 0, 50, &s1);
    AddUniformNoise<u8, 4>(b.Data(), b.Step(), KSize{31, 9}, 0, 50, &s2);
    EXPECT_TRUE(a.SameContent(b));
    EXPECT_EQ(s1, s2);
    EXPECT_NE(s1, 1234u);
    // Continuing from the advanced seed gives new noise, as does another seed.
    Image<u8> c(31, 9, 4), d(31, 9, 4);
    c.Fill(100);
    d.Fill(100);
    std::uint32_t s3 = 1235;
    // s1 was already advanced by the call on a, so c must differ from a although both began with
    // the same fill and range.
    AddUniformNoise<u8, 4>(c.Data(), c.Step(), KSize{31, 9}, 0, 50, &s1);
    AddUniformNoise<u8, 4>(d.Data(), d.Step(), KSize{31, 9}, 0, 50, &s3);
    EXPECT_FALSE(c.SameContent(a));
    EXPECT_FALSE(d.SameContent(a));
    EXPECT_TRUE(a.PaddingIntact());

    Image<float> g1(16, 16, 3), g2(16, 16, 3);
    g1.Fill(0.0f);
    g2.Fill(0.0f);
    std::uint32_t t1 = 7, t2 = 7;
    AddGaussianNoise<float, 3>(g1.Data(), g1.Step(), KSize{16, 16}, 0.0f, 1.0f, &t1);
    AddGaussianNoise<float, 3>(g2.Data(), g2.Step(), KSize{16, 16}, 0.0f, 1.0f, &t2);
    EXPECT_TRUE(g1.SameContent(g2));
    EXPECT_NE(t1, 7u);
}

TEST(NoiseKernels, UniformNoiseCoversItsWholeRangeEvenly)
{
    Image<u8> img(128, 128, 3);
    img.Fill(0);
    std::uint32_t seed = 1;
    AddUniformNoise<u8, 3>(img.Data(), img.Step(), KSize{128, 128}, 10, 20, &seed);
    int counts[256] = {};
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128 * 3; ++x)
            ++counts[img.Data()[y * img.Step() + x]];
    const int total = 128 * 128 * 3;
    for (int v = 0; v < 256; ++v) {
        // For bytes both ends are included: 10 to 20 are 11 values, so 49152 samples give about
        // 4468 of each, and the 6% tolerance allows about 268 either way.
        if (v < 10 || v > 20)
            EXPECT_EQ(counts[v], 0) << v;
        else
            EXPECT_NEAR(counts[v], total / 11.0, total / 11.0 * 0.06) << v;  // every value, evenly
    }
    // Bytes saturate; floats stay in [low, high).
    Image<u8> bright(64, 4, 1);
    bright.Fill(250);
    AddUniformNoise<u8, 1>(bright.Data(), bright.Step(), KSize{64, 4}, 0, 20, &seed);
    // Starting from 250, any noise of 5 or more has to end at 255, while a wrapped sum such as 250
    // + 6 = 256 would become 0 and fail the lower bound.
    EXPECT_EQ(Measure(bright).hi, 255);
    EXPECT_GE(Measure(bright).lo, 250);
    Image<float> f(64, 64, 1);
    f.Fill(0.0f);
    AddUniformNoise<float, 1>(f.Data(), f.Step(), KSize{64, 64}, 0.0f, 1.0f, &seed);
    const Stats fs = Measure(f);
    EXPECT_GE(fs.lo, 0.0);
    EXPECT_LT(fs.hi, 1.0);
    EXPECT_NEAR(fs.mean, 0.5, 0.02);
}

TEST(NoiseKernels, GaussianNoiseHasItsMeanAndDeviation)
{
    Image<u8> img(256, 128, 1);
    img.Fill(100);
    std::uint32_t seed = 99;
    AddGaussianNoise<u8, 1>(img.Data(), img.Step(), KSize{256, 128}, 20, 10, &seed);
    const Stats s = Measure(img);
    // 100 + 20 = 120 lies at least 12 deviations from both 0 and 255, so clamping does not disturb
    // the mean or the deviation. With 32768 samples the mean's own error is about 0.06.
    EXPECT_NEAR(s.mean, 120.0, 0.3);
    EXPECT_NEAR(s.stddev, 10.0, 0.3);
    // Saturation instead of wrapping near the top.
    Image<u8> top(64, 64, 1);
    top.Fill(250);
    AddGaussianNoise<u8, 1>(top.Data(), top.Step(), KSize{64, 64}, 0, 30, &seed);
    // 100 is five deviations of 30 below the fill, too far for a genuine draw to be likely among
    // 4096 pixels.
    EXPECT_GE(Measure(top).lo, 100);  // a wrapped value would be near 0
    EXPECT_EQ(Measure(top).hi, 255);
    EXPECT_TRUE(img.PaddingIntact());
}

TEST(NoiseKernels, PerlinModulationSaturatesInsteadOfWrapping)
{
    // octaves 0: every factor is scale * 0.5.
    SFractalNoise p;
    p.octaves = 0;
    p.scale = 4.0f;  // factor 2: 200 * 2 = 400 must give 255, not 400 - 256 = 144
    Image<u8> img(5, 3, 4);
    img.Fill(200);
    ModulateFractalNoise<u8, 4>(img.Data(), img.Step(), KSize{5, 3}, 0.1f, 0.1f, 0.0f, p);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(img(x, y, c), 255);
    p.scale = 1.0f;  // factor 0.5, truncated: 101 -> 50
    // The previous call left 255 everywhere, so the image is filled again before the new factor is
    // applied.
    img.Fill(101);
    ModulateFractalNoise<u8, 4>(img.Data(), img.Step(), KSize{5, 3}, 0.1f, 0.1f, 0.0f, p);
    EXPECT_EQ(img(4, 2, 3), 50);
    EXPECT_TRUE(img.PaddingIntact());
}

TEST(NoiseKernels, PerlinModulationSamplesRunningSumsOfSteps)
{
    SFractalNoise p;
    p.octaves = 3;
    p.wavelength = 2.0f;
    p.scale = 1.0f;
    p.offset = 0.3f;
    const float sx = 0.37f, sy = 0.21f;
    Image<float> img(9, 5, 2);
    // With every element at 1 the product is the noise factor itself, which can then be compared
    // exactly.
    img.Fill(1.0f);
    ModulateFractalNoise<float, 2>(img.Data(), img.Step(), KSize{9, 5}, sx, sy, 0.0f, p);
    // The reference adds the step repeatedly, restarting xm in each row, because x * sx can differ
    // from the running sum in its last bits and the comparison below allows no tolerance.
    float ym = 0.0f;
    for (int y = 0; y < 5; ++y, ym += sy) {
        float xm = 0.0f;
        for (int x = 0; x < 9; ++x, xm += sx) {
            const float f = FractalPerlinNoise(xm, ym, p.persistence, p.wavelength, p.lacunarity, p.scale,
                                               p.octaves, p.offset);
            EXPECT_EQ(img(x, y, 0), f);
            EXPECT_EQ(img(x, y, 1), f);
        }
    }
}

}  // namespace
}  // namespace OrvalisSDK
