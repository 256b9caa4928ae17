#include "imaging/kernels/vector/MirroredRowsF32.h"

#include <cstddef>
#include <memory>

#include "imaging/kernels/vector/RowWindows.h"
#include "imaging/kernels/vector/SimdSupport.h"

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

namespace {

#if QUEN_SIMD_X86
// out[r][e] = w[r * K] * s[e] + w[r * K + 1] * s[e + N] + ... in that order, for every distinct
// kernel row r and n values; the K values an output reads are loaded once for all rows. The
// one-pass correlation starts every kernel row's sum at 0, which only turns a sum of -0 products
// into +0 and changes no other value (adding a zero of either sign to anything else gives it
// back, NaN payloads included): AddRowSums takes + 0 once at the output's end instead, which
// gives the same bits.
template <int N, int K>
QUEN_TARGET_AVX2 void RowSums(const float* s, const float* w, float* const* out, int n)
{
    constexpr int kRows = (K + 1) / 2;
    __m256 wv[kRows][K];
    for (int r = 0; r < kRows; ++r)
        for (int i = 0; i < K; ++i)
            wv[r][i] = _mm256_set1_ps(w[r * K + i]);
    int e = 0;
    for (; e + 8 <= n; e += 8) {
        __m256 x[K];
        for (int i = 0; i < K; ++i)
            x[i] = _mm256_loadu_ps(s + e + i * N);
        for (int r = 0; r < kRows; ++r) {
            __m256 sum = _mm256_mul_ps(wv[r][0], x[0]);
            for (int i = 1; i < K; ++i)
                sum = _mm256_add_ps(sum, _mm256_mul_ps(wv[r][i], x[i]));
            _mm256_storeu_ps(out[r] + e, sum);
        }
    }
    for (; e < n; ++e)
        for (int r = 0; r < kRows; ++r) {
            float sum = w[r * K] * s[e];
            for (int i = 1; i < K; ++i)
                sum += w[r * K + i] * s[e + i * N];
            out[r][e] = sum;
        }
}

// d[e] = rows[0][e] + rows[1][e] + ... + rows[K - 1][e] + 0, added in that order, for n values.
// Without the + 0 a window of -0 products would give -0 where the one-pass correlation gives +0.
template <int K>
QUEN_TARGET_AVX2 void AddRowSums(const float* const* rows, float* d, int n)
{
    const __m256 zero = _mm256_setzero_ps();
    int e = 0;
    for (; e + 8 <= n; e += 8) {
        __m256 v = _mm256_loadu_ps(rows[0] + e);
        for (int j = 1; j < K; ++j)
            v = _mm256_add_ps(v, _mm256_loadu_ps(rows[j] + e));
        _mm256_storeu_ps(d + e, _mm256_add_ps(v, zero));
    }
    for (; e < n; ++e) {
        float v = rows[0][e];
        for (int j = 1; j < K; ++j)
            v += rows[j][e];
        d[e] = v + 0.0f;
    }
}

template <int N, int K>
void Run(const KRowSource<float>& src, int y0, int y1, float* dst, int dstStep, int width, const float* w)
{
    constexpr int kRows = (K + 1) / 2;
    constexpr int kAnchor = K / 2;
    const std::size_t n = static_cast<std::size_t>(width) * N;
    // The sums of kernel row r (and K - 1 - r) over a source row are made when the row enters the
    // window and last read K - 1 - r output rows later: a ring of K - r rows for each, in cache.
    std::size_t ringBase[kRows], ringRows = 0;
    for (int r = 0; r < kRows; ++r) {
        ringBase[r] = ringRows;
        ringRows += static_cast<std::size_t>(K - r);
    }
    const std::unique_ptr<float[]> ring(new float[ringRows * n]);
    const int firstRow = y0 - kAnchor;
    auto sums = [&](int row, int r) {
        const std::size_t slot = static_cast<std::size_t>((row - firstRow) % (K - r));
        return ring.get() + (ringBase[r] + slot) * n;
    };
    RowWindows<float, N> windows(width, K, kAnchor, src.first, src.end);
    int next = firstRow;  // the next source row to sum
    for (int y = y0; y < y1; ++y) {
        for (; next <= y + kAnchor; ++next)
            windows.ForEachRun(src.Row(next), [&](const float* s, int x0, int count) {
                float* out[kRows];
                for (int r = 0; r < kRows; ++r)
                    out[r] = sums(next, r) + static_cast<std::ptrdiff_t>(x0) * N;
                RowSums<N, K>(s, w, out, count * N);
            });
        // Window row j is read with kernel row j, which equals kernel row K - 1 - j.
        const float* rows[K];
        for (int j = 0; j < K; ++j)
            rows[j] = sums(y - kAnchor + j, j < K - 1 - j ? j : K - 1 - j);
        AddRowSums<K>(rows, RowAt(dst, dstStep, y - y0), static_cast<int>(n));
    }
}
#endif

}  // namespace

bool MirroredRowsF32Available()
{
#if QUEN_SIMD_X86
    return UseAvx2Rows();
#else
    return false;
#endif
}

template <int N>
bool MirroredRowsF32(const KRowSource<float>& src, int y0, int y1, float* dst, int dstStep, int width, int k,
                     const float* rowWeights)
{
#if QUEN_SIMD_X86
    if (!CpuHasAvx2() || (k != 3 && k != 5))
        return false;
    if (y1 <= y0 || width <= 0 || src.end <= src.first)
        return true;
    if (k == 3)
        Run<N, 3>(src, y0, y1, dst, dstStep, width, rowWeights);
    else
        Run<N, 5>(src, y0, y1, dst, dstStep, width, rowWeights);
    return true;
#else
    (void)src, (void)y0, (void)y1, (void)dst, (void)dstStep, (void)width, (void)k, (void)rowWeights;
    return false;
#endif
}

template bool MirroredRowsF32<1>(const KRowSource<float>&, int, int, float*, int, int, int, const float*);
template bool MirroredRowsF32<2>(const KRowSource<float>&, int, int, float*, int, int, int, const float*);
template bool MirroredRowsF32<3>(const KRowSource<float>&, int, int, float*, int, int, int, const float*);
template bool MirroredRowsF32<4>(const KRowSource<float>&, int, int, float*, int, int, int, const float*);

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
