/*
 * Converts in two passes: brightness for every pixel, then both colour planes from 2 x 2 block
 * means. Sample reads separate and interleaved channels alike through pixelStride.
 */
#include "imaging/kernels/YuvKernels.h"

#include "imaging/kernels/KernelMath.h"

namespace OrvalisSDK {
namespace Kernels {

namespace {

inline std::uint8_t Sample(const RgbSource& src, int channel, int x, int y)
{
    return RowAt(src.rgb[channel], src.srcStep, y)[std::ptrdiff_t(x) * src.pixelStride];
}

}  // namespace

void RgbToYuv420(const RgbSource& src, KSize size, std::uint8_t* y, int yStep, std::uint8_t* u,
                 std::uint8_t* v, int uvStep)
{
    if (!src.rgb[0] || !src.rgb[1] || !src.rgb[2] || !y || !u || !v || !HasArea(size))
        return;
    for (int row = 0; row < size.height; ++row) {
        std::uint8_t* out = RowAt(y, yStep, row);
        for (int x = 0; x < size.width; ++x) {
            const float r = Sample(src, 0, x, row), g = Sample(src, 1, x, row), b = Sample(src, 2, x, row);
            out[x] = Detail::SatRoundU8(0.299f * r + 0.587f * g + 0.114f * b);
        }
    }
    // Halving rounds down, so 2 * x + 1 and 2 * row + 1 stay inside the image: a width of 5 gives
    // 2 samples and column 4 reaches Y only.
    for (int row = 0; row < size.height / 2; ++row) {
        std::uint8_t* uRow = RowAt(u, uvStep, row);
        std::uint8_t* vRow = RowAt(v, uvStep, row);
        for (int x = 0; x < size.width / 2; ++x) {
            float mean[3];
            for (int c = 0; c < 3; ++c) {
                const int sum = Sample(src, c, 2 * x, 2 * row) + Sample(src, c, 2 * x + 1, 2 * row) +
                                Sample(src, c, 2 * x, 2 * row + 1) + Sample(src, c, 2 * x + 1, 2 * row + 1);
                // The sum is at most 1020, so the float mean is exact.
                mean[c] = static_cast<float>(sum) * 0.25f;
            }
            // Each row's weights cancel, so grey lands on 128. Pure red takes V to about 284.8,
            // which saturates to 255.
            uRow[x] = Detail::SatRoundU8(-0.147f * mean[0] - 0.289f * mean[1] + 0.436f * mean[2] + 128.0f);
            vRow[x] = Detail::SatRoundU8(0.615f * mean[0] - 0.515f * mean[1] - 0.100f * mean[2] + 128.0f);
        }
    }
}

}  // namespace Kernels
}  // namespace OrvalisSDK
