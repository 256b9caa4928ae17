#pragma once
// Pixel memory for canvases: 32-byte aligned blocks whose rows are 32-byte multiples.

#include <cstddef>
#include <cstdint>

namespace OrvalisSDK {
namespace Kernels {

// Largest block AllocateImage hands out: the canvas limit of 2 GiB.
constexpr std::size_t kMaxImageBytes = std::size_t(1) << 31;

// Row step in bytes for width x channels elements of elemSize bytes, rounded up to 32;
// 0 when width is 0, -1 when the inputs are negative or the step would not fit an int.
int ImageRowStep(int width, int channels, int elemSize);

// Allocates height rows of ImageRowStep bytes, 32-byte aligned, content not initialised.
// Width or height 0 (or negative), an overflow, or more than kMaxImageBytes: returns null with
// *step = 0. Otherwise *step receives the row step. Free the block with FreeImage.
void* AllocateImage(int width, int height, int channels, int elemSize, int* step);

// Typed forms of AllocateImage for byte and float elements.
std::uint8_t* AllocateImageU8(int width, int height, int channels, int* step);
float* AllocateImageF32(int width, int height, int channels, int* step);

// Frees a block from AllocateImage; null is allowed. A few large blocks (1 MiB and more, 256 MiB
// in all) are kept for the next allocations of a similar size, so that the canvas's temporaries
// do not fault in fresh pages on every operation.
void FreeImage(void* block);

}  // namespace Kernels
}  // namespace OrvalisSDK
