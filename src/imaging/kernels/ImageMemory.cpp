#include "imaging/kernels/ImageMemory.h"

#include <climits>
#include <cstdlib>

namespace OrvalisSDK {
namespace Kernels {

int ImageRowStep(int width, int channels, int elemSize) {
    if (width < 0 || channels < 0 || elemSize < 0)
        return -1;
    const std::uint64_t raw = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(channels) *
                              static_cast<std::uint64_t>(elemSize);
    const std::uint64_t rounded = (raw + 31u) & ~std::uint64_t(31u);
    if (rounded > static_cast<std::uint64_t>(INT_MAX))
        return -1;
    return static_cast<int>(rounded);
}

void* AllocateImage(int width, int height, int channels, int elemSize, int* step) {
    if (step)
        *step = 0;
    if (width <= 0 || height <= 0 || channels <= 0 || elemSize <= 0)
        return nullptr;
    const int rowStep = ImageRowStep(width, channels, elemSize);
    if (rowStep <= 0)
        return nullptr;
    const std::uint64_t total = static_cast<std::uint64_t>(rowStep) * static_cast<std::uint64_t>(height);
    if (total > kMaxImageBytes)
        return nullptr;
    // total is a multiple of 32 because the step is, as aligned_alloc requires.
    void* block = std::aligned_alloc(32, static_cast<std::size_t>(total));
    if (block && step)
        *step = rowStep;
    return block;
}

std::uint8_t* AllocateImageU8(int width, int height, int channels, int* step) {
    return static_cast<std::uint8_t*>(AllocateImage(width, height, channels, 1, step));
}

float* AllocateImageF32(int width, int height, int channels, int* step) {
    return static_cast<float*>(AllocateImage(width, height, channels, 4, step));
}

void FreeImage(void* block) { std::free(block); }

}  // namespace Kernels
}  // namespace OrvalisSDK
