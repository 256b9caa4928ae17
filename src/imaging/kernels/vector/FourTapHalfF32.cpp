#include "imaging/kernels/vector/FourTapHalfF32.h"

#include "imaging/kernels/vector/SimdSupport.h"

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

namespace {

template <int N>
void FourTapHalfPlain(const float* s, const float* w, float* out, int from, int dstW)
{
    for (int x = from; x < dstW; ++x)
        for (int c = 0; c < N; ++c) {
            const float* p = s + 2 * x * N + c;
            float acc = 0.0f;
            for (int t = 0; t < 4; ++t)
                acc += w[t] * p[t * N];
            out[x * N + c] = acc;
        }
}

#if QUEN_SIMD_X86
// The sum of one vector of outputs from its four tap vectors.
QUEN_TARGET_AVX2 inline __m256 FourTapSum(const __m256* w, __m256 p0, __m256 p1, __m256 p2, __m256 p3)
{
    __m256 acc = _mm256_add_ps(_mm256_setzero_ps(), _mm256_mul_ps(w[0], p0));
    acc = _mm256_add_ps(acc, _mm256_mul_ps(w[1], p1));
    acc = _mm256_add_ps(acc, _mm256_mul_ps(w[2], p2));
    return _mm256_add_ps(acc, _mm256_mul_ps(w[3], p3));
}

// One channel: 8 outputs per step. The even and odd values of 16 at s + 2x (taps 0 and 1) and at
// s + 2x + 2 (taps 2 and 3) come from within-lane shuffles, which leave the outputs in the order
// 0 1 4 5 | 2 3 6 7, put back in order before the store.
QUEN_TARGET_AVX2 void FourTapHalfOneAvx2(const float* s, const float* w, float* out, int dstW)
{
    const __m256 wv[4] = {_mm256_set1_ps(w[0]), _mm256_set1_ps(w[1]), _mm256_set1_ps(w[2]),
                          _mm256_set1_ps(w[3])};
    int x = 0;
    for (; x + 8 <= dstW; x += 8) {
        const float* p = s + 2 * x;
        const __m256 a0 = _mm256_loadu_ps(p), a1 = _mm256_loadu_ps(p + 8);
        const __m256 b0 = _mm256_loadu_ps(p + 2), b1 = _mm256_loadu_ps(p + 10);
        const __m256 v = FourTapSum(wv, _mm256_shuffle_ps(a0, a1, 0x88), _mm256_shuffle_ps(a0, a1, 0xDD),
                                    _mm256_shuffle_ps(b0, b1, 0x88), _mm256_shuffle_ps(b0, b1, 0xDD));
        _mm256_storeu_ps(out + x, _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), 0xD8)));
    }
    FourTapHalfPlain<1>(s, w, out, x, dstW);
}

// Four channels: 2 output pixels per step, a pixel per 128-bit half. Loads of the pixel pairs
// (2x, 2x + 1), (2x + 2, 2x + 3), (2x + 4, 2x + 5) give every tap's two pixels by half swaps; the
// last pair is the next step's first.
QUEN_TARGET_AVX2 void FourTapHalfFourAvx2(const float* s, const float* w, float* out, int dstW)
{
    const __m256 wv[4] = {_mm256_set1_ps(w[0]), _mm256_set1_ps(w[1]), _mm256_set1_ps(w[2]),
                          _mm256_set1_ps(w[3])};
    int x = 0;
    for (; x + 2 <= dstW; x += 2) {
        const float* p = s + 8 * x;
        const __m256 l0 = _mm256_loadu_ps(p), l1 = _mm256_loadu_ps(p + 8), l2 = _mm256_loadu_ps(p + 16);
        const __m256 t0 = _mm256_permute2f128_ps(l0, l1, 0x20), t1 = _mm256_permute2f128_ps(l0, l1, 0x31);
        const __m256 t2 = _mm256_permute2f128_ps(l1, l2, 0x20), t3 = _mm256_permute2f128_ps(l1, l2, 0x31);
        _mm256_storeu_ps(out + 4 * x, FourTapSum(wv, t0, t1, t2, t3));
    }
    FourTapHalfPlain<4>(s, w, out, x, dstW);
}
#endif

}  // namespace

template <int N>
FourTapHalfRowF32 FourTapHalfRowF32Kernel()
{
#if QUEN_SIMD_X86
    if (!UseAvx2Rows())
        return nullptr;
    if constexpr (N == 1)
        return &FourTapHalfOneAvx2;
    else if constexpr (N == 4)
        return &FourTapHalfFourAvx2;
#endif
    return nullptr;
}

template FourTapHalfRowF32 FourTapHalfRowF32Kernel<1>();
template FourTapHalfRowF32 FourTapHalfRowF32Kernel<2>();
template FourTapHalfRowF32 FourTapHalfRowF32Kernel<3>();
template FourTapHalfRowF32 FourTapHalfRowF32Kernel<4>();

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
