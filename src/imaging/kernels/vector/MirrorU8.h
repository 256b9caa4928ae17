#pragma once
// In-place left-right reversal of rows of four-byte pixels in vector permutes.
// Internal to the kernels (called by MirrorInPlace).

#include <cstdint>

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

// Reverses the order of the width four-byte pixels of row in place (each pixel's bytes keep
// their order).
using ReverseRowInPlace = void (*)(std::uint8_t* row, int width);

// The vector form, or null where the processor lacks its instructions.
ReverseRowInPlace ReverseFourBytePixelsKernel();

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
