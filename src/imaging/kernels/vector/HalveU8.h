#pragma once
// The even 2:1 shrink of byte images (linear and supersampling alike) in vector shuffles.
// Internal to the kernels (called by Resize).

#include <cstdint>

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

// d[x * N + c] = (r0[e] + r0[e + N] + r1[e] + r1[e + N] + 2) >> 2 with e = 2 * x * N + c, for
// dstW output pixels from the pixel pairs of two source rows.
using HalveRowPairU8 = void (*)(const std::uint8_t* r0, const std::uint8_t* r1, std::uint8_t* d, int dstW);

// The vector row loop for N = 1, 3 or 4 channels, or null where the processor lacks its
// instructions (and for other channel counts): the caller then runs its plain loop.
template <int N>
HalveRowPairU8 HalveRowPairU8Kernel();

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
