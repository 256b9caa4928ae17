#pragma once
// Neighbourhood filters. Conventions as in PixelKernels.h, plus: every filter READS OUTSIDE roi.
// For a mask of size (mw, mh) with anchor (ax, ay) the window of output pixel (x, y) covers
// source pixels x - ax .. x - ax + mw - 1 and y - ay .. y - ay + mh - 1, so src must carry that
// border (the canvas filters give it one by CopyReplicateBorder). src and dst must not overlap.
// Instantiated for T = uint8_t and float, N = 1, 2, 3, 4 (FilterInt: bytes only,
// FilterFloat: float only).

#include <cstdint>

#include "imaging/kernels/KernelTypes.h"

namespace OrvalisSDK {
namespace Kernels {

// Mean over the mask window; bytes rounded to nearest (halves up).
template <typename T, int N>
void BoxFilter(const T* src, int srcStep, T* dst, int dstStep, KSize roi, KSize mask, KPoint anchor);

// Fixed Gaussian filter centred on the pixel: mask 33 uses the 3 x 3 kernel
// (1 2 1 / 2 4 2 / 1 2 1) / 16, mask 55 the 5 x 5 kernel whose rows are (2 7 12 7 2),
// (7 31 52 31 7), (12 52 127 52 12), (7 31 52 31 7), (2 7 12 7 2) over 571; bytes rounded to
// nearest. Any other mask code writes nothing.
template <typename T, int N>
void GaussFilter(const T* src, int srcStep, T* dst, int dstStep, KSize roi, int maskCode);

// Integer kernel of ksize (row-major, ksize.width x ksize.height) applied as a convolution:
// dst(x, y) = sum over i < kw, j < kh of kernel[j * kw + i] * src(x + ax - i, y + ay - j),
// divided by divisor, rounded to nearest (halves away from zero) and saturated to 0..255.
// The window therefore covers x + ax - kw + 1 .. x + ax. Divisor 0 writes nothing.
template <int N>
void FilterInt(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi,
               const std::int32_t* kernel, KSize ksize, KPoint anchor, int divisor);

// Float kernel applied as the same convolution (no divisor), float only.
template <int N>
void FilterFloat(const float* src, int srcStep, float* dst, int dstStep, KSize roi, const float* kernel,
                 KSize ksize, KPoint anchor);

// Minimum (Erode) or maximum (Dilate) over the window cells whose byte in mask (ksize.width x
// ksize.height, row-major, tightly packed) is non-zero; per channel. A mask without a non-zero
// cell writes nothing.
template <typename T, int N>
void Erode(const T* src, int srcStep, T* dst, int dstStep, KSize roi, const std::uint8_t* mask, KSize ksize,
           KPoint anchor);
template <typename T, int N>
void Dilate(const T* src, int srcStep, T* dst, int dstStep, KSize roi, const std::uint8_t* mask, KSize ksize,
            KPoint anchor);

// Erode / Dilate over a full k rectangle anchored at anchor, of the region roi of an image
// (imageSize at image, N elements per pixel), in place: the image's own rows are read, the
// pixels beyond its edges repeating the edge pixels, without a bordered copy. The same values as
// Erode / Dilate over a bordered copy with an all-non-zero mask. Returns false, changing
// nothing, where the processor lacks the vector instructions or the anchor lies outside the
// mask: the caller then filters a bordered copy.
template <typename T, int N>
bool ErodeRectInPlace(T* image, int step, KSize imageSize, KRect roi, KSize k, KPoint anchor);
template <typename T, int N>
bool DilateRectInPlace(T* image, int step, KSize imageSize, KRect roi, KSize k, KPoint anchor);

// GaussFilter of the region roi of an image in place, reading the image's own rows (the pixels
// beyond its edges repeating the edge pixels) without a bordered copy; the same values as
// GaussFilter over a bordered copy. Floats only: returns false, changing nothing, for bytes, an
// unknown mask code or where the processor lacks the vector instructions.
template <typename T, int N>
bool GaussFilterInPlace(T* image, int step, KSize imageSize, KRect roi, int maskCode);

}  // namespace Kernels
}  // namespace OrvalisSDK
