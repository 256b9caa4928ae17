#pragma once
// Kernels that set, copy, move channels, convert element types and replicate borders.
// T is the element type (std::uint8_t or float), N the interleaved channel count (1 to 4).
// Pointers address the region's first element (a channel pointer addresses that channel of
// the region's first pixel); steps are in bytes; roi is in pixels. Null pointers or an empty
// roi make every kernel do nothing. Instantiated for T = uint8_t and float, N = 1, 2, 3, 4.

#include <cstdint>

#include "imaging/kernels/KernelTypes.h"

namespace OrvalisSDK {
namespace Kernels {

// Every pixel of roi becomes value[0..N-1].
template <typename T, int N>
void SetColour(const T* value, T* dst, int dstStep, KSize roi);

// Pixels whose 1-channel byte mask is non-zero become value[0..N-1].
template <typename T, int N>
void SetColourMasked(const T* value, T* dst, int dstStep, KSize roi, const std::uint8_t* mask, int maskStep);

// One channel of every pixel becomes value (dstAtChannel addresses that channel).
template <typename T, int N>
void SetChannel(T value, T* dstAtChannel, int dstStep, KSize roi);

// Copies roi pixels.
template <typename T, int N>
void Copy(const T* src, int srcStep, T* dst, int dstStep, KSize roi);

// Copies the pixels whose 1-channel byte mask is non-zero; the others keep their values.
template <typename T, int N>
void CopyMasked(const T* src, int srcStep, T* dst, int dstStep, KSize roi, const std::uint8_t* mask,
                int maskStep);

// Copies a 1-channel plane into one channel of an N-channel image.
template <typename T, int N>
void CopyPlaneToChannel(const T* src, int srcStep, T* dstAtChannel, int dstStep, KSize roi);

// Copies one channel of an N-channel image out into a 1-channel plane.
template <typename T, int N>
void CopyChannelToPlane(const T* srcAtChannel, int srcStep, T* dst, int dstStep, KSize roi);

// Copies one channel of an NS-channel image into one channel of an ND-channel image.
// Instantiated for NS, ND in {1, 2, 3, 4}.
template <typename T, int NS, int ND>
void CopyChannelToChannel(const T* srcAtChannel, int srcStep, T* dstAtChannel, int dstStep, KSize roi);

// Interleaves N 1-channel planes (planes[c], planeSteps[c]) into an N-channel image.
template <typename T, int N>
void InterleavePlanes(const T* const* planes, const int* planeSteps, T* dst, int dstStep, KSize roi);

// Copies the whole src image (srcSize) into dst at (left, top) and fills the rest of dst
// (dstSize) by replicating the nearest edge pixel of src. Needs dstSize >= srcSize + (left, top)
// and a non-empty src; otherwise writes nothing. Note the argument order: top before left.
template <typename T, int N>
void CopyReplicateBorder(const T* src, int srcStep, KSize srcSize, T* dst, int dstStep, KSize dstSize,
                         int top, int left);

// float -> byte: v <= lower gives 0, v >= upper gives 255, else (v - lower) * 255 / (upper - lower)
// rounded to nearest, halves to even. NaN gives 0. upper <= lower writes nothing.
template <int N>
void ScaleF32ToU8(const float* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi, float lower,
                  float upper);

// byte -> float: v becomes lower + v * (upper - lower) / 255.
template <int N>
void ScaleU8ToF32(const std::uint8_t* src, int srcStep, float* dst, int dstStep, KSize roi, float lower,
                  float upper);

// 16-bit -> byte over the full ranges: v becomes round(v * 255 / 65535).
template <int N>
void ScaleU16ToU8(const std::uint16_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi);

// Grey value c0*red + c1*green + c2*blue of every pixel (channels 0, 1, 2; a fourth is ignored)
// into a 1-channel image; bytes are rounded to nearest and saturated. N = 3 or 4 only.
template <typename T, int N>
void ColourToGrey(const T* src, int srcStep, T* dst, int dstStep, KSize roi, const float* coefficients);

// Grey value (wr * red + wg * green + wb * blue) / 1000 of every pixel (channels 0, 1, 2),
// truncated toward zero and saturated to 0..255, into a 1-channel image. Every |weight| must be
// at most 1000. N = 3 or 4 only.
template <int N>
void ColourToGreyThousandths(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi,
                             int wr, int wg, int wb);

// ColourToGrey with the fixed coefficients 0.299, 0.587, 0.114. N = 3 or 4 only.
template <typename T, int N>
void ColourToGreyFixed(const T* src, int srcStep, T* dst, int dstStep, KSize roi);

}  // namespace Kernels
}  // namespace OrvalisSDK
