#pragma once
// Per-value arithmetic, logic, comparison, blends and alpha composition.
// Conventions as in PixelKernels.h ("in place": dst is both an operand and the result).
// Byte results saturate to 0..255 unless a contract says otherwise; float results are plain
// IEEE arithmetic. Instantiations: see each group; N = 1, 2, 3, 4 throughout.

#include <cstdint>

#include "imaging/kernels/KernelTypes.h"

namespace OrvalisSDK {
namespace Kernels {

// ---- image with image (T = uint8_t and float) ----

// dst = (dst + src) * 2^-scaleFactor; bytes rounded half to even and saturated (scale 0: min(255, sum)).
template <typename T, int N>
void AddInPlace(const T* src, int srcStep, T* dst, int dstStep, KSize roi, int scaleFactor);

// dst = (dst - src) * 2^-scaleFactor; bytes rounded half to even and saturated (scale 0: max(0, diff)).
template <typename T, int N>
void SubInPlace(const T* src, int srcStep, T* dst, int dstStep, KSize roi, int scaleFactor);

// dst = dst * src (float only).
template <typename T, int N>
void MulInPlace(const T* src, int srcStep, T* dst, int dstStep, KSize roi);

// dst = (p + p / 256 + 1) / 256 with p = dst * src, integer division (bytes only).
template <int N>
void MulScaleInPlace(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi);

// dst = (dst + a) / 2; bytes by integer division.
template <typename T, int N>
void Mean2InPlace(const T* a, int aStep, T* dst, int dstStep, KSize roi);

// dst = (dst + a + b) / 3; bytes by integer division.
template <typename T, int N>
void Mean3InPlace(const T* a, int aStep, const T* b, int bStep, T* dst, int dstStep, KSize roi);

// dst = ~dst (bytes only: 255 - v).
template <int N>
void NotInPlace(std::uint8_t* dst, int step, KSize roi);

// dst = dst & src (bytes only).
template <int N>
void AndInPlace(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi);

// ---- image with constant (value holds N elements; T = uint8_t and float) ----

// dst = (dst + value[c]) * 2^-scaleFactor, as AddInPlace.
template <typename T, int N>
void AddConstInPlace(const T* value, T* dst, int step, KSize roi, int scaleFactor);

// dst = (dst - value[c]) * 2^-scaleFactor, as SubInPlace.
template <typename T, int N>
void SubConstInPlace(const T* value, T* dst, int step, KSize roi, int scaleFactor);

// dst = dst * value[c] (float only).
template <typename T, int N>
void MulConstInPlace(const T* value, T* dst, int step, KSize roi);

// dst = (p + p / 256 + 1) / 256 with p = dst * value[c] (bytes only).
template <int N>
void MulConstScaleInPlace(const std::uint8_t* value, std::uint8_t* dst, int step, KSize roi);

// dst = lut[dst] for every value (bytes only).
template <int N>
void ApplyLutInPlace(const std::uint8_t* lut256, std::uint8_t* dst, int step, KSize roi);

// Every value v becomes v * f (f the pixel's factor, factors[x] for pixel x of each row, one
// row of roi.width factors reused for every row when factorsStep is 0). Bytes: truncated toward
// zero and saturated to 0..255 (a NaN gives 0); floats: the plain product.
template <typename T, int N>
void ScaleByFactorsInPlace(const float* factors, int factorsStep, T* dst, int step, KSize roi);

// ---- comparison, thresholds, extremes, histogram ----

// dst (1 channel bytes) = 255 where src1 op src2 holds for every channel, else 0. Ops 0..4
// (ECompareOp); any other op writes nothing.
template <typename T, int N>
void CompareImages(const T* src1, int step1, const T* src2, int step2, std::uint8_t* dst, int dstStep,
                   KSize roi, int op);

// dst (1 channel bytes) = 255 where src op value[c] holds for every channel, else 0.
template <typename T, int N>
void CompareConst(const T* src, int srcStep, const T* value, std::uint8_t* dst, int dstStep, KSize roi,
                  int op);

// Threshold in place with threshold[c]: op 0 raises values below it to it, op 4 lowers values
// above it to it, other ops change nothing. For N = 4 the fourth channel is left untouched.
template <typename T, int N>
void ThresholdInPlace(const T* threshold, T* dst, int step, KSize roi, int op);

// Per-channel minimum and maximum over roi into minOut[N], maxOut[N]; an empty roi writes nothing.
template <typename T, int N>
void MinMax(const T* src, int step, KSize roi, T* minOut, T* maxOut);

// Histogram with evenly spaced levels (bytes only): for channel c, levels[c][k] =
// lower[c] + k * (upper[c] - lower[c]) / (nLevels[c] - 1) (integer division) for k < nLevels[c],
// and hist[c][k] counts values v with levels[c][k] <= v < levels[c][k + 1], k < nLevels[c] - 1.
// A channel with nLevels < 2 or upper <= lower is left unwritten.
template <int N>
void HistogramEven(const std::uint8_t* src, int step, KSize roi, std::int32_t* const* hist,
                   std::int32_t* const* levels, const int* nLevels, const int* lower, const int* upper);

// ---- blends (bytes; integer arithmetic, truncating division) ----

// d = (d * (255 - w) + s * w) / 255 for every value.
template <int N>
void BlendImage(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi,
                std::uint8_t w);
// The same only at pixels whose 1-channel mask byte is non-zero.
template <int N>
void BlendImageMasked(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi,
                      std::uint8_t w, const std::uint8_t* mask, int maskStep);
// d = (k * w + d * (255 - w)) / 255 with colour[c] = k.
template <int N>
void BlendColour(const std::uint8_t* colour, std::uint8_t* dst, int dstStep, KSize roi, std::uint8_t w);
// The same only where the mask byte is non-zero.
template <int N>
void BlendColourMasked(const std::uint8_t* colour, std::uint8_t* dst, int dstStep, KSize roi, std::uint8_t w,
                       const std::uint8_t* mask, int maskStep);
// Per-pixel weights: w = the 1-channel weight byte of the pixel. For float T the same formula
// in float: d = (w * s + (255 - w) * d) / 255.
template <typename T, int N>
void BlendImageWeighted(const T* src, int srcStep, T* dst, int dstStep, KSize roi,
                        const std::uint8_t* weights, int weightStep);
template <typename T, int N>
void BlendColourWeighted(const T* colour, T* dst, int dstStep, KSize roi, const std::uint8_t* weights,
                         int weightStep);

// Float blends with a float weight t: d = t * s + (1 - t) * d; the masked form only where the
// mask byte is non-zero (float only).
template <typename T, int N>
void LerpImage(const T* src, int srcStep, T* dst, int dstStep, KSize roi, float t);
template <typename T, int N>
void LerpImageMasked(const T* src, int srcStep, T* dst, int dstStep, KSize roi, float t,
                     const std::uint8_t* mask, int maskStep);

// Alpha composition of two images with constant alphas a1, a2 (bytes, 255 = opaque) into dst.
// With A = src1, B = src2, a = a1/255, b = a2/255 per value:
// 0 over: aA + (1-a)bB; 1 in: aA*b; 2 out: aA*(1-b); 3 atop: aA*b + (1-a)bB;
// 4 xor: aA*(1-b) + (1-a)bB; 5 plus: min(255, aA + bB). The weights are taken to 15 bits, so a
// result is the real value rounded to nearest or, next to a half, its other neighbour; a weight
// of exactly 0 or 1 is exact (a1 = 255, a2 = 0 over gives A). Other types: nothing.
// dst may be src1 or src2.
template <int N>
void AlphaCompConst(const std::uint8_t* src1, int step1, std::uint8_t a1, const std::uint8_t* src2, int step2,
                    std::uint8_t a2, std::uint8_t* dst, int dstStep, KSize roi, int type);

}  // namespace Kernels
}  // namespace OrvalisSDK
