#pragma once
// Every second pixel of a byte row in vector shuffles: the nearest-neighbour 2:1 shrink.
// Internal to the kernels (called by Resize).

#include <cstdint>

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

// d pixel x = s pixel 2 * x (N bytes each), for dstW output pixels; reads no byte past the last
// pixel it copies.
using EverySecondPixelU8 = void (*)(const std::uint8_t* s, std::uint8_t* d, int dstW);

// The vector row loop for N = 1 or 4 channels, or null where the processor lacks its
// instructions (and for other channel counts): the caller then runs its plain loop.
template <int N>
EverySecondPixelU8 EverySecondPixelU8Kernel();

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
