#include "imaging/kernels/GeometryKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <type_traits>
#include <vector>

#include "imaging/kernels/KernelMath.h"
#include "imaging/kernels/RowBands.h"
#include "imaging/kernels/vector/DecimateU8.h"
#include "imaging/kernels/vector/FloatRowsAvx2.h"
#include "imaging/kernels/vector/FourTapHalfF32.h"
#include "imaging/kernels/vector/HalveU8.h"
#include "imaging/kernels/vector/MirrorU8.h"
#include "imaging/kernels/vector/ResizeTwoTapU8.h"
#include "imaging/kernels/vector/SimdSupport.h"

namespace OrvalisSDK {
namespace Kernels {

namespace {

// The element type that moves one pixel of kBytes bytes at a time where the pixel has a machine
// word's size; other sizes move as kElems elements (bytes, or 32-bit words for 12 bytes).
template <std::size_t kBytes>
struct PixelWord {
    using Type = std::conditional_t<kBytes % 4 == 0, std::uint32_t, std::uint8_t>;
    static constexpr int kElems = static_cast<int>(kBytes / sizeof(Type));
};
template <>
struct PixelWord<2> {
    using Type = std::uint16_t;
    static constexpr int kElems = 1;
};
template <>
struct PixelWord<8> {
    using Type = std::uint64_t;
    static constexpr int kElems = 1;
};

// d = the count elements of s in reverse order (a vector permute per block).
template <typename U>
QUEN_KERNEL_CLONES void ReverseElements(const U* __restrict s, U* __restrict d, int count)
{
    for (int i = 0; i < count; ++i)
        d[i] = s[count - 1 - i];
}

// d = s with the K elements of every group of K in reverse order (width groups).
template <typename U, int K>
QUEN_KERNEL_CLONES void ReverseWithinGroups(const U* __restrict s, U* __restrict d, int width)
{
    for (int x = 0; x < width; ++x)
        for (int k = 0; k < K; ++k)
            d[x * K + k] = s[x * K + K - 1 - k];
}

// Reverses the pixels of rows as elements of type U, kElems to a pixel: one permute pass where a
// pixel is one element; otherwise all elements reversed, then each pixel's elements put back
// in order (two passes that vectorise, where a loop reading whole pixels backwards does not).
template <typename U, int kElems>
struct ElementReverser {
    // d = the pixels of s in reverse order; s, d and scratch (a row) must not overlap.
    static void Into(const U* s, U* d, U* scratch, int width)
    {
        if constexpr (kElems == 1) {
            ReverseElements(s, d, width);
        } else {
            ReverseElements(s, scratch, width * kElems);
            ReverseWithinGroups<U, kElems>(scratch, d, width);
        }
    }

    // The pixels of row in reverse order, through scratch (a row).
    static void InPlace(U* row, U* scratch, int width)
    {
        ReverseElements(row, scratch, width * kElems);
        if constexpr (kElems == 1)
            std::memcpy(row, scratch, static_cast<std::size_t>(width) * sizeof(U));
        else
            ReverseWithinGroups<U, kElems>(scratch, row, width);
    }
};

// Float pixels of 3 and 4 channels: pixel by pixel (wide enough that the two passes do not pay).
template <typename T, int N>
struct PixelReverser {
    static void Into(const T* s, T* d, T*, int width)
    {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < N; ++c)
                d[x * N + c] = s[(width - 1 - x) * N + c];
    }

    static void InPlace(T* row, T*, int width)
    {
        for (int x = 0, r = width - 1; x < r; ++x, --r)
            for (int c = 0; c < N; ++c) {
                const T t = row[x * N + c];
                row[x * N + c] = row[r * N + c];
                row[r * N + c] = t;
            }
    }
};

// Row reversal of N-channel pixels of T: pixels of 12 bytes and more one by one; smaller ones as
// machine words of a pixel's size where every row pointer is aligned for them, else element by
// element.
template <typename T, int N>
struct RowReverser {
    using U = typename PixelWord<sizeof(T) * N>::Type;
    static constexpr int K = PixelWord<sizeof(T) * N>::kElems;
    static constexpr bool kWide = sizeof(T) * N >= 12;
    using Words = ElementReverser<U, K>;
    using Elements = ElementReverser<T, N>;

    static bool Aligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % alignof(U) == 0; }

    static void Into(const T* s, T* d, T* scratch, int width)
    {
        if constexpr (kWide)
            PixelReverser<T, N>::Into(s, d, scratch, width);
        else if (Aligned(s) && Aligned(d) && Aligned(scratch))
            Words::Into(reinterpret_cast<const U*>(s), reinterpret_cast<U*>(d), reinterpret_cast<U*>(scratch),
                        width);
        else
            Elements::Into(s, d, scratch, width);
    }

    static void InPlace(T* row, T* scratch, int width)
    {
        if constexpr (kWide)
            PixelReverser<T, N>::InPlace(row, scratch, width);
        else if (Aligned(row) && Aligned(scratch))
            Words::InPlace(reinterpret_cast<U*>(row), reinterpret_cast<U*>(scratch), width);
        else
            Elements::InPlace(row, scratch, width);
    }
};

inline int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Catmull-Rom weights of the four taps around a sample at fraction t past tap 1.
inline void CubicWeights(double t, double* w)
{
    w[0] = ((-0.5 * t + 1.0) * t - 0.5) * t;
    w[1] = (1.5 * t - 2.5) * t * t + 1.0;
    w[2] = ((-1.5 * t + 2.0) * t + 0.5) * t;
    w[3] = (0.5 * t - 0.5) * t * t;
}

// Resampling taps of one axis: for output position d, `taps` source indices (already multiplied
// by the element stride) and weights.
struct AxisTaps {
    int taps = 0;
    std::vector<int> index;
    std::vector<float> weight;
    int minIndex = 0;  // smallest and largest source index used (not multiplied)
    int maxIndex = 0;
};

AxisTaps MakeTaps(int dstLen, int origin, int rectLen, int imageLen, double factor, int interpolation,
                  int stride)
{
    AxisTaps a;
    if (interpolation == kInterSuper && factor >= 1.0)
        interpolation = kInterCubic;
    switch (interpolation) {
    case kInterNearest: a.taps = 1; break;
    case kInterLinear: a.taps = 2; break;
    case kInterCubic: a.taps = 4; break;
    default:  // supersampling while shrinking: every source pixel the output pixel covers
        a.taps = static_cast<int>(std::ceil(1.0 / factor)) + 2;
        break;
    }
    a.index.resize(static_cast<std::size_t>(dstLen) * a.taps);
    a.weight.resize(static_cast<std::size_t>(dstLen) * a.taps);
    a.minIndex = imageLen;
    a.maxIndex = -1;
    for (int d = 0; d < dstLen; ++d) {
        int* idx = &a.index[static_cast<std::size_t>(d) * a.taps];
        float* w = &a.weight[static_cast<std::size_t>(d) * a.taps];
        if (interpolation == kInterNearest) {
            const int i = Clamp(static_cast<int>(std::floor((d + 0.5) / factor)), 0, rectLen - 1);
            idx[0] = origin + i;
            w[0] = 1.0f;
        } else if (interpolation == kInterLinear || interpolation == kInterCubic) {
            const double p = (d + 0.5) / factor - 0.5;
            const double f = std::floor(p);
            const double t = p - f;
            const int i0 = static_cast<int>(f);
            if (interpolation == kInterLinear) {
                idx[0] = Clamp(origin + i0, 0, imageLen - 1);
                idx[1] = Clamp(origin + i0 + 1, 0, imageLen - 1);
                w[0] = static_cast<float>(1.0 - t);
                w[1] = static_cast<float>(t);
            } else {
                double cw[4];
                CubicWeights(t, cw);
                for (int k = 0; k < 4; ++k) {
                    idx[k] = Clamp(origin + i0 - 1 + k, 0, imageLen - 1);
                    w[k] = static_cast<float>(cw[k]);
                }
            }
        } else {
            const double lo = d / factor, hi = (d + 1) / factor;
            const int first = static_cast<int>(std::floor(lo));
            int k = 0;
            for (int i = first; i < hi && k < a.taps; ++i, ++k) {
                const double cover = std::min(hi, i + 1.0) - std::max(lo, static_cast<double>(i));
                idx[k] = Clamp(origin + i, 0, imageLen - 1);
                w[k] = static_cast<float>(cover * factor);
            }
            // Padding taps repeat the last index with no weight (the span covers at least one pixel).
            for (; k < a.taps; ++k) {
                idx[k] = k > 0 ? idx[k - 1] : Clamp(origin + first, 0, imageLen - 1);
                w[k] = 0.0f;
            }
        }
        for (int k = 0; k < a.taps; ++k) {
            a.minIndex = std::min(a.minIndex, idx[k]);
            a.maxIndex = std::max(a.maxIndex, idx[k]);
        }
    }
    for (int& i : a.index)
        i *= stride;
    return a;
}

// One output row of horizontal taps from one source row (indices count elements). Not cloned for
// AVX2: its indexed loads would become gather instructions, which are slow on many processors.
template <typename T, int N, int kTaps>
void HorizontalRow(const T* __restrict s, const int* __restrict idx, const float* __restrict w,
                   int runtimeTaps, float* __restrict out, int dstW)
{
    const int taps = kTaps > 0 ? kTaps : runtimeTaps;
    for (int x = 0; x < dstW; ++x) {
        float acc[N] = {};
        for (int t = 0; t < taps; ++t) {
            const T* p = s + idx[x * taps + t];
            const float wt = w[x * taps + t];
            for (int c = 0; c < N; ++c)
                acc[c] += wt * static_cast<float>(p[c]);
        }
        for (int c = 0; c < N; ++c)
            out[x * N + c] = acc[c];
    }
}

#if defined(__SSE2__)
// HorizontalRow for float rows of 3 and 4 channels with the channels of a pixel in the lanes of
// one vector: each lane makes the same products and sums in the same order as the plain loop
// (0 + w0 * p0, then + w1 * p1, ...), so the bits are the same. A pixel of 3 channels moves as 4
// floats: the fourth lane reads the next element and writes over the next pixel's first element,
// which that pixel then writes; pixels whose taps reach the last 4 elements of the row (rowElems
// elements) take the plain loop, and out must hold one float past its last pixel.
template <int N, int kTaps>
void HorizontalRowLanes(const float* __restrict s, const int* __restrict idx, const float* __restrict w,
                        float* __restrict out, int dstW, int rowElems)
{
    static_assert(N == 3 || N == 4, "pixels of 3 or 4 floats");
    int x = 0;
    for (; x < dstW; ++x) {
        const int* ix = idx + x * kTaps;
        bool inside = true;
        for (int t = 0; t < kTaps; ++t)
            inside = inside && ix[t] + 4 <= rowElems;
        if (!inside)
            break;
        const float* wx = w + x * kTaps;
        __m128 acc = _mm_setzero_ps();
        for (int t = 0; t < kTaps; ++t)
            acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(wx[t]), _mm_loadu_ps(s + ix[t])));
        _mm_storeu_ps(out + x * N, acc);
    }
    if (x < dstW)
        HorizontalRow<float, N, kTaps>(s, idx + x * kTaps, w + x * kTaps, kTaps, out + x * N, dstW - x);
}
#endif

// d = s as floats (n values).
QUEN_KERNEL_CLONES void WidenRow(const std::uint8_t* __restrict s, float* __restrict d, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = static_cast<float>(s[i]);
}

// out = sum over t of w[t] * rows[t], converted to the element type.
template <typename T>
QUEN_KERNEL_CLONES void VerticalRow(const float* const* rows, const float* w, int taps, float* __restrict tmp,
                                    T* __restrict d, int n)
{
    if (taps == 2 && w[1] != 0.0f) {
        // Two taps in one pass: the same two products and one sum, without the float row.
        const float* __restrict r0 = rows[0];
        const float* __restrict r1 = rows[1];
        const float w0 = w[0], w1 = w[1];
        for (int e = 0; e < n; ++e)
            d[e] = Detail::FromAccum<T>(w0 * r0[e] + w1 * r1[e]);
        return;
    }
    {
        const float* __restrict r0 = rows[0];
        const float w0 = w[0];
        for (int e = 0; e < n; ++e)
            tmp[e] = w0 * r0[e];
    }
    for (int t = 1; t < taps; ++t) {
        const float wt = w[t];
        if (wt == 0.0f)
            continue;
        const float* __restrict rt = rows[t];
        for (int e = 0; e < n; ++e)
            tmp[e] += wt * rt[e];
    }
    for (int e = 0; e < n; ++e)
        d[e] = Detail::FromAccum<T>(tmp[e]);
}

// The horizontal taps of xt over one source row s (floats: the image's row, or a widened byte
// row) into out (dstW pixels, room for one float more).
template <typename T, int N>
void FilterRowHorizontally(const float* s, const AxisTaps& xt, float* out, int dstW)
{
    const int* idx = xt.index.data();
    const float* w = xt.weight.data();
#if defined(__SSE2__)
    if constexpr (std::is_same_v<T, float> && (N == 3 || N == 4)) {
        const int rowElems = (xt.maxIndex + 1) * N;  // elements known to be in the row
        if (xt.taps == 2 && Detail::UseSse2Rows())
            return HorizontalRowLanes<N, 2>(s, idx, w, out, dstW, rowElems);
        if (xt.taps == 4 && Detail::UseSse2Rows())
            return HorizontalRowLanes<N, 4>(s, idx, w, out, dstW, rowElems);
    }
#endif
    switch (xt.taps) {
    case 2: HorizontalRow<float, N, 2>(s, idx, w, 2, out, dstW); break;
    case 4: HorizontalRow<float, N, 4>(s, idx, w, 4, out, dstW); break;
    default: HorizontalRow<float, N, 0>(s, idx, w, xt.taps, out, dstW); break;
    }
}

template <typename T, int N>
void ResizeNearest(const T* src, int srcStep, const AxisTaps& xt, const AxisTaps& yt, T* dst, int dstStep,
                   KSize dstRoi, int yFirst, int yEnd)
{
    const int* idx = xt.index.data();
    // Every second source pixel (the 2:1 shrink) takes the vector loop where there is one.
    Detail::EverySecondPixelU8 everySecond = nullptr;
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        everySecond = Detail::EverySecondPixelU8Kernel<N>();
        for (int x = 1; everySecond && x < dstRoi.width; ++x)
            if (idx[x] != idx[0] + 2 * N * x)
                everySecond = nullptr;
    }
    for (int y = yFirst; y < yEnd; ++y) {
        T* __restrict d = RowAt(dst, dstStep, y);
        const int sy = yt.index[static_cast<std::size_t>(y)];
        if (y > yFirst && sy == yt.index[static_cast<std::size_t>(y - 1)]) {
            std::memcpy(d, RowAt(dst, dstStep, y - 1),
                        static_cast<std::size_t>(dstRoi.width) * N * sizeof(T));
            continue;
        }
        const T* __restrict s = RowAt(src, srcStep, sy);
        if constexpr (std::is_same_v<T, std::uint8_t>) {
            if (everySecond) {
                everySecond(s + idx[0], d, dstRoi.width);
                continue;
            }
        }
        // Whole pixels move as one block (one machine word for pixels of 4 bytes), the index read
        // once per pixel.
        for (int x = 0; x < dstRoi.width; ++x)
            std::memcpy(d + static_cast<std::ptrdiff_t>(x) * N, s + idx[x], N * sizeof(T));
    }
}

// The outputs [*first, *last) of a four-tap axis (indices times N) whose taps are the four
// consecutive pixels from 2 * x + base on, all with the weights of the middle output: the run
// a 2:1 shrink's interior takes. False when there is no such run.
template <int N>
bool FindFourTapHalfRun(const AxisTaps& a, int dstLen, int* first, int* last)
{
    if (a.taps != 4 || dstLen < 1)
        return false;
    const int mid = dstLen / 2;
    const int* im = &a.index[static_cast<std::size_t>(mid) * 4];
    const float* wm = &a.weight[static_cast<std::size_t>(mid) * 4];
    const int base = im[0] - 2 * N * mid;
    const auto regular = [&](int x) {
        const int* i = &a.index[static_cast<std::size_t>(x) * 4];
        const float* w = &a.weight[static_cast<std::size_t>(x) * 4];
        for (int t = 0; t < 4; ++t)
            if (i[t] != base + (2 * x + t) * N || std::memcmp(&w[t], &wm[t], sizeof(float)) != 0)
                return false;
        return true;
    };
    if (!regular(mid))
        return false;
    int lo = mid, hi = mid + 1;
    while (lo > 0 && regular(lo - 1))
        --lo;
    while (hi < dstLen && regular(hi))
        ++hi;
    *first = lo;
    *last = hi;
    return true;
}

// HorizontalRow for four taps, the run [first, last) of a 2:1 shrink by the vector loop.
template <int N>
void HorizontalFourTapRow(const float* s, const AxisTaps& xt, Detail::FourTapHalfRowF32 half, int first,
                          int last, float* row, int dstW)
{
    const int* idx = xt.index.data();
    const float* w = xt.weight.data();
    if (!half) {
        HorizontalRow<float, N, 4>(s, idx, w, 4, row, dstW);
        return;
    }
    HorizontalRow<float, N, 4>(s, idx, w, 4, row, first);
    half(s + idx[first * 4], w + first * 4, row + first * N, last - first);
    HorizontalRow<float, N, 4>(s, idx + last * 4, w + last * 4, 4, row + last * N, dstW - last);
}

template <typename T, int N>
void ResizeSeparable(const T* src, int srcStep, const AxisTaps& xt, const AxisTaps& yt, T* dst, int dstStep,
                     KSize dstRoi, int yFirst, int yEnd)
{
    // Horizontal first, one cached row per source row: every source row is filtered once even
    // when several output rows use it; the vertical pass then runs on contiguous float rows.
    const int n = dstRoi.width * N;
    const int slots = yt.taps;
    // One float more than the rows: the last pixel of 3 floats is stored as 4.
    std::vector<float> cache(static_cast<std::size_t>(slots) * n + 1);
    const int widenCount = std::is_same_v<T, float> ? 0 : (xt.maxIndex + 1) * N;
    std::vector<float> widened(static_cast<std::size_t>(widenCount));
    std::vector<int> tag(static_cast<std::size_t>(slots), -1);
    std::vector<float> outRow(static_cast<std::size_t>(n));
    std::vector<const float*> rows(static_cast<std::size_t>(yt.taps));
    int halfFirst = 0, halfLast = 0;
    const Detail::FourTapHalfRowF32 half = FindFourTapHalfRun<N>(xt, dstRoi.width, &halfFirst, &halfLast)
                                               ? Detail::FourTapHalfRowF32Kernel<N>()
                                               : nullptr;
    for (int y = yFirst; y < yEnd; ++y) {
        const int* ry = &yt.index[static_cast<std::size_t>(y) * yt.taps];
        const float* wy = &yt.weight[static_cast<std::size_t>(y) * yt.taps];
        for (int t = 0; t < yt.taps; ++t) {
            const int r = ry[t];
            const int slot = r % slots;
            float* row = &cache[static_cast<std::size_t>(slot) * n];
            if (tag[static_cast<std::size_t>(slot)] != r) {
                // Bytes are widened to floats once per source row (the values the taps would
                // convert one by one), so that the tap loop only loads and multiplies.
                const float* s = nullptr;
                if constexpr (std::is_same_v<T, float>) {
                    s = RowAt(src, srcStep, r);
                } else {
                    WidenRow(RowAt(src, srcStep, r), widened.data(), widenCount);
                    s = widened.data();
                }
                if (xt.taps == 4 && half)
                    HorizontalFourTapRow<N>(s, xt, half, halfFirst, halfLast, row, dstRoi.width);
                else
                    FilterRowHorizontally<T, N>(s, xt, row, dstRoi.width);
                tag[static_cast<std::size_t>(slot)] = r;
            }
            rows[static_cast<std::size_t>(t)] = row;
        }
        VerticalRow(rows.data(), wy, yt.taps, outRow.data(), RowAt(dst, dstStep, y), n);
    }
}

// Whether every output position of an axis takes the two source positions base + 2d and
// base + 2d + 1 (indices times stride) with weights 1/2 each, and any further taps weigh nothing
// and repeat the second position (the padding of supersampling): an even 2:1 shrink, linear or
// by supersampling. *base receives the first index.
bool IsPairHalving(const AxisTaps& a, int stride, int* base)
{
    if (a.taps < 2 || a.index.empty())
        return false;
    const int first = a.index[0];
    const std::size_t len = a.index.size() / static_cast<std::size_t>(a.taps);
    for (std::size_t d = 0; d < len; ++d) {
        const std::size_t i = d * static_cast<std::size_t>(a.taps);
        if (a.index[i] != first + 2 * static_cast<int>(d) * stride || a.index[i + 1] != a.index[i] + stride ||
            a.weight[i] != 0.5f || a.weight[i + 1] != 0.5f)
            return false;
        for (std::size_t k = 2; k < static_cast<std::size_t>(a.taps); ++k)
            if (a.weight[i + k] != 0.0f || a.index[i + k] != a.index[i + 1])
                return false;
    }
    *base = first;
    return true;
}

// One output row of an even 2:1 shrink from source rows r0 and r1 (at the first pair's first
// element), with kPads zero-weight horizontal taps on the second pixel of a pair. The arithmetic
// is that of the separable path: for bytes its float sums are exact quarters, so the result is
// the integer mean of four rounded half up; for floats the same operations run in the same
// order (the zero taps included: they turn an infinite pixel into NaN, as they did).
template <typename T, int N, int kPads>
QUEN_KERNEL_CLONES void HalveRow(const T* __restrict r0, const T* __restrict r1, T* __restrict d, int dstW)
{
    for (int x = 0; x < dstW; ++x)
        for (int c = 0; c < N; ++c) {
            const int e = 2 * x * N + c;
            if constexpr (std::is_same_v<T, std::uint8_t>) {
                const unsigned sum =
                    unsigned(r0[e]) + unsigned(r0[e + N]) + unsigned(r1[e]) + unsigned(r1[e + N]);
                d[x * N + c] = static_cast<std::uint8_t>((sum + 2u) >> 2);
            } else {
                d[x * N + c] = Detail::HalveFloatElement<kPads>(r0, r1, e, N);
            }
        }
}

// v = r0 + r1 element by element (n values): the vertical half of a byte 2:1 shrink.
QUEN_KERNEL_CLONES void SumRowPair(const std::uint8_t* __restrict r0, const std::uint8_t* __restrict r1,
                                   std::uint16_t* __restrict v, int n)
{
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<std::uint16_t>(r0[i] + r1[i]);
}

// The horizontal half of a byte 2:1 shrink from column sums v: the same rounded mean of four as
// HalveRow. Split so, pixels of three bytes vectorise (HalveRow's four strided byte loads of one
// element do not).
template <int N>
QUEN_KERNEL_CLONES void HalveColumnSums(const std::uint16_t* __restrict v, std::uint8_t* __restrict d,
                                        int dstW)
{
    for (int x = 0; x < dstW; ++x)
        for (int c = 0; c < N; ++c) {
            const int e = 2 * x * N + c;
            d[x * N + c] = static_cast<std::uint8_t>((unsigned(v[e]) + unsigned(v[e + N]) + 2u) >> 2);
        }
}

template <typename T, int N>
void ResizeHalving(const T* src, int srcStep, int xBase, const AxisTaps& xt, const AxisTaps& yt, T* dst,
                   int dstStep, KSize dstRoi, int yFirst, int yEnd)
{
    // Bytes need no zero taps (adding an exact 0 changes nothing).
    const int pads = std::is_same_v<T, std::uint8_t> ? 0 : xt.taps - 2;
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        if (const Detail::HalveRowPairU8 row = Detail::HalveRowPairU8Kernel<N>()) {
            for (int y = yFirst; y < yEnd; ++y) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(yt.taps);
                row(RowAt(src, srcStep, yt.index[i]) + xBase, RowAt(src, srcStep, yt.index[i + 1]) + xBase,
                    RowAt(dst, dstStep, y), dstRoi.width);
            }
            return;
        }
    }
    if constexpr (std::is_same_v<T, float>) {
        if (const Detail::HalveRowPairF32 row = Detail::HalveRowPairF32Kernel<N>(pads)) {
            for (int y = yFirst; y < yEnd; ++y) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(yt.taps);
                row(RowAt(src, srcStep, yt.index[i]) + xBase, RowAt(src, srcStep, yt.index[i + 1]) + xBase,
                    RowAt(dst, dstStep, y), dstRoi.width);
            }
            return;
        }
    }
    if constexpr (std::is_same_v<T, std::uint8_t> && N == 3) {
        const int n = 2 * dstRoi.width * N;
        std::vector<std::uint16_t> sums(static_cast<std::size_t>(n));
        for (int y = yFirst; y < yEnd; ++y) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(yt.taps);
            SumRowPair(RowAt(src, srcStep, yt.index[i]) + xBase, RowAt(src, srcStep, yt.index[i + 1]) + xBase,
                       sums.data(), n);
            HalveColumnSums<N>(sums.data(), RowAt(dst, dstStep, y), dstRoi.width);
        }
        return;
    }
    for (int y = yFirst; y < yEnd; ++y) {
        const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(yt.taps);
        const T* r0 = RowAt(src, srcStep, yt.index[i]) + xBase;
        const T* r1 = RowAt(src, srcStep, yt.index[i + 1]) + xBase;
        T* d = RowAt(dst, dstStep, y);
        switch (pads) {
        case 0: HalveRow<T, N, 0>(r0, r1, d, dstRoi.width); break;
        case 1: HalveRow<T, N, 1>(r0, r1, d, dstRoi.width); break;
        default: HalveRow<T, N, 2>(r0, r1, d, dstRoi.width); break;
        }
    }
}

// Two taps on both axes of a byte image: the vector form of ResizeSeparable's arithmetic, where
// the processor has it. False when it did nothing.
template <typename T, int N>
bool ResizeTwoTapBytes(const T* src, int srcStep, const AxisTaps& xt, const AxisTaps& yt, T* dst, int dstStep,
                       KSize dstRoi, int yFirst, int yEnd)
{
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        if (xt.taps == 2 && yt.taps == 2) {
            // Rows yFirst..yEnd only: their two taps each start at 2 * yFirst.
            const std::size_t first = 2 * static_cast<std::size_t>(yFirst);
            return Detail::ResizeTwoTapU8<N>(src, srcStep, xt.index.data(), xt.weight.data(), xt.maxIndex,
                                             yt.index.data() + first, yt.weight.data() + first,
                                             RowAt(dst, dstStep, yFirst), dstStep,
                                             KSize{dstRoi.width, yEnd - yFirst});
        }
    }
    return false;
}

// Interpolated sample of the source rectangle at (x, y) relative to its origin; taps clamp to it.
template <typename T, int N>
void Sample(const T* src, int srcStep, KRect rect, double x, double y, int interpolation, T* out)
{
    auto at = [&](int ix, int iy) {
        ix = Clamp(ix, 0, rect.width - 1) + rect.x;
        iy = Clamp(iy, 0, rect.height - 1) + rect.y;
        return RowAt(src, srcStep, iy) + static_cast<std::ptrdiff_t>(ix) * N;
    };
    if (interpolation == kInterNearest) {
        const T* p = at(static_cast<int>(std::floor(x + 0.5)), static_cast<int>(std::floor(y + 0.5)));
        for (int c = 0; c < N; ++c)
            out[c] = p[c];
        return;
    }
    const double fx = std::floor(x), fy = std::floor(y);
    const double tx = x - fx, ty = y - fy;
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    double acc[N] = {};
    if (interpolation == kInterLinear) {
        const double wx[2] = {1.0 - tx, tx}, wy[2] = {1.0 - ty, ty};
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const T* p = at(ix + i, iy + j);
                for (int c = 0; c < N; ++c)
                    acc[c] += wx[i] * wy[j] * static_cast<double>(p[c]);
            }
    } else {
        double wx[4], wy[4];
        CubicWeights(tx, wx);
        CubicWeights(ty, wy);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                const T* p = at(ix - 1 + i, iy - 1 + j);
                for (int c = 0; c < N; ++c)
                    acc[c] += wx[i] * wy[j] * static_cast<double>(p[c]);
            }
    }
    for (int c = 0; c < N; ++c)
        out[c] = Detail::FromAccum<T>(static_cast<float>(acc[c]));
}

}  // namespace

template <typename T, int N>
void MirrorInPlace(T* dst, int step, KSize roi, int axis)
{
    if (!dst || !HasArea(roi))
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(roi.width) * N * sizeof(T);
    switch (axis) {
    case kMirrorTopBottom: {
        std::vector<unsigned char> tmp(rowBytes);
        for (int y = 0, r = roi.height - 1; y < r; ++y, --r) {
            T* a = RowAt(dst, step, y);
            T* b = RowAt(dst, step, r);
            std::memcpy(tmp.data(), a, rowBytes);
            std::memcpy(a, b, rowBytes);
            std::memcpy(b, tmp.data(), rowBytes);
        }
        break;
    }
    case kMirrorLeftRight: {
        if constexpr (std::is_same_v<T, std::uint8_t> && N == 4) {
            if (const Detail::ReverseRowInPlace reverse = Detail::ReverseFourBytePixelsKernel()) {
                for (int y = 0; y < roi.height; ++y)
                    reverse(RowAt(dst, step, y), roi.width);
                break;
            }
        }
        std::vector<T> scratch(static_cast<std::size_t>(roi.width) * N);
        for (int y = 0; y < roi.height; ++y)
            RowReverser<T, N>::InPlace(RowAt(dst, step, y), scratch.data(), roi.width);
        break;
    }
    case kMirrorBoth: {
        // Pixel (x, y) trades places with (w - 1 - x, h - 1 - y): the top row goes reversed to a
        // buffer, the bottom row reversed into the top one, the buffer into the bottom; an odd
        // middle row reverses on its own.
        std::vector<T> tmp(static_cast<std::size_t>(roi.width) * N);
        std::vector<T> scratch(static_cast<std::size_t>(roi.width) * N);
        for (int y = 0, r = roi.height - 1; y < r; ++y, --r) {
            T* a = RowAt(dst, step, y);
            T* b = RowAt(dst, step, r);
            RowReverser<T, N>::Into(a, tmp.data(), scratch.data(), roi.width);
            RowReverser<T, N>::Into(b, a, scratch.data(), roi.width);
            std::memcpy(b, tmp.data(), rowBytes);
        }
        if (roi.height % 2)
            RowReverser<T, N>::InPlace(RowAt(dst, step, roi.height / 2), scratch.data(), roi.width);
        break;
    }
    default: break;
    }
}

#if defined(__SSE2__)
// Turns a block of bh rows of bw four-byte pixels (in, rows inStep bytes apart) into bw rows of
// bh pixels (out, bh pixels a row) as the plain loop of Rotate90 does, four by four pixels
// through register transposes. Both sides must be multiples of 4. The block is read four rows
// at a time along the rows, so it can be read straight from the image without the set
// conflicts of a column walk.
void TurnFourByteBlock(const unsigned char* in, std::size_t inStep, int bw, int bh, std::uint32_t* out,
                       bool clockwise)
{
    for (int r0 = 0; r0 < bh; r0 += 4) {
        const unsigned char* p = in + static_cast<std::size_t>(r0) * inStep;
        for (int c0 = 0; c0 < bw; c0 += 4) {
            const unsigned char* q = p + static_cast<std::size_t>(c0) * 4;
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + inStep));
            const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 2 * inStep));
            const __m128i a3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 3 * inStep));
            const __m128i t0 = _mm_unpacklo_epi32(a0, a1), t1 = _mm_unpacklo_epi32(a2, a3);
            const __m128i t2 = _mm_unpackhi_epi32(a0, a1), t3 = _mm_unpackhi_epi32(a2, a3);
            // cols[j]: column c0 + j of the four rows, top to bottom.
            __m128i cols[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1),
                               _mm_unpacklo_epi64(t2, t3), _mm_unpackhi_epi64(t2, t3)};
            for (int j = 0; j < 4; ++j) {
                // Clockwise: old (c, r) goes to out row c at bh - 1 - r (bottom row first);
                // anticlockwise: to out row bw - 1 - c at r.
                const int c = c0 + j;
                std::uint32_t* o = clockwise ? out + static_cast<std::size_t>(c) * bh + (bh - 4 - r0)
                                             : out + static_cast<std::size_t>(bw - 1 - c) * bh + r0;
                const __m128i v = clockwise ? _mm_shuffle_epi32(cols[j], 0x1B) : cols[j];
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
            }
        }
    }
}
#endif

template <typename T, int N>
void Rotate90(const T* src, int srcStep, KSize srcSize, T* dst, int dstStep, bool clockwise)
{
    if (!src || !dst || !HasArea(srcSize))
        return;
    // Blocks go through two small local buffers: rows are read and written whole, and the
    // turn itself happens in cache. Turning straight between the images walks columns whose
    // addresses are a row step apart; with steps that are multiples of 4 KiB those all fall
    // into the same few cache sets and the walk thrashes.
    constexpr int kBlock = 64;
    std::vector<T> in(static_cast<std::size_t>(kBlock) * kBlock * N);
    std::vector<T> out(static_cast<std::size_t>(kBlock) * kBlock * N);
    const int W = srcSize.width, H = srcSize.height;
#if defined(__SSE2__)
    [[maybe_unused]] const bool registerTurns = Detail::UseSse2Rows();
#endif
    for (int sy0 = 0; sy0 < H; sy0 += kBlock) {
        const int bh = std::min(kBlock, H - sy0);
        for (int sx0 = 0; sx0 < W; sx0 += kBlock) {
            const int bw = std::min(kBlock, W - sx0);
            const std::size_t rowBytes = static_cast<std::size_t>(bw) * N * sizeof(T);
            bool turned = false;  // the block was turned by the four-byte transposes
#if defined(__SSE2__)
            if constexpr (sizeof(T) * N == 4) {
                if (bw % 4 == 0 && bh % 4 == 0 && registerTurns) {
                    TurnFourByteBlock(
                        reinterpret_cast<const unsigned char*>(RowAt(src, srcStep, sy0) + sx0 * N),
                        static_cast<std::size_t>(srcStep), bw, bh,
                        reinterpret_cast<std::uint32_t*>(out.data()), clockwise);
                    turned = true;
                }
            }
#endif
            for (int r = 0; r < bh && !turned; ++r)
                std::memcpy(&in[static_cast<std::size_t>(r) * bw * N],
                            RowAt(src, srcStep, sy0 + r) + static_cast<std::ptrdiff_t>(sx0) * N, rowBytes);
            // The block turns into bw rows of bh pixels. Clockwise: old (sx, sy) goes to
            // new (H - 1 - sy, sx); anticlockwise: to new (sy, W - 1 - sx).
            for (int c = 0; c < bw && !turned; ++c) {
                T* o = &out[static_cast<std::size_t>(clockwise ? c : bw - 1 - c) * bh * N];
                for (int r = 0; r < bh; ++r) {
                    const T* p = &in[(static_cast<std::size_t>(r) * bw + c) * N];
                    T* q = o + static_cast<std::size_t>(clockwise ? bh - 1 - r : r) * N;
                    for (int k = 0; k < N; ++k)
                        q[k] = p[k];
                }
            }
            const int dx0 = clockwise ? H - sy0 - bh : sy0;
            const int dy0 = clockwise ? sx0 : W - sx0 - bw;
            const std::size_t outBytes = static_cast<std::size_t>(bh) * N * sizeof(T);
            for (int r = 0; r < bw; ++r)
                std::memcpy(RowAt(dst, dstStep, dy0 + r) + static_cast<std::ptrdiff_t>(dx0) * N,
                            &out[static_cast<std::size_t>(r) * bh * N], outBytes);
        }
    }
}

template <typename T, int N>
void Resize(const T* src, KSize srcSize, int srcStep, KRect srcRect, T* dst, int dstStep, KSize dstRoi,
            double xFactor, double yFactor, int interpolation)
{
    if (!src || !dst || !HasArea(srcSize) || !HasArea(dstRoi))
        return;
    if (!(xFactor > 0.0) || !(yFactor > 0.0) || !std::isfinite(xFactor) || !std::isfinite(yFactor))
        return;
    if (interpolation != kInterNearest && interpolation != kInterLinear && interpolation != kInterCubic &&
        interpolation != kInterSuper)
        return;
    // Clip the rectangle to the image.
    const int x0 = std::max(srcRect.x, 0), y0 = std::max(srcRect.y, 0);
    const int x1 = std::min(srcRect.x + srcRect.width, srcSize.width);
    const int y1 = std::min(srcRect.y + srcRect.height, srcSize.height);
    if (x1 <= x0 || y1 <= y0)
        return;
    // Supersampling takes about 1 / factor taps per output pixel; a factor that does not match
    // the sizes could ask for absurd tables, which are refused.
    if (interpolation == kInterSuper) {
        const double xTaps = xFactor < 1.0 ? 1.0 / xFactor + 2.0 : 4.0;
        const double yTaps = yFactor < 1.0 ? 1.0 / yFactor + 2.0 : 4.0;
        if (xTaps * dstRoi.width > double(1 << 26) || yTaps * dstRoi.height > double(1 << 26))
            return;
    }
    const AxisTaps xt = MakeTaps(dstRoi.width, x0, x1 - x0, srcSize.width, xFactor, interpolation, N);
    const AxisTaps yt = MakeTaps(dstRoi.height, y0, y1 - y0, srcSize.height, yFactor, interpolation, 1);
    int xBase = 0, yBase = 0;
    const bool nearest = xt.taps == 1 && yt.taps == 1;
    const bool halving =
        !nearest && xt.taps <= 4 && IsPairHalving(xt, N, &xBase) && IsPairHalving(yt, 1, &yBase);
    // Output rows in bands across threads: every row is computed from the same taps whichever
    // band it falls in (a band starting mid-image filters its first source rows itself).
    const std::size_t rowBytes = static_cast<std::size_t>(dstRoi.width) * N * sizeof(T);
    ForEachRowBand(dstRoi.height, 16, rowBytes, [&](int yFirst, int yEnd) {
        if (nearest)
            ResizeNearest<T, N>(src, srcStep, xt, yt, dst, dstStep, dstRoi, yFirst, yEnd);
        else if (halving)
            ResizeHalving<T, N>(src, srcStep, xBase, xt, yt, dst, dstStep, dstRoi, yFirst, yEnd);
        else if (!ResizeTwoTapBytes<T, N>(src, srcStep, xt, yt, dst, dstStep, dstRoi, yFirst, yEnd))
            ResizeSeparable<T, N>(src, srcStep, xt, yt, dst, dstStep, dstRoi, yFirst, yEnd);
    });
}

template <typename T, int N>
void Shear(const T* src, KSize srcSize, int srcStep, KRect srcRect, T* dst, int dstStep, KRect dstRect,
           double xShear, double yShear, double xShift, double yShift, int interpolation)
{
    if (!src || !dst || !HasArea(srcSize) || dstRect.width <= 0 || dstRect.height <= 0)
        return;
    if (interpolation == kInterSuper)
        interpolation = kInterCubic;
    if (interpolation != kInterNearest && interpolation != kInterLinear && interpolation != kInterCubic)
        return;
    const double det = 1.0 - xShear * yShear;
    if (det == 0.0 || !std::isfinite(det))
        return;
    KRect r = srcRect;
    r.x = std::max(r.x, 0);
    r.y = std::max(r.y, 0);
    r.width = std::min(srcRect.x + srcRect.width, srcSize.width) - r.x;
    r.height = std::min(srcRect.y + srcRect.height, srcSize.height) - r.y;
    if (r.width <= 0 || r.height <= 0)
        return;
    for (int yp = 0; yp < dstRect.height; ++yp) {
        T* d = RowAt(dst, dstStep, dstRect.y + yp) + static_cast<std::ptrdiff_t>(dstRect.x) * N;
        const double v = yp - yShift;
        for (int xp = 0; xp < dstRect.width; ++xp) {
            const double u = xp - xShift;
            const double x = (u - xShear * v) / det;
            const double y = (v - yShear * u) / det;
            if (x < -0.5 || x >= r.width - 0.5 || y < -0.5 || y >= r.height - 0.5)
                continue;
            Sample<T, N>(src, srcStep, r, x, y, interpolation, d + static_cast<std::ptrdiff_t>(xp) * N);
        }
    }
}

#define QUEN_GEOMETRY_TN(T, N)                                                                             \
    template void MirrorInPlace<T, N>(T*, int, KSize, int);                                                \
    template void Rotate90<T, N>(const T*, int, KSize, T*, int, bool);                                     \
    template void Resize<T, N>(const T*, KSize, int, KRect, T*, int, KSize, double, double, int);          \
    template void Shear<T, N>(const T*, KSize, int, KRect, T*, int, KRect, double, double, double, double, \
                              int);

#define QUEN_GEOMETRY_N(N) QUEN_GEOMETRY_TN(std::uint8_t, N) QUEN_GEOMETRY_TN(float, N)

QUEN_GEOMETRY_N(1)
QUEN_GEOMETRY_N(2)
QUEN_GEOMETRY_N(3)
QUEN_GEOMETRY_N(4)

#undef QUEN_GEOMETRY_N
#undef QUEN_GEOMETRY_TN

}  // namespace Kernels
}  // namespace OrvalisSDK
