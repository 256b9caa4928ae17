#pragma once
// Float correlation with a K x K kernel whose rows mirror about its middle row (row j equals row
// K - 1 - j, as in the fixed Gaussians), read from the image's own rows (no bordered copy) in
// vector loops: every source row gets the sums of each distinct kernel row along it once, kept
// in a small ring of rows, and every output row adds its K row sums. Internal to the kernels
// (called by the filter kernels).
//
// Every output value is made of the same products and additions in the same order as the
// one-pass correlation: a kernel row's sum is 0 + w[0] * s[0] + w[1] * s[N] + ... left to right,
// and the output is 0 + the row sums from the top row down, where 0 + the first row sum is that
// sum to the bit (it starts as 0 + a product, so it is never -0, and 0 + NaN is that NaN).
// Products and sums are rounded one by one (no fused multiply-add).

#include "imaging/kernels/BorderBands.h"
#include "imaging/kernels/KernelTypes.h"

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

// Whether MirroredRowsF32 runs on this processor and vector rows are allowed.
bool MirroredRowsF32Available();

// Output rows [y0, y1) of a region `width` pixels wide: pixel (x, y) = the correlation of the
// k x k kernel (k = 3 or 5) anchored at its centre with the source pixels read through src.
// rowWeights holds the kernel's first (k + 1) / 2 rows, k weights each. dst addresses row y0's
// first pixel and may alias the source rows (every source row is read before the output row of
// its index is written). Returns false, writing nothing, for other sizes or where the processor
// lacks AVX2 (it does not ask whether vector rows are allowed: callers ask
// MirroredRowsF32Available() once, before the first band).
template <int N>
bool MirroredRowsF32(const KRowSource<float>& src, int y0, int y1, float* dst, int dstStep, int width, int k,
                     const float* rowWeights);

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
