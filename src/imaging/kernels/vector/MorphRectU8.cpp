#include "imaging/kernels/vector/MorphRectU8.h"

#include <cstddef>
#include <vector>

#include "imaging/kernels/vector/SimdSupport.h"

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

namespace {

template <bool kMin>
inline std::uint8_t Pick(std::uint8_t a, std::uint8_t b)
{
    if constexpr (kMin)
        return a < b ? a : b;
    else
        return a > b ? a : b;
}

#if QUEN_SIMD_X86
template <bool kMin>
QUEN_TARGET_AVX2 inline __m256i PickV(__m256i a, __m256i b)
{
    if constexpr (kMin)
        return _mm256_min_epu8(a, b);
    else
        return _mm256_max_epu8(a, b);
}

QUEN_TARGET_AVX2 inline __m256i Load(const std::uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Column folds of two output rows: rows[0 .. kh] are the kh + 1 source rows the pair reads;
// a = fold of rows 0 .. kh - 1, b = fold of rows 1 .. kh (n values each). With b null, only a.
template <bool kMin, int kKh>
QUEN_TARGET_AVX2 void FoldColumns(const std::uint8_t* const* rows, int runtimeKh, std::uint8_t* a,
                                  std::uint8_t* b, int n)
{
    const int kh = kKh > 0 ? kKh : runtimeKh;
    int e = 0;
    for (; e + 32 <= n; e += 32) {
        __m256i common = Load(rows[1] + e);
        for (int j = 2; j < kh; ++j)
            common = PickV<kMin>(common, Load(rows[j] + e));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + e), PickV<kMin>(common, Load(rows[0] + e)));
        if (b)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + e), PickV<kMin>(common, Load(rows[kh] + e)));
    }
    for (; e < n; ++e) {
        std::uint8_t common = rows[1][e];
        for (int j = 2; j < kh; ++j)
            common = Pick<kMin>(common, rows[j][e]);
        a[e] = Pick<kMin>(common, rows[0][e]);
        if (b)
            b[e] = Pick<kMin>(common, rows[kh][e]);
    }
}

// d[e] = fold of c[e], c[e + N], ... c[e + (kw - 1) * N] for n values (c holds n + (kw - 1) * N).
template <int N, bool kMin, int kKw>
QUEN_TARGET_AVX2 void FoldRow(const std::uint8_t* c, int runtimeKw, std::uint8_t* d, int n)
{
    const int kw = kKw > 0 ? kKw : runtimeKw;
    int e = 0;
    for (; e + 32 <= n; e += 32) {
        __m256i v = Load(c + e);
        for (int i = 1; i < kw; ++i)
            v = PickV<kMin>(v, Load(c + e + i * N));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + e), v);
    }
    for (; e < n; ++e) {
        std::uint8_t v = c[e];
        for (int i = 1; i < kw; ++i)
            v = Pick<kMin>(v, c[e + i * N]);
        d[e] = v;
    }
}

// The folds with the common window sizes unrolled.
template <bool kMin>
void FoldColumnsAny(const std::uint8_t* const* rows, int kh, std::uint8_t* a, std::uint8_t* b, int n)
{
    switch (kh) {
    case 3: FoldColumns<kMin, 3>(rows, kh, a, b, n); return;
    case 5: FoldColumns<kMin, 5>(rows, kh, a, b, n); return;
    default: FoldColumns<kMin, 0>(rows, kh, a, b, n); return;
    }
}

template <int N, bool kMin>
void FoldRowAny(const std::uint8_t* c, int kw, std::uint8_t* d, int n)
{
    switch (kw) {
    case 3: FoldRow<N, kMin, 3>(c, kw, d, n); return;
    case 5: FoldRow<N, kMin, 5>(c, kw, d, n); return;
    default: FoldRow<N, kMin, 0>(c, kw, d, n); return;
    }
}
#endif

}  // namespace

// Windows of three rows or fewer share too little between two output rows to repay the pairing
// (measured: no faster than the single-row folds of the caller).
constexpr int kMinRows = 4;

template <int N, bool kMin>
bool MorphRectU8(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi, KSize k,
                 KPoint anchor)
{
#if QUEN_SIMD_X86
    if (!CpuHasAvx2() || k.height < kMinRows || k.width < 1)
        return false;
    const int n = roi.width * N;
    const int cols = (roi.width + k.width - 1) * N;
    std::vector<std::uint8_t> foldA(static_cast<std::size_t>(cols)), foldB(static_cast<std::size_t>(cols));
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(k.height) + 1);
    for (int y = 0; y < roi.height; y += 2) {
        const bool pair = y + 1 < roi.height;
        // The row below the window is read only for a pair.
        for (int j = 0; j < k.height + (pair ? 1 : 0); ++j)
            rows[static_cast<std::size_t>(j)] = src +
                                                static_cast<std::ptrdiff_t>(y - anchor.y + j) * srcStep -
                                                static_cast<std::ptrdiff_t>(anchor.x) * N;
        FoldColumnsAny<kMin>(rows.data(), k.height, foldA.data(), pair ? foldB.data() : nullptr, cols);
        FoldRowAny<N, kMin>(foldA.data(), k.width, dst + static_cast<std::ptrdiff_t>(y) * dstStep, n);
        if (pair)
            FoldRowAny<N, kMin>(foldB.data(), k.width, dst + static_cast<std::ptrdiff_t>(y + 1) * dstStep, n);
    }
    return true;
#else
    (void)src, (void)srcStep, (void)dst, (void)dstStep, (void)roi, (void)k, (void)anchor;
    return false;
#endif
}

#define QUEN_MORPH_RECT_U8(N)                                                                               \
    template bool MorphRectU8<N, true>(const std::uint8_t*, int, std::uint8_t*, int, KSize, KSize, KPoint); \
    template bool MorphRectU8<N, false>(const std::uint8_t*, int, std::uint8_t*, int, KSize, KSize, KPoint);

QUEN_MORPH_RECT_U8(1)
QUEN_MORPH_RECT_U8(2)
QUEN_MORPH_RECT_U8(3)
QUEN_MORPH_RECT_U8(4)

#undef QUEN_MORPH_RECT_U8

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
