#pragma once
// Erosion and dilation over a full rectangular window, read from the image's own rows (no
// bordered copy) in vector loops: every source row is folded along the row once into a small
// ring of rows kept in cache, and the output rows fold the ring's rows down the window, two
// output rows per pass where they share rows. Internal to the kernels (called by the filter
// kernels).
//
// The result equals the cell-by-cell fold in row-major order to the bit, floats included: the
// fold along a row keeps the first of equal values met (so of -0 and +0 the one a row-major
// walk meets first), and the fold down the window keeps the first row's value of equal ones,
// which together is the row-major walk's first. A NaN first in the window is kept and later
// ones are passed over, as in the walk: rows holding a NaN are also folded with their NaNs
// passed over (scalar, rare), and the window's first row contributes its first cell where that
// is a NaN.

#include <cstdint>

#include "imaging/kernels/BorderBands.h"
#include "imaging/kernels/KernelTypes.h"

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

// Whether MorphRectRows runs on this processor and vector rows are allowed.
bool MorphRectRowsAvailable();

// Output rows [y0, y1) of a region `width` pixels wide: pixel (x, y) = the minimum (kMin) or
// maximum, channel by channel, of the source pixels (x - anchor.x + i, y - anchor.y + j),
// 0 <= i < k.width, 0 <= j < k.height, read through src. dst addresses row y0's first pixel and
// may alias the source rows (every source row is read before the output row of its index is
// written). T is float or std::uint8_t. Returns false, writing nothing, where the processor
// lacks AVX2 (it does not ask whether vector rows are allowed: callers ask
// MorphRectRowsAvailable() once, before the first band).
template <typename T, int N, bool kMin>
bool MorphRectRows(const KRowSource<T>& src, int y0, int y1, T* dst, int dstStep, int width, KSize k,
                   KPoint anchor);

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
