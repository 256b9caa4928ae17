#include "imaging/canvas/PerlinNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace OrvalisSDK {
namespace {

TEST(PerlinNoise, ZeroAtLatticePointsAndTheReferenceValueBetween)
{
    const float lattice[][3] = {{0, 0, 0}, {3, 7, 0}, {-5, 12, 9}, {255, 256, 257}, {1000, -1000, 3}};
    for (const auto& p : lattice)
        EXPECT_EQ(PerlinNoise3(p[0], p[1], p[2]), 0.0f);
    // The value the published algorithm gives at (3.14, 42, 7), checks table and gradients.
    EXPECT_NEAR(PerlinNoise3(3.14f, 42.0f, 7.0f), 0.136919958784, 2e-5);
    // Bounded and continuous between lattice points.
    for (int i = 0; i < 2000; ++i) {
        const float x = i * 0.0173f - 7.0f, y = i * 0.0311f, z = 0.5f;
        const float v = PerlinNoise3(x, y, z);
        ASSERT_LE(std::fabs(v), 1.1f);
        ASSERT_LE(std::fabs(PerlinNoise3(x + 1e-3f, y, z) - v), 0.02f);
    }
    // Coordinates far out of range do not misbehave.
    EXPECT_TRUE(std::isfinite(PerlinNoise3(3e38f, -3e38f, 1e20f)));
}

TEST(PerlinNoise, FractalSumIsScaledAndClamped)
{
    EXPECT_EQ(FractalPerlinNoise(1.3f, 2.7f, 0.5f, 4.0f, 2.0f, 8.0f, 0, 0.0f), 4.0f);
    EXPECT_EQ(FractalPerlinNoise(1.3f, 2.7f, 0.5f, 4.0f, 2.0f, 8.0f, -2, 0.0f), 4.0f);
    // The origin samples the lattice point in every octave.
    for (int octaves : {1, 2, 7})
        EXPECT_EQ(FractalPerlinNoise(0.0f, 0.0f, 0.5f, 3.0f, 2.0f, 6.0f, octaves, 0.0f), 3.0f);
    // One octave equals the raw noise mapped to 0..scale.
    const float raw = PerlinNoise3(0.4f + 0.25f, 0.9f + 0.25f, 0.0f);
    EXPECT_FLOAT_EQ(FractalPerlinNoise(0.8f, 1.8f, 0.5f, 2.0f, 2.0f, 10.0f, 1, 0.25f),
                    10.0f * (raw * 0.5f + 0.5f));
    // Sums beyond +-1 clamp: a huge persistence makes later octaves dominate.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 400; ++i) {
        const float v = FractalPerlinNoise(i * 0.37f, i * 0.11f, 8.0f, 5.0f, 2.0f, 2.0f, 4, 0.1f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 2.0f);
    // A zero wavelength cannot produce NaN.
    EXPECT_FALSE(std::isnan(FractalPerlinNoise(1.0f, 1.0f, 0.5f, 0.0f, 2.0f, 1.0f, 2, 0.0f)));
}

}  // namespace
}  // namespace OrvalisSDK
