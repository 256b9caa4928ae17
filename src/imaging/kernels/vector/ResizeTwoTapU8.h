#pragma once
// Two-tap (linear) resampling of byte images with vector shuffles: the same float arithmetic,
// operation for operation, as the separable path of Resize, so the output bytes are the same.
// Internal to the kernels (called by Resize).

#include <cstdint>

#include "imaging/kernels/KernelTypes.h"

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

// Resamples with two taps per axis. xIndex / xWeight hold two source element indices (pixel
// index times N) and two weights per output column, yIndex / yWeight two source rows and two
// weights per output row; xMaxIndex is the largest source pixel index xIndex uses. Output
// element e of row y is round-half-up-and-saturate(wy0 * H(r0)[e] + wy1 * H(r1)[e]) with
// H(r)[e] = wx0 * s[i0 + c] + wx1 * s[i1 + c] in float; every weight lies in 0..1 (linear
// taps), which keeps every sum within the byte range. Returns false, writing nothing, where
// the processor lacks the instructions it uses (the caller then runs the plain path).
template <int N>
bool ResizeTwoTapU8(const std::uint8_t* src, int srcStep, const int* xIndex, const float* xWeight,
                    int xMaxIndex, const int* yIndex, const float* yWeight, std::uint8_t* dst, int dstStep,
                    KSize dstRoi);

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
