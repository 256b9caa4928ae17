#pragma once
// Vector row loops of float canvases (byte widening, grey, the even 2:1 shrink) that do the
// same float operations in the same order as the plain loops of PixelKernels and
// GeometryKernels, so the output bits are the same. Each getter returns null where the
// processor lacks the instructions (or for channel counts without a vector form): the caller
// then runs its plain loop. Internal to the kernels.

#include <cstdint>

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

// d[i] = lower + float(s[i]) * scale for n values.
using WidenScaleRowF32 = void (*)(const std::uint8_t* s, float* d, int n, float lower, float scale);
WidenScaleRowF32 WidenScaleRowF32Kernel();

// d[x] = (c[0] * s[x * N] + c[1] * s[x * N + 1]) + c[2] * s[x * N + 2] for width pixels.
using GreyRowF32 = void (*)(const float* s, float* d, int width, const float* c);
template <int N>
GreyRowF32 GreyRowF32Kernel();

// The float 2:1 shrink of two source rows (at the first pair's first element) into dstW pixels:
// with a = r[e], b = r[e + N] (e = 2 * x * N + c), h = (0 + 0.5 * a) + 0.5 * b, then `pads`
// times h += 0 * b (zero-weight taps, which turn an infinite b into NaN), and
// d = 0.5 * h(r0) + 0.5 * h(r1).
using HalveRowPairF32 = void (*)(const float* r0, const float* r1, float* d, int dstW);
template <int N>
HalveRowPairF32 HalveRowPairF32Kernel(int pads);

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
