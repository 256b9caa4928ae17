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
// out[d][e] = 0 + w[d * K] * s[e] + w[d * K + 1] * s[e + N] + ... in that order, for every
// distinct kernel row d and n values; the K values an output reads are loaded once for all rows.
template <int N, int K>
QUEN_TARGET_AVX2 void RowSums(const float* s, const float* w, float* const* out, int n)
{
    constexpr int kRows = (K + 1) / 2;
    __m256 wv[kRows][K];
    for (int d = 0; d < kRows; ++d)
        for (int i = 0; i < K; ++i)
            wv[d][i] = _mm256_set1_ps(w[d * K + i]);
    const __m256 zero = _mm256_setzero_ps();
    int e = 0;
    for (; e + 8 <= n; e += 8) {
        __m256 x[K];
        for (int i = 0; i < K; ++i)
            x[i] = _mm256_loadu_ps(s + e + i * N);
        for (int d = 0; d < kRows; ++d) {
            __m256 sum = _mm256_add_ps(zero, _mm256_mul_ps(wv[d][0], x[0]));
            for (int i = 1; i < K; ++i)
                sum = _mm256_add_ps(sum, _mm256_mul_ps(wv[d][i], x[i]));
            _mm256_storeu_ps(out[d] + e, sum);
        }
    }
    for (; e < n; ++e)
        for (int d = 0; d < kRows; ++d) {
            float sum = 0.0f;
            for (int i = 0; i < K; ++i)
                sum += w[d * K + i] * s[e + i * N];
            out[d][e] = sum;
        }
}

// d[e] = rows[0][e] + rows[1][e] + ... + rows[K - 1][e], added in that order, for n values.
template <int K>
QUEN_TARGET_AVX2 void AddRows(const float* const* rows, float* d, int n)
{
    int e = 0;
    for (; e + 8 <= n; e += 8) {
        __m256 v = _mm256_loadu_ps(rows[0] + e);
        for (int j = 1; j < K; ++j)
            v = _mm256_add_ps(v, _mm256_loadu_ps(rows[j] + e));
        _mm256_storeu_ps(d + e, v);
    }
    for (; e < n; ++e) {
        float v = rows[0][e];
        for (int j = 1; j < K; ++j)
            v += rows[j][e];
        d[e] = v;
    }
}

template <int N, int K>
void Run(const KRowSource<float>& src, int y0, int y1, float* dst, int dstStep, int width, const float* w)
{
    constexpr int kRows = (K + 1) / 2;
    constexpr int kAnchor = K / 2;
    const std::size_t n = static_cast<std::size_t>(width) * N;
    // The row sums of the K source rows of one output row's window, each slot reused by the row
    // K further down.
    const std::unique_ptr<float[]> ring(new float[static_cast<std::size_t>(K) * kRows * n]);
    const int firstRow = y0 - kAnchor;
    auto sums = [&](int r, int d) {
        const std::size_t slot = static_cast<std::size_t>((r - firstRow) % K);
        return ring.get() + (slot * kRows + static_cast<std::size_t>(d)) * n;
    };
    RowWindows<float, N> windows(width, K, kAnchor, src.first, src.end);
    int next = firstRow;  // the next source row to sum
    for (int y = y0; y < y1; ++y) {
        for (; next <= y + kAnchor; ++next) {
            float* out[kRows];
            windows.ForEachRun(src.Row(next), [&](const float* s, int x0, int count) {
                for (int d = 0; d < kRows; ++d)
                    out[d] = sums(next, d) + static_cast<std::ptrdiff_t>(x0) * N;
                RowSums<N, K>(s, w, out, count * N);
            });
        }
        const float* rows[K];
        for (int j = 0; j < K; ++j)
            rows[j] = sums(y - kAnchor + j, j < K - 1 - j ? j : K - 1 - j);
        AddRows<K>(rows, RowAt(dst, dstStep, y - y0), static_cast<int>(n));
    }
}
#endif

}  // namespace

bool MirroredRowsF32Available()
{
#if QUEN_SIMD_X86
    return CpuHasAvx2();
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
