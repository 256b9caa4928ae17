#pragma once
// The horizontal pass of a 2:1 shrink with four taps (cubic) in vector shuffles: the same float
// operations in the same order as the plain tap loop of Resize, so the results carry the same
// bits. Internal to the kernels (called by Resize).

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

// For dstW output pixels, from the four source pixels 2x .. 2x + 3 at s (N floats each) with the
// same four weights w for every output:
// out[x * N + c] = (((0 + w0 * p0) + w1 * p1) + w2 * p2) + w3 * p3. Reads no value past pixel
// 2 * dstW + 1.
using FourTapHalfRowF32 = void (*)(const float* s, const float* w, float* out, int dstW);

// The vector row loop for N = 1 or 4 channels, or null where the processor lacks its
// instructions (and for other channel counts): the caller then runs its plain loop.
template <int N>
FourTapHalfRowF32 FourTapHalfRowF32Kernel();

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
