#include "imaging/kernels/vector/MorphRectRows.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "imaging/kernels/vector/RowWindows.h"
#include "imaging/kernels/vector/SimdSupport.h"

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

namespace {

template <typename T>
constexpr bool kIsFloat = std::is_same_v<T, float>;

// One step of the row-major walk: a later value replaces the value so far only when strictly
// smaller (kMin) or larger, so a NaN so far stays and a later NaN is passed over.
template <bool kMin, typename T>
inline T Pick(T later, T v)
{
    if constexpr (kMin)
        return later < v ? later : v;
    else
        return later > v ? later : v;
}

// The same step passing over NaNs also where the value so far is one.
template <bool kMin>
inline float PickSkippingNan(float later, float v)
{
    return v != v ? later : Pick<kMin>(later, v);
}

// d[e] = the walk over s[e], s[e + N], ... s[e + (kw - 1) * N] for e in [from, n).
template <typename T, int N, bool kMin, bool kSkipNan>
void FoldAlongPlain(const T* s, T* d, int from, int n, int kw)
{
    for (int e = from; e < n; ++e) {
        T v = s[e];
        for (int i = 1; i < kw; ++i) {
            if constexpr (kSkipNan)
                v = PickSkippingNan<kMin>(s[e + i * N], v);
            else
                v = Pick<kMin>(s[e + i * N], v);
        }
        d[e] = v;
    }
}

#if QUEN_SIMD_X86
QUEN_TARGET_AVX2 inline __m256 LoadV(const float* p)
{
    return _mm256_loadu_ps(p);
}

QUEN_TARGET_AVX2 inline __m256i LoadV(const std::uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

QUEN_TARGET_AVX2 inline void StoreV(float* p, __m256 v)
{
    _mm256_storeu_ps(p, v);
}

QUEN_TARGET_AVX2 inline void StoreV(std::uint8_t* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Pick for eight floats: (v)minps/maxps return their second operand unless the first is
// strictly smaller (larger), the walk's step exactly, NaNs and zeros of either sign included.
template <bool kMin>
QUEN_TARGET_AVX2 inline __m256 PickV(__m256 later, __m256 v)
{
    if constexpr (kMin)
        return _mm256_min_ps(later, v);
    else
        return _mm256_max_ps(later, v);
}

template <bool kMin>
QUEN_TARGET_AVX2 inline __m256i PickV(__m256i later, __m256i v)
{
    if constexpr (kMin)
        return _mm256_min_epu8(later, v);
    else
        return _mm256_max_epu8(later, v);
}

// d[e] = the walk over s[e], s[e + N], ... s[e + (kw - 1) * N] for n values. Returns whether any
// value read (s[0 .. n + (kw - 1) * N)) is a NaN; never for bytes.
template <typename T, int N, bool kMin, int KW>
QUEN_TARGET_AVX2 bool FoldAlong(const T* s, T* d, int n, int runtimeKw)
{
    const int kw = KW > 0 ? KW : runtimeKw;
    constexpr int kLanes = 32 / static_cast<int>(sizeof(T));
    int e = 0;
    bool hasNan = false;
    if constexpr (kIsFloat<T>) {
        // The first tap of every step sees each value of its row once: the NaN check rides on it.
        __m256 nan = _mm256_setzero_ps();
        for (; e + kLanes <= n; e += kLanes) {
            __m256 v = LoadV(s + e);
            nan = _mm256_or_ps(nan, _mm256_cmp_ps(v, v, _CMP_UNORD_Q));
            for (int i = 1; i < kw; ++i)
                v = PickV<kMin>(LoadV(s + e + i * N), v);
            StoreV(d + e, v);
        }
        hasNan = _mm256_movemask_ps(nan) != 0;
        const int total = n + (kw - 1) * N;
        for (int i = e; i < total; ++i)
            hasNan = hasNan || s[i] != s[i];
    } else {
        for (; e + kLanes <= n; e += kLanes) {
            auto v = LoadV(s + e);
            for (int i = 1; i < kw; ++i)
                v = PickV<kMin>(LoadV(s + e + i * N), v);
            StoreV(d + e, v);
        }
    }
    FoldAlongPlain<T, N, kMin, false>(s, d, e, n, kw);
    return hasNan;
}

// d[e] = the walk over top[e], rows[0][e], ... rows[count - 1][e] (count = KH - 1) for n values.
template <typename T, bool kMin, int KH>
QUEN_TARGET_AVX2 void FoldDown(const T* top, const T* const* rows, int runtimeKh, T* d, int n)
{
    const int count = (KH > 0 ? KH : runtimeKh) - 1;
    constexpr int kLanes = 32 / static_cast<int>(sizeof(T));
    int e = 0;
    for (; e + kLanes <= n; e += kLanes) {
        auto v = LoadV(top + e);
        for (int j = 0; j < count; ++j)
            v = PickV<kMin>(LoadV(rows[j] + e), v);
        StoreV(d + e, v);
    }
    for (; e < n; ++e) {
        T v = top[e];
        for (int j = 0; j < count; ++j)
            v = Pick<kMin>(rows[j][e], v);
        d[e] = v;
    }
}

// Two output rows from kh + 1 rows without NaNs: a = the walk over rows[0 .. kh - 1], b = over
// rows[1 .. kh], both made from the fold of the rows they share (kh >= 2). Without NaNs the walk
// keeps the first of the smallest (largest) values, whichever way its steps are grouped.
template <typename T, bool kMin, int KH>
QUEN_TARGET_AVX2 void FoldDownPair(const T* const* rows, int runtimeKh, T* a, T* b, int n)
{
    const int kh = KH > 0 ? KH : runtimeKh;
    constexpr int kLanes = 32 / static_cast<int>(sizeof(T));
    int e = 0;
    for (; e + kLanes <= n; e += kLanes) {
        auto common = LoadV(rows[1] + e);
        for (int j = 2; j < kh; ++j)
            common = PickV<kMin>(LoadV(rows[j] + e), common);
        StoreV(a + e, PickV<kMin>(common, LoadV(rows[0] + e)));
        StoreV(b + e, PickV<kMin>(LoadV(rows[kh] + e), common));
    }
    for (; e < n; ++e) {
        T common = rows[1][e];
        for (int j = 2; j < kh; ++j)
            common = Pick<kMin>(rows[j][e], common);
        a[e] = Pick<kMin>(common, rows[0][e]);
        b[e] = Pick<kMin>(rows[kh][e], common);
    }
}

template <typename T, int N, bool kMin>
bool FoldAlongAny(const T* s, T* d, int n, int kw)
{
    switch (kw) {
    case 3: return FoldAlong<T, N, kMin, 3>(s, d, n, kw);
    case 5: return FoldAlong<T, N, kMin, 5>(s, d, n, kw);
    default: return FoldAlong<T, N, kMin, 0>(s, d, n, kw);
    }
}

template <typename T, bool kMin>
void FoldDownAny(const T* top, const T* const* rows, int kh, T* d, int n)
{
    switch (kh) {
    case 3: FoldDown<T, kMin, 3>(top, rows, kh, d, n); return;
    case 5: FoldDown<T, kMin, 5>(top, rows, kh, d, n); return;
    default: FoldDown<T, kMin, 0>(top, rows, kh, d, n); return;
    }
}

template <typename T, bool kMin>
void FoldDownPairAny(const T* const* rows, int kh, T* a, T* b, int n)
{
    switch (kh) {
    case 3: FoldDownPair<T, kMin, 3>(rows, kh, a, b, n); return;
    case 5: FoldDownPair<T, kMin, 5>(rows, kh, a, b, n); return;
    default: FoldDownPair<T, kMin, 0>(rows, kh, a, b, n); return;
    }
}

// The fold along one source row for every output column of the region (RowWindows).
template <typename T, int N, bool kMin>
class AlongRow {
public:
    AlongRow(int width, int kw, int ax, int first, int end) : m_windows(width, kw, ax, first, end), m_kw(kw)
    {}

    // The walk along the row into out (width * N values); returns whether the values read hold
    // a NaN.
    bool Fold(const T* row, T* out)
    {
        bool hasNan = false;
        m_windows.ForEachRun(row, [&](const T* s, int x0, int count) {
            hasNan =
                FoldAlongAny<T, N, kMin>(s, out + static_cast<std::ptrdiff_t>(x0) * N, count * N, m_kw) ||
                hasNan;
        });
        return hasNan;
    }

    // The walk with every NaN passed over (a NaN results only where all values are NaN).
    void FoldSkippingNan(const T* row, T* out)
    {
        m_windows.ForEachRun(row, [&](const T* s, int x0, int count) {
            T* d = out + static_cast<std::ptrdiff_t>(x0) * N;
            if constexpr (kIsFloat<T>)
                FoldAlongPlain<T, N, kMin, true>(s, d, 0, count * N, m_kw);
            else
                FoldAlongPlain<T, N, kMin, false>(s, d, 0, count * N, m_kw);
        });
    }

private:
    RowWindows<T, N> m_windows;
    int m_kw;
};
#endif

}  // namespace

bool MorphRectRowsAvailable()
{
#if QUEN_SIMD_X86
    return UseAvx2Rows();
#else
    return false;
#endif
}

template <typename T, int N, bool kMin>
bool MorphRectRows(const KRowSource<T>& src, int y0, int y1, T* dst, int dstStep, int width, KSize k,
                   KPoint anchor)
{
#if QUEN_SIMD_X86
    if (!CpuHasAvx2())
        return false;
    if (y1 <= y0 || width <= 0 || k.width <= 0 || k.height <= 0 || src.end <= src.first)
        return true;
    const int n = width * N;
    const int kh = k.height;
    // The folds along the rows of one output row pair's window: kh + 1 rows, each slot reused
    // by the row kh + 1 further down.
    const int slots = kh + 1;
    const std::size_t slotElems = static_cast<std::size_t>(n);
    const std::unique_ptr<T[]> ring(new T[static_cast<std::size_t>(slots) * slotElems]);
    std::unique_ptr<T[]> skipping;  // the NaN-skipping folds of rows holding a NaN, made on first need
    std::vector<unsigned char> nanRow(static_cast<std::size_t>(slots), 0);
    std::vector<const T*> rows(static_cast<std::size_t>(slots));
    AlongRow<T, N, kMin> along(width, k.width, anchor.x, src.first, src.end);
    const int firstRow = y0 - anchor.y;
    auto slotOf = [&](int r) { return static_cast<std::size_t>((r - firstRow) % slots); };
    auto plain = [&](int r) -> const T* { return ring.get() + slotOf(r) * slotElems; };
    auto skipped = [&](int r) -> const T* {
        return nanRow[slotOf(r)] ? skipping.get() + slotOf(r) * slotElems : plain(r);
    };
    int next = firstRow;  // the next source row to fold
    for (int y = y0; y < y1;) {
        const bool pair = y + 1 < y1 && kh >= 2;
        const int top = y - anchor.y;
        const int last = top + kh - 1 + (pair ? 1 : 0);
        for (; next <= last; ++next) {
            const std::size_t s = slotOf(next);
            const T* row = src.Row(next);
            nanRow[s] = along.Fold(row, ring.get() + s * slotElems) ? 1 : 0;
            if (nanRow[s]) {
                if (!skipping)
                    skipping.reset(new T[static_cast<std::size_t>(slots) * slotElems]);
                along.FoldSkippingNan(row, skipping.get() + s * slotElems);
            }
        }
        bool anyNan = false;
        for (int r = top; r <= last; ++r)
            anyNan = anyNan || nanRow[slotOf(r)] != 0;
        T* d = RowAt(dst, dstStep, y - y0);
        if (pair && !anyNan) {
            for (int j = 0; j <= kh; ++j)
                rows[static_cast<std::size_t>(j)] = plain(top + j);
            FoldDownPairAny<T, kMin>(rows.data(), kh, d, RowAt(d, dstStep, 1), n);
            y += 2;
        } else {
            // The window's first row gives its walk's value, NaN first cells included; the rows
            // below give theirs with NaNs passed over.
            for (int j = 1; j < kh; ++j)
                rows[static_cast<std::size_t>(j - 1)] = skipped(top + j);
            FoldDownAny<T, kMin>(plain(top), rows.data(), kh, d, n);
            y += 1;
        }
    }
    return true;
#else
    (void)src, (void)y0, (void)y1, (void)dst, (void)dstStep, (void)width, (void)k, (void)anchor;
    return false;
#endif
}

#define QUEN_MORPH_RECT_ROWS(T, N)                                                                        \
    template bool MorphRectRows<T, N, true>(const KRowSource<T>&, int, int, T*, int, int, KSize, KPoint); \
    template bool MorphRectRows<T, N, false>(const KRowSource<T>&, int, int, T*, int, int, KSize, KPoint);

QUEN_MORPH_RECT_ROWS(float, 1)
QUEN_MORPH_RECT_ROWS(float, 2)
QUEN_MORPH_RECT_ROWS(float, 3)
QUEN_MORPH_RECT_ROWS(float, 4)
QUEN_MORPH_RECT_ROWS(std::uint8_t, 1)
QUEN_MORPH_RECT_ROWS(std::uint8_t, 2)
QUEN_MORPH_RECT_ROWS(std::uint8_t, 3)
QUEN_MORPH_RECT_ROWS(std::uint8_t, 4)

#undef QUEN_MORPH_RECT_ROWS

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
