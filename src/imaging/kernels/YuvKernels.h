#pragma once
// RGB to YUV 4:2:0 for video encoders. The colour model is the analogue YUV of PAL video:
//   Y =  0.299 R + 0.587 G + 0.114 B
//   U = -0.147 R - 0.289 G + 0.436 B + 128
//   V =  0.615 R - 0.515 G - 0.100 B + 128
// each rounded to nearest and saturated to 0..255. U and V are taken once per 2 x 2 block,
// from the block's mean red, green and blue; an odd last column or row has no chroma sample.

#include <cstdint>

#include "imaging/kernels/KernelTypes.h"

namespace OrvalisSDK {
namespace Kernels {

// The three colour channels of the source: red, green and blue at rgb[0..2], consecutive
// pixels pixelStride bytes apart (1 for separate planes, 3 for interleaved RGB, 4 with alpha),
// rows srcStep bytes apart.
struct RgbSource {
    const std::uint8_t* rgb[3] = {nullptr, nullptr, nullptr};
    int pixelStride = 1;
    int srcStep = 0;
};

// Writes the Y plane (size, rows yStep apart) and the U and V planes (size / 2 in each
// direction, rows uvStep apart). Null pointers or an empty size write nothing.
void RgbToYuv420(const RgbSource& src, KSize size, std::uint8_t* y, int yStep, std::uint8_t* u,
                 std::uint8_t* v, int uvStep);

}  // namespace Kernels
}  // namespace OrvalisSDK
