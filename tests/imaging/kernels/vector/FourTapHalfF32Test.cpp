// The cubic 2:1 shrink runs its horizontal pass in vector loops over the outputs whose four taps
// follow the regular pattern (the edges, whose taps are clamped, keep the plain loop): every
// output must carry the bits of the plain separable arithmetic, for every row length, channel
// count and element type, with the rectangle inside a larger image (its taps read around it).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "../KernelTestImage.h"
#include "VectorRowsTestSupport.h"
#include "imaging/kernels/GeometryKernels.h"
#include "imaging/kernels/KernelMath.h"

namespace OrvalisSDK {
namespace {

using namespace Kernels;
using KernelTest::Image;

// Catmull-Rom weights at fraction 1/2 (exact in float).
constexpr float kTapWeights[4] = {-0.0625f, 0.5625f, 0.5625f, -0.0625f};

template <typename T, int N>
void ExpectCubicHalves()
{
    for (int dstW = 1; dstW <= 40; ++dstW) {
        const int dstH = 3, left = dstW % 3, top = 1;
        const int srcW = 2 * dstW + left + (dstW % 2), srcH = 2 * dstH + top + 1;
        Image<T> src(srcW, srcH, N);
        std::mt19937 gen(static_cast<unsigned>(dstW * 11 + N));
        std::uniform_real_distribution<float> dist(-50.0f, 300.0f);
        for (int y = 0; y < srcH; ++y)
            for (int x = 0; x < srcW; ++x)
                for (int c = 0; c < N; ++c)
                    src(x, y, c) =
                        std::is_same_v<T, float> ? static_cast<T>(dist(gen)) : static_cast<T>(gen() % 256);
        Image<T> dst(dstW + 1, dstH, N);
        Resize<T, N>(src.Data(), KSize{srcW, srcH}, src.Step(), KRect{left, top, 2 * dstW, 2 * dstH},
                     dst.Data(), dst.Step(), KSize{dstW, dstH}, 0.5, 0.5, kInterCubic);
        // Output d takes source positions origin + 2d - 1 .. origin + 2d + 2, clamped to the image.
        const auto h = [&](int sy, int x, int c) {
            float acc = 0.0f;
            for (int t = 0; t < 4; ++t)
                acc += kTapWeights[t] *
                       static_cast<float>(src(std::clamp(left + 2 * x - 1 + t, 0, srcW - 1), sy, c));
            return acc;
        };
        for (int y = 0; y < dstH; ++y)
            for (int x = 0; x <= dstW; ++x)
                for (int c = 0; c < N; ++c) {
                    T want = KernelTest::Sentinel<T>();
                    if (x < dstW) {
                        float v = 0.0f;
                        for (int t = 0; t < 4; ++t) {
                            const float p =
                                kTapWeights[t] * h(std::clamp(top + 2 * y - 1 + t, 0, srcH - 1), x, c);
                            v = t == 0 ? p : v + p;
                        }
                        want = Detail::FromAccum<T>(v);
                    }
                    const T got = dst(x, y, c);
                    ASSERT_EQ(std::memcmp(&got, &want, sizeof(T)), 0)
                        << N << " channels, width " << dstW << " at " << x << "," << y << "," << c << ": "
                        << +got << " vs " << +want;
                }
        EXPECT_TRUE(dst.PaddingIntact());
    }
}

class FourTapHalfF32 : public KernelTest::VectorRowsTest {};

TEST_P(FourTapHalfF32, CubicHalvesMatchThePlainSeparableSums)
{
    ExpectCubicHalves<float, 1>();
    ExpectCubicHalves<float, 3>();
    ExpectCubicHalves<float, 4>();
    ExpectCubicHalves<std::uint8_t, 1>();
    ExpectCubicHalves<std::uint8_t, 4>();
}

QUEN_VECTOR_ROWS_BOTH_WAYS(FourTapHalfF32);

}  // namespace
}  // namespace OrvalisSDK
