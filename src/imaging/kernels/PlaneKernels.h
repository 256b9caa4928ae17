#pragma once
// Kernels over single-channel planes: a canvas kept as one plane per channel runs every
// operation as one call per plane. The neighbourhood operations and the turns build on the
// interleaved kernels with one channel; the element loops work on n consecutive elements.
// T is std::uint8_t or float; steps are in bytes; src and dst of a plane operation must not
// overlap. Null pointers or an empty size make every kernel do nothing.

#include <cstddef>
#include <cstdint>

#include "imaging/kernels/KernelTypes.h"

namespace OrvalisSDK {
namespace Kernels {

// ---- neighbourhood operations (edges extended: outside pixels repeat the nearest edge) ----

// The window the plane filters use for a requested size: each side that is even is raised
// to the next odd number, so the window centres on its pixel (a side below 1 counts as 1).
inline KSize OddWindow(KSize requested)
{
    auto odd = [](int side) { return side < 1 ? 1 : (side % 2 == 0 ? side + 1 : side); };
    return KSize{odd(requested.width), odd(requested.height)};
}

// Mean over the OddWindow(window) centred on each pixel (bytes rounded to nearest); a 1 x 1
// window copies. False, with nothing written, when the scratch plane cannot be allocated.
template <typename T>
bool PlaneBoxFilter(const T* src, int srcStep, T* dst, int dstStep, KSize size, KSize window);

// Maximum (Dilate) or minimum (Erode) over the OddWindow(window) centred on each pixel.
template <typename T>
bool PlaneDilate(const T* src, int srcStep, T* dst, int dstStep, KSize size, KSize window);
template <typename T>
bool PlaneErode(const T* src, int srcStep, T* dst, int dstStep, KSize size, KSize window);

// ---- turns and reflections ----

// Rotation codes: quarter turns counter-clockwise (0 a plain copy, 1 counter-clockwise,
// 2 a half turn, 3 clockwise).
enum EPlaneRotation : int {
    kPlaneRotate0 = 0,
    kPlaneRotateCounterClockwise = 1,
    kPlaneRotate180 = 2,
    kPlaneRotateClockwise = 3,
};

// The size of a plane of size after the rotation (odd codes exchange width and height).
inline KSize RotatedSize(KSize size, int rotation)
{
    return (rotation & 1) ? KSize{size.height, size.width} : size;
}

// The whole src plane (size) turned into dst, whose size is RotatedSize(size, rotation).
// Codes outside 0..3 write nothing.
template <typename T>
void PlaneRotate(const T* src, int srcStep, KSize size, T* dst, int dstStep, int rotation);

// The src plane reflected into dst: left and right exchanged (horizontal), or top and bottom.
template <typename T>
void PlaneReflectHorizontal(const T* src, int srcStep, T* dst, int dstStep, KSize size);
template <typename T>
void PlaneReflectVertical(const T* src, int srcStep, T* dst, int dstStep, KSize size);

// ---- histograms ----

// Counts of each byte value of the plane.
void PlaneHistogram256(const std::uint8_t* src, int step, KSize size, std::uint32_t bins[256]);

// Evenly spaced levels over a 256-bin histogram and the counts between them. lower and upper
// are first clamped into 0..256 (the bins there are); then levels[0] = lower and, for
// k = 1 .. n - 1, levels[k] = k * step + lower in float, truncated, with step =
// (upper - lower) / (n - 1), and levels[n - 1] = upper. counts[k] (k < n - 1) is the sum of the
// bins from levels[k] to levels[k + 1] - 1 (0 when levels[k + 1] <= levels[k]), capped at
// INT32_MAX. n below 2 writes levels[0] only and answers false. levels holds n entries, counts
// n - 1.
bool EvenLevelCounts(const std::uint32_t bins[256], int n, int lower, int upper, std::int32_t* levels,
                     std::int32_t* counts);

// ---- element loops (n elements; a, b inputs, v a value, out the output, which may be a) ----

// Compare operator codes of the plane loops (the input on the left).
enum EPlaneCompare : int {
    kPlaneLess = 0,
    kPlaneLessEq = 1,
    kPlaneEqual = 2,
    kPlaneGreaterEq = 3,
    kPlaneGreater = 4,
    kPlaneNotEqual = 5,
};

template <typename T>
void FillElements(T v, T* out, std::size_t n);
// out[i] = 255 where a[i] op b[i] (or a[i] op v) holds, else 0; unknown operators give 0.
template <typename T>
void CompareElements(const T* a, const T* b, std::uint8_t* out, std::size_t n, int op);
template <typename T>
void CompareElementsWithValue(const T* a, T v, std::uint8_t* out, std::size_t n, int op);
// Bitwise AND.
void AndBytes(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::size_t n);
// Operators 0 and 1: max(a[i], v); 2: a[i]; 3 and 4: min(a[i], v); 5: v. Others copy a.
template <typename T>
void ThresholdElements(const T* a, T v, T* out, std::size_t n, int op);
// Float arithmetic.
void AddFloats(const float* a, const float* b, float* out, std::size_t n);
void AddFloatValue(const float* a, float v, float* out, std::size_t n);
void SubtractFloats(const float* a, const float* b, float* out, std::size_t n);
void SubtractFloatValue(const float* a, float v, float* out, std::size_t n);
void MultiplyFloats(const float* a, const float* b, float* out, std::size_t n);
void MultiplyFloatValue(const float* a, float v, float* out, std::size_t n);
// out[i] = a[i] * wa + b[i] * wb.
void WeightedSumFloats(const float* a, float wa, const float* b, float wb, float* out, std::size_t n);
// Byte arithmetic, saturated at 0.
void SubtractBytesSaturated(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::size_t n);
void SubtractByteValueSaturated(const std::uint8_t* a, std::uint8_t v, std::uint8_t* out, std::size_t n);
// out[i] = (b[i] * m[i] + a[i] * (255 - m[i])) / 255, integer division.
void BlendBytesByMask(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* m, std::uint8_t* out,
                      std::size_t n);
// out[i] = (a[i] + 32768) / 257, integer division: the signed 16-bit range onto 0..255.
void ConvertS16ToU8(const std::int16_t* a, std::uint8_t* out, std::size_t n);

}  // namespace Kernels
}  // namespace OrvalisSDK
