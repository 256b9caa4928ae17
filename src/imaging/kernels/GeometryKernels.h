#pragma once
// Kernels that move pixels to new places: mirroring, quarter turns, resampling, shear.
// Conventions as in PixelKernels.h. Instantiated for T = uint8_t and float, N = 1, 2, 3, 4.

#include <cstdint>

#include "imaging/kernels/KernelTypes.h"

namespace OrvalisSDK {
namespace Kernels {

// Mirrors roi in place about axis 0 (top-bottom), 1 (left-right) or 2 (both); other axes: nothing.
template <typename T, int N>
void MirrorInPlace(T* dst, int step, KSize roi, int axis);

// Quarter turn of the whole src image (srcSize) into dst, which is srcSize.height wide and
// srcSize.width high. Clockwise: new (x, y) = old (y, oldH - 1 - x);
// anticlockwise: new (x, y) = old (oldW - 1 - y, x). src and dst must not overlap.
template <typename T, int N>
void Rotate90(const T* src, int srcStep, KSize srcSize, T* dst, int dstStep, bool clockwise);

// Resamples srcRect of the src image (src addresses the image origin, srcSize its extent) into
// the dstRoi pixels of dst, scaling by xFactor and yFactor (dst = src * factor). Pixel centres map
// as srcX = rect.x + (dstX + 0.5) / xFactor - 0.5. Interpolation: 1 nearest, 2 linear,
// 4 cubic (Catmull-Rom), 8 supersampling (area average; shrinking, else treated as cubic).
// Nearest stays inside srcRect; the other taps outside srcRect read the image around it (the
// caller's border), clamped to srcSize. srcRect is clipped to srcSize. Non-positive factors,
// unknown codes, or supersampling factors far from the sizes (tap tables over 2^26) write nothing.
template <typename T, int N>
void Resize(const T* src, KSize srcSize, int srcStep, KRect srcRect, T* dst, int dstStep, KSize dstRoi,
            double xFactor, double yFactor, int interpolation);

// Affine shear of srcRect of src into dstRect of dst (both images addressed at their origin):
// x' = x + xShear * y + xShift, y' = y + yShear * x + yShift (source coordinates relative to
// srcRect, destination relative to dstRect). Each dst pixel whose inverse-mapped centre lies in
// the source rectangle is interpolated (1 nearest, 2 linear, 4 cubic); the others keep their
// values. A singular mapping (xShear * yShear == 1) writes nothing.
template <typename T, int N>
void Shear(const T* src, KSize srcSize, int srcStep, KRect srcRect, T* dst, int dstStep, KRect dstRect,
           double xShear, double yShear, double xShift, double yShift, int interpolation);

}  // namespace Kernels
}  // namespace OrvalisSDK
