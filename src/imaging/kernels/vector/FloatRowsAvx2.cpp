#include "imaging/kernels/vector/FloatRowsAvx2.h"

#include "imaging/kernels/KernelMath.h"
#include "imaging/kernels/vector/SimdSupport.h"

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

namespace {

// The plain loops for the values the vector steps leave (the same operations, one value at a time).
void WidenScalePlain(const std::uint8_t* s, float* d, int from, int n, float lower, float scale)
{
    for (int i = from; i < n; ++i)
        d[i] = lower + static_cast<float>(s[i]) * scale;
}

template <int N>
void GreyPlain(const float* s, float* d, int from, int width, const float* c)
{
    for (int x = from; x < width; ++x)
        d[x] = c[0] * s[x * N] + c[1] * s[x * N + 1] + c[2] * s[x * N + 2];
}

template <int N, int kPads>
void HalvePlain(const float* r0, const float* r1, float* d, int from, int dstW)
{
    for (int x = from; x < dstW; ++x)
        for (int c = 0; c < N; ++c)
            d[x * N + c] = HalveFloatElement<kPads>(r0, r1, 2 * x * N + c, N);
}

#if QUEN_SIMD_X86
// The loops wait on memory: the line 4 KiB ahead is asked for early (prefetches never fault,
// also past a row's end).
template <typename T>
inline void PrefetchAhead(const T* p)
{
    _mm_prefetch(reinterpret_cast<const char*>(p) + 4096, _MM_HINT_T0);
}

// 32 values per step: four groups of 8 bytes widened to 32-bit integers, then to floats (exact),
// then the product and the sum rounded one after the other (no fused multiply-add).
QUEN_TARGET_AVX2 void WidenScaleAvx2(const std::uint8_t* s, float* d, int n, float lower, float scale)
{
    const __m256 lo = _mm256_set1_ps(lower), sc = _mm256_set1_ps(scale);
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        PrefetchAhead(s + i);
        for (int k = 0; k < 32; k += 8) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i + k));
            const __m256 v = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes));
            _mm256_storeu_ps(d + i + k, _mm256_add_ps(lo, _mm256_mul_ps(v, sc)));
        }
    }
    WidenScalePlain(s, d, i, n, lower, scale);
}

// Channels 0, 1, 2 of eight pixels at s into r, g, b, pixel k in lane k.
template <int N>
QUEN_TARGET_AVX2 inline void LoadChannels(const float* s, __m256& r, __m256& g, __m256& b)
{
    if constexpr (N == 4) {
        // Two pixels per vector; unpacking pairs them up within lanes, which leaves the pixels in
        // the order 0 2 4 6 | 1 3 5 7, put back in order by one permutation each.
        const __m256 v0 = _mm256_loadu_ps(s), v1 = _mm256_loadu_ps(s + 8);
        const __m256 v2 = _mm256_loadu_ps(s + 16), v3 = _mm256_loadu_ps(s + 24);
        const __m256 t0 = _mm256_unpacklo_ps(v0, v1), t1 = _mm256_unpackhi_ps(v0, v1);
        const __m256 t2 = _mm256_unpacklo_ps(v2, v3), t3 = _mm256_unpackhi_ps(v2, v3);
        const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
        r = _mm256_permutevar8x32_ps(_mm256_shuffle_ps(t0, t2, 0x44), order);
        g = _mm256_permutevar8x32_ps(_mm256_shuffle_ps(t0, t2, 0xEE), order);
        b = _mm256_permutevar8x32_ps(_mm256_shuffle_ps(t1, t3, 0x44), order);
    } else {
        // Three vectors hold r0 g0 b0 r1 g1 b1 r2 g2 | b2 r3 g3 b3 r4 g4 b4 r5 | g5 b5 r6 g6 b6 r7
        // g7 b7: each channel sits at different places in the three, so two blends gather a
        // channel's eight values into one vector and a permutation orders them.
        const __m256 v0 = _mm256_loadu_ps(s), v1 = _mm256_loadu_ps(s + 8), v2 = _mm256_loadu_ps(s + 16);
        r = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(v0, v1, 0x92), v2, 0x24),
                                     _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5));
        g = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(v0, v1, 0x24), v2, 0x49),
                                     _mm256_setr_epi32(1, 4, 7, 2, 5, 0, 3, 6));
        b = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(v0, v1, 0x49), v2, 0x92),
                                     _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7));
    }
}

template <int N>
QUEN_TARGET_AVX2 void GreyAvx2(const float* s, float* d, int width, const float* c)
{
    const __m256 c0 = _mm256_set1_ps(c[0]), c1 = _mm256_set1_ps(c[1]), c2 = _mm256_set1_ps(c[2]);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const float* p = s + x * N;
        PrefetchAhead(p);
        PrefetchAhead(p + 16);
        __m256 r, g, b;
        LoadChannels<N>(p, r, g, b);
        const __m256 rg = _mm256_add_ps(_mm256_mul_ps(c0, r), _mm256_mul_ps(c1, g));
        _mm256_storeu_ps(d + x, _mm256_add_ps(rg, _mm256_mul_ps(c2, b)));
    }
    GreyPlain<N>(s, d, x, width, c);
}

// h of HalveRowPairF32 for vectors of first (a) and second (b) pair members.
template <int kPads>
QUEN_TARGET_AVX2 inline __m256 PairHalf(__m256 a, __m256 b)
{
    const __m256 half = _mm256_set1_ps(0.5f);
    __m256 h =
        _mm256_add_ps(_mm256_add_ps(_mm256_setzero_ps(), _mm256_mul_ps(half, a)), _mm256_mul_ps(half, b));
    for (int k = 0; k < kPads; ++k)
        h = _mm256_add_ps(h, _mm256_mul_ps(_mm256_setzero_ps(), b));
    return h;
}

// Eight output values of one row from 16 source values at p: a and b hold the pairs' members.
// One channel: within-lane shuffles pick the even and odd values, leaving the outputs in the
// order 0 1 4 5 | 2 3 6 7; four channels: the pixel pairs are the two 128-bit halves.
template <int N>
QUEN_TARGET_AVX2 inline void LoadPairMembers(const float* p, __m256& a, __m256& b)
{
    const __m256 x0 = _mm256_loadu_ps(p), x1 = _mm256_loadu_ps(p + 8);
    if constexpr (N == 1) {
        a = _mm256_shuffle_ps(x0, x1, 0x88);
        b = _mm256_shuffle_ps(x0, x1, 0xDD);
    } else {
        a = _mm256_permute2f128_ps(x0, x1, 0x20);
        b = _mm256_permute2f128_ps(x0, x1, 0x31);
    }
}

template <int N, int kPads>
QUEN_TARGET_AVX2 void HalveAvx2(const float* r0, const float* r1, float* d, int dstW)
{
    const __m256 half = _mm256_set1_ps(0.5f);
    const int n = dstW * N;  // output values
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const float* p0 = r0 + 2 * i;
        const float* p1 = r1 + 2 * i;
        PrefetchAhead(p0);
        PrefetchAhead(p1);
        __m256 a0, b0, a1, b1;
        LoadPairMembers<N>(p0, a0, b0);
        LoadPairMembers<N>(p1, a1, b1);
        __m256 v = _mm256_add_ps(_mm256_mul_ps(half, PairHalf<kPads>(a0, b0)),
                                 _mm256_mul_ps(half, PairHalf<kPads>(a1, b1)));
        if constexpr (N == 1)
            v = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), 0xD8));
        _mm256_storeu_ps(d + i, v);
    }
    HalvePlain<N, kPads>(r0, r1, d, i / N, dstW);
}
#endif

}  // namespace

WidenScaleRowF32 WidenScaleRowF32Kernel()
{
#if QUEN_SIMD_X86
    if (UseAvx2Rows())
        return &WidenScaleAvx2;
#endif
    return nullptr;
}

template <int N>
GreyRowF32 GreyRowF32Kernel()
{
#if QUEN_SIMD_X86
    if constexpr (N == 3 || N == 4)
        if (UseAvx2Rows())
            return &GreyAvx2<N>;
#endif
    return nullptr;
}

template <int N>
HalveRowPairF32 HalveRowPairF32Kernel(int pads)
{
#if QUEN_SIMD_X86
    if constexpr (N == 1 || N == 4) {
        if (!UseAvx2Rows())
            return nullptr;
        switch (pads) {
        case 0: return &HalveAvx2<N, 0>;
        case 1: return &HalveAvx2<N, 1>;
        case 2: return &HalveAvx2<N, 2>;
        default: return nullptr;
        }
    }
#endif
    (void)pads;
    return nullptr;
}

template GreyRowF32 GreyRowF32Kernel<3>();
template GreyRowF32 GreyRowF32Kernel<4>();
template HalveRowPairF32 HalveRowPairF32Kernel<1>(int);
template HalveRowPairF32 HalveRowPairF32Kernel<2>(int);
template HalveRowPairF32 HalveRowPairF32Kernel<3>(int);
template HalveRowPairF32 HalveRowPairF32Kernel<4>(int);

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
