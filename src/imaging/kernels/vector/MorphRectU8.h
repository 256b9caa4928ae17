#pragma once
// Erosion and dilation of bytes over a full rectangular window in vector loops, two output rows
// per pass over the source: the window rows both share are folded once. Minimum and maximum of
// bytes are exact in any order, so the result equals the cell-by-cell one. Internal to the
// kernels (called by the filter kernels).

#include <cstdint>

#include "imaging/kernels/KernelTypes.h"

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

// dst pixel (x, y) of roi = the minimum (kMin) or maximum, channel by channel, of the src pixels
// (x - anchor.x + i, y - anchor.y + j), 0 <= i < k.width, 0 <= j < k.height (src addresses the
// roi's first pixel; the window reads the border around it). Returns false, writing nothing,
// where the processor lacks the instructions or the window is under four rows: the caller then
// runs its plain loops.
template <int N, bool kMin>
bool MorphRectU8(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi, KSize k,
                 KPoint anchor);

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
