#include "imaging/kernels/PixelKernels.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "imaging/kernels/KernelMath.h"
#include "imaging/kernels/vector/FloatRowsAvx2.h"
#include "imaging/kernels/vector/SimdSupport.h"

namespace OrvalisSDK {
namespace Kernels {

using Detail::SatRoundU8;

#if QUEN_SIMD_X86
namespace {

// d = the 96 bytes at p repeated over n bytes (the last repetition cut short).
QUEN_TARGET_AVX2 void FillPatternRowAvx2(const std::uint8_t* p, std::uint8_t* d, std::size_t n)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64));
    std::size_t i = 0;
    for (; i + 96 <= n; i += 96) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 32), b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 64), c);
    }
    std::memcpy(d + i, p, n - i);
}

}  // namespace
#endif

template <typename T, int N>
void SetColour(const T* value, T* dst, int dstStep, KSize roi)
{
    if (!value || !dst || !HasArea(roi))
        return;
    T v[N];
    for (int c = 0; c < N; ++c)
        v[c] = value[c];
    T* __restrict first = dst;
    for (int x = 0; x < roi.width; ++x)
        for (int c = 0; c < N; ++c)
            first[x * N + c] = v[c];
    const std::size_t rowBytes = static_cast<std::size_t>(roi.width) * N * sizeof(T);
#if QUEN_SIMD_X86
    // Byte images: the first row's first 96 bytes (whole pixels of 1 to 4 bytes) repeat from
    // vector registers, with no second stream of reads.
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        if (rowBytes >= 96 && Detail::UseAvx2Rows()) {
            for (int y = 1; y < roi.height; ++y)
                FillPatternRowAvx2(first, RowAt(dst, dstStep, y), rowBytes);
            return;
        }
    }
#endif
    // The remaining rows copy the first: a plain block copy streams faster than a pattern loop.
    for (int y = 1; y < roi.height; ++y)
        std::memcpy(RowAt(dst, dstStep, y), first, rowBytes);
}

template <typename T, int N>
void SetColourMasked(const T* value, T* dst, int dstStep, KSize roi, const std::uint8_t* mask, int maskStep)
{
    if (!value || !dst || !mask || !HasArea(roi))
        return;
    T v[N];
    for (int c = 0; c < N; ++c)
        v[c] = value[c];
    for (int y = 0; y < roi.height; ++y) {
        T* __restrict d = RowAt(dst, dstStep, y);
        const std::uint8_t* __restrict m = RowAt(mask, maskStep, y);
        for (int x = 0; x < roi.width; ++x) {
            const bool on = m[x] != 0;
            for (int c = 0; c < N; ++c)
                d[x * N + c] = on ? v[c] : d[x * N + c];
        }
    }
}

template <typename T, int N>
void SetChannel(T value, T* dstAtChannel, int dstStep, KSize roi)
{
    if (!dstAtChannel || !HasArea(roi))
        return;
    for (int y = 0; y < roi.height; ++y) {
        T* __restrict d = RowAt(dstAtChannel, dstStep, y);
        for (int x = 0; x < roi.width; ++x)
            d[x * N] = value;
    }
}

template <typename T, int N>
void Copy(const T* src, int srcStep, T* dst, int dstStep, KSize roi)
{
    if (!src || !dst || !HasArea(roi))
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(roi.width) * N * sizeof(T);
    if (srcStep == dstStep && static_cast<std::size_t>(srcStep) == rowBytes) {
        std::memmove(dst, src, rowBytes * static_cast<std::size_t>(roi.height));
        return;
    }
    for (int y = 0; y < roi.height; ++y)
        std::memmove(RowAt(dst, dstStep, y), RowAt(src, srcStep, y), rowBytes);
}

template <typename T, int N>
void CopyMasked(const T* src, int srcStep, T* dst, int dstStep, KSize roi, const std::uint8_t* mask,
                int maskStep)
{
    if (!src || !dst || !mask || !HasArea(roi))
        return;
    for (int y = 0; y < roi.height; ++y) {
        const T* __restrict s = RowAt(src, srcStep, y);
        T* __restrict d = RowAt(dst, dstStep, y);
        const std::uint8_t* __restrict m = RowAt(mask, maskStep, y);
        for (int x = 0; x < roi.width; ++x) {
            const bool on = m[x] != 0;
            for (int c = 0; c < N; ++c)
                d[x * N + c] = on ? s[x * N + c] : d[x * N + c];
        }
    }
}

template <typename T, int N>
void CopyPlaneToChannel(const T* src, int srcStep, T* dstAtChannel, int dstStep, KSize roi)
{
    CopyChannelToChannel<T, 1, N>(src, srcStep, dstAtChannel, dstStep, roi);
}

template <typename T, int N>
void CopyChannelToPlane(const T* srcAtChannel, int srcStep, T* dst, int dstStep, KSize roi)
{
    CopyChannelToChannel<T, N, 1>(srcAtChannel, srcStep, dst, dstStep, roi);
}

template <typename T, int NS, int ND>
void CopyChannelToChannel(const T* srcAtChannel, int srcStep, T* dstAtChannel, int dstStep, KSize roi)
{
    if (!srcAtChannel || !dstAtChannel || !HasArea(roi))
        return;
    for (int y = 0; y < roi.height; ++y) {
        const T* __restrict s = RowAt(srcAtChannel, srcStep, y);
        T* __restrict d = RowAt(dstAtChannel, dstStep, y);
        for (int x = 0; x < roi.width; ++x)
            d[x * ND] = s[x * NS];
    }
}

template <typename T, int N>
void InterleavePlanes(const T* const* planes, const int* planeSteps, T* dst, int dstStep, KSize roi)
{
    if (!planes || !planeSteps || !dst || !HasArea(roi))
        return;
    for (int c = 0; c < N; ++c)
        if (!planes[c])
            return;
    for (int y = 0; y < roi.height; ++y) {
        T* __restrict d = RowAt(dst, dstStep, y);
        const T* rows[N];
        for (int c = 0; c < N; ++c)
            rows[c] = RowAt(planes[c], planeSteps[c], y);
        for (int x = 0; x < roi.width; ++x)
            for (int c = 0; c < N; ++c)
                d[x * N + c] = rows[c][x];
    }
}

template <typename T, int N>
void CopyReplicateBorder(const T* src, int srcStep, KSize srcSize, T* dst, int dstStep, KSize dstSize,
                         int top, int left)
{
    if (!src || !dst || !HasArea(srcSize) || top < 0 || left < 0)
        return;
    if (dstSize.width - left < srcSize.width || dstSize.height - top < srcSize.height)
        return;
    const std::size_t srcRowBytes = static_cast<std::size_t>(srcSize.width) * N * sizeof(T);
    const int right = dstSize.width - left - srcSize.width;
    for (int y = 0; y < dstSize.height; ++y) {
        int sy = y - top;
        sy = sy < 0 ? 0 : (sy >= srcSize.height ? srcSize.height - 1 : sy);
        const T* __restrict s = RowAt(src, srcStep, sy);
        T* __restrict d = RowAt(dst, dstStep, y);
        for (int x = 0; x < left; ++x)
            for (int c = 0; c < N; ++c)
                d[x * N + c] = s[c];
        std::memcpy(d + static_cast<std::size_t>(left) * N, s, srcRowBytes);
        const T* last = s + static_cast<std::size_t>(srcSize.width - 1) * N;
        T* tail = d + static_cast<std::size_t>(left + srcSize.width) * N;
        for (int x = 0; x < right; ++x)
            for (int c = 0; c < N; ++c)
                tail[x * N + c] = last[c];
    }
}

namespace {

// One row of ScaleF32ToU8 (n values), plain form. Adding and removing 1.5 * 2^23 rounds a value
// to nearest with halves to even (the default rounding mode). The rounding comes before the
// clamps: in this order the compiler keeps the clamps as selects. The order changes no result:
// values rounded outside 0..255 clamp to the same ends, infinities stay infinite, and NaN stays
// NaN until the first clamp maps it to 0.
void ScaleF32ToU8RowPlain(const float* __restrict s, std::uint8_t* __restrict d, int n, float lower,
                          float scale)
{
    const float kRound = 12582912.0f;
    for (int i = 0; i < n; ++i) {
        float t = (s[i] - lower) * scale;
        t = (t + kRound) - kRound;
        t = t > 0.0f ? t : 0.0f;  // also maps NaN to 0
        t = t < 255.0f ? t : 255.0f;
        d[i] = static_cast<std::uint8_t>(static_cast<int>(t));
    }
}

#if QUEN_SIMD_X86
// The vector forms clamp first and then convert in the current rounding mode (halves to even by
// default, as the added constant rounds): the clamp bounds are integers, so clamping before or
// after rounding gives the same value in every mode. max(t, 0) returns its second operand when
// t is NaN, so NaN gives 0; infinities clamp to the ends. No fused multiply-add is used: the
// product is rounded as in the plain loop.
inline __m128i ScaleF32ToI32Sse2(const float* s, __m128 lower, __m128 scale)
{
    __m128 t = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(s), lower), scale);
    t = _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    return _mm_cvtps_epi32(t);
}

void ScaleF32ToU8RowSse2(const float* s, std::uint8_t* d, int n, float lower, float scale)
{
    const __m128 lo = _mm_set1_ps(lower), sc = _mm_set1_ps(scale);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i a =
            _mm_packs_epi32(ScaleF32ToI32Sse2(s + i, lo, sc), ScaleF32ToI32Sse2(s + i + 4, lo, sc));
        const __m128i b =
            _mm_packs_epi32(ScaleF32ToI32Sse2(s + i + 8, lo, sc), ScaleF32ToI32Sse2(s + i + 12, lo, sc));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(a, b));
    }
    ScaleF32ToU8RowPlain(s + i, d + i, n - i, lower, scale);
}

QUEN_TARGET_AVX2 inline __m256i ScaleF32ToI32Avx2(const float* s, __m256 lower, __m256 scale)
{
    __m256 t = _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(s), lower), scale);
    t = _mm256_min_ps(_mm256_max_ps(t, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    return _mm256_cvtps_epi32(t);
}

QUEN_TARGET_AVX2 void ScaleF32ToU8RowAvx2(const float* s, std::uint8_t* d, int n, float lower, float scale)
{
    const __m256 lo = _mm256_set1_ps(lower), sc = _mm256_set1_ps(scale);
    // The packs work within 128-bit lanes: the result's 4-byte groups come out in the order
    // 0 2 4 6 1 3 5 7 and are put back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    constexpr int kPrefetchAhead = 1024;  // floats
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        // The loop waits on memory: both cache lines of the step 4 KiB ahead are asked for early
        // (prefetches never fault, also past the row's end).
        _mm_prefetch(reinterpret_cast<const char*>(s + i + kPrefetchAhead), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(s + i + kPrefetchAhead + 16), _MM_HINT_T0);
        const __m256i a =
            _mm256_packs_epi32(ScaleF32ToI32Avx2(s + i, lo, sc), ScaleF32ToI32Avx2(s + i + 8, lo, sc));
        const __m256i b =
            _mm256_packs_epi32(ScaleF32ToI32Avx2(s + i + 16, lo, sc), ScaleF32ToI32Avx2(s + i + 24, lo, sc));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), bytes);
    }
    ScaleF32ToU8RowSse2(s + i, d + i, n - i, lower, scale);
}
#endif

using ScaleF32ToU8RowFn = void (*)(const float*, std::uint8_t*, int, float, float);

ScaleF32ToU8RowFn ScaleF32ToU8RowKernel()
{
#if QUEN_SIMD_X86
    if (Detail::UseAvx2Rows())
        return &ScaleF32ToU8RowAvx2;
    if (Detail::UseSse2Rows())
        return &ScaleF32ToU8RowSse2;
    return &ScaleF32ToU8RowPlain;
#else
    return &ScaleF32ToU8RowPlain;
#endif
}

// One row of ColourToGreyThousandths (width pixels of N channels).
template <int N>
QUEN_KERNEL_CLONES void GreyThousandthsRow(const std::uint8_t* __restrict s, std::uint8_t* __restrict d,
                                           int width, int wr, int wg, int wb)
{
    for (int x = 0; x < width; ++x) {
        const int v = s[x * N] * wr + s[x * N + 1] * wg + s[x * N + 2] * wb;
        // |v| < 2^20, so v + 0.5 is exact in float, and the quotient's fraction lies in
        // [0.0005, 0.9995]: the float error (below 1e-4) cannot carry it past an integer, and
        // the truncation equals the integer division for positive v.
        // A v <= 0 gives a q <= 0, which the lower clamp turns into 0.
        const int q = static_cast<int>((static_cast<float>(v) + 0.5f) * 0.001f);
        d[x] = static_cast<std::uint8_t>(std::min(std::max(q, 0), 255));
    }
}

// GreyThousandthsRow for weights >= 0 whose sum is at most 1000, in 16-bit lanes (twice as many
// per vector, no 32-bit products). Each weight splits as 8 * h + l (l < 8), so the weighted sum
// is v = 8 * H + L with H = sum h * c <= 125 * 255 and L = sum l * c <= 21 * 255, both within 16
// bits, and floor(v / 8) = H + floor(L / 8) <= 31875. Its quotient by 125 is the product with
// ceil(2^22 / 125) = 33555 shifted down by 22, exact for every dividend up to 31875, and
// floor(floor(v / 8) / 125) = floor(v / 1000): the same truncated thousandths.
template <int N>
QUEN_KERNEL_CLONES void GreyThousandthsRow16(const std::uint8_t* __restrict s, std::uint8_t* __restrict d,
                                             int width, int wr, int wg, int wb)
{
    const auto hr = static_cast<std::uint16_t>(wr >> 3), hg = static_cast<std::uint16_t>(wg >> 3),
               hb = static_cast<std::uint16_t>(wb >> 3);
    const auto lr = static_cast<std::uint16_t>(wr & 7), lg = static_cast<std::uint16_t>(wg & 7),
               lb = static_cast<std::uint16_t>(wb & 7);
    for (int x = 0; x < width; ++x) {
        const std::uint16_t r = s[x * N], g = s[x * N + 1], b = s[x * N + 2];
        const auto high = static_cast<std::uint16_t>(hr * r + hg * g + hb * b);
        const auto low = static_cast<std::uint16_t>(lr * r + lg * g + lb * b);
        const auto eighths = static_cast<std::uint16_t>(high + (low >> 3));
        d[x] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(eighths) * 33555u) >> 22);
    }
}

#if QUEN_SIMD_X86
// Eight pixels of N channels (N = 3 or 4) at s as eight 4-byte pixels: for three channels the
// two 128-bit halves load pixels 0-3 and 4-7 (reading 4 bytes past the 24) and a shuffle spreads
// each half's pixels over 4 bytes, the fourth byte 0.
template <int N>
QUEN_TARGET_AVX2 inline __m256i LoadEightPixelsAvx2(const std::uint8_t* s)
{
    if constexpr (N == 4) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    } else {
        const __m256i halves = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12)), 1);
        const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2,
                                                -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        return _mm256_shuffle_epi8(halves, spread);
    }
}

// The 16 grey values of two groups of eight 4-byte pixels as 16-bit lanes (see below).
QUEN_TARGET_AVX2 inline __m256i GreyQuotientsAvx2(__m256i a, __m256i b, __m256i wh, __m256i wl,
                                                  __m256i reciprocal)
{
    const __m256i high = _mm256_hadd_epi16(_mm256_maddubs_epi16(a, wh), _mm256_maddubs_epi16(b, wh));
    const __m256i low = _mm256_hadd_epi16(_mm256_maddubs_epi16(a, wl), _mm256_maddubs_epi16(b, wl));
    const __m256i eighths = _mm256_add_epi16(high, _mm256_srli_epi16(low, 3));
    return _mm256_srli_epi16(_mm256_mulhi_epu16(eighths, reciprocal), 6);
}

// GreyThousandthsRow16 on 32 pixels at a time, with the same split weights and the same exact
// integer steps: the byte-by-weight products summed in pairs (multiply-add of unsigned bytes
// by signed bytes, weights at most 125: no pair sum saturates), the pairs of a pixel added, then
// eighths = H + (L >> 3) and ((eighths * 33555) >> 16) >> 6. The row's last pixels (fewer than
// 32, or 34 for three channels, whose loads read past the block) take the plain loop.
template <int N>
QUEN_TARGET_AVX2 void GreyThousandthsRowAvx2(const std::uint8_t* s, std::uint8_t* d, int width, int wr,
                                             int wg, int wb)
{
    const auto h = [](int w) { return static_cast<char>(w >> 3); };
    const auto l = [](int w) { return static_cast<char>(w & 7); };
    const __m256i wh = _mm256_setr_epi8(h(wr), h(wg), h(wb), 0, h(wr), h(wg), h(wb), 0, h(wr), h(wg), h(wb),
                                        0, h(wr), h(wg), h(wb), 0, h(wr), h(wg), h(wb), 0, h(wr), h(wg),
                                        h(wb), 0, h(wr), h(wg), h(wb), 0, h(wr), h(wg), h(wb), 0);
    const __m256i wl = _mm256_setr_epi8(l(wr), l(wg), l(wb), 0, l(wr), l(wg), l(wb), 0, l(wr), l(wg), l(wb),
                                        0, l(wr), l(wg), l(wb), 0, l(wr), l(wg), l(wb), 0, l(wr), l(wg),
                                        l(wb), 0, l(wr), l(wg), l(wb), 0, l(wr), l(wg), l(wb), 0);
    const __m256i reciprocal = _mm256_set1_epi16(static_cast<short>(33555));
    // Lane-wise packing leaves the 4-pixel groups in the order 0 2 4 6 1 3 5 7.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const int reach = N == 3 ? 34 : 32;
    int x = 0;
    for (; x + reach <= width; x += 32) {
        const std::uint8_t* p = s + x * N;
        const __m256i q0 = GreyQuotientsAvx2(LoadEightPixelsAvx2<N>(p), LoadEightPixelsAvx2<N>(p + 8 * N), wh,
                                             wl, reciprocal);
        const __m256i q1 = GreyQuotientsAvx2(LoadEightPixelsAvx2<N>(p + 16 * N),
                                             LoadEightPixelsAvx2<N>(p + 24 * N), wh, wl, reciprocal);
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(q0, q1), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), bytes);
    }
    GreyThousandthsRow16<N>(s + x * N, d + x, width - x, wr, wg, wb);
}
#endif

// The row loop of ColourToGreyThousandths for its weights.
template <int N>
auto GreyThousandthsRowKernel(int wr, int wg, int wb)
{
    const bool narrow = wr >= 0 && wg >= 0 && wb >= 0 && wr + wg + wb <= 1000;
    if (!narrow)
        return &GreyThousandthsRow<N>;
#if QUEN_SIMD_X86
    if (Detail::UseAvx2Rows())
        return &GreyThousandthsRowAvx2<N>;
#endif
    return &GreyThousandthsRow16<N>;
}

}  // namespace

template <int N>
void ScaleF32ToU8(const float* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi, float lower,
                  float upper)
{
    if (!src || !dst || !HasArea(roi) || !(upper > lower))
        return;
    const float scale = 255.0f / (upper - lower);
    const ScaleF32ToU8RowFn row = ScaleF32ToU8RowKernel();
    for (int y = 0; y < roi.height; ++y)
        row(RowAt(src, srcStep, y), RowAt(dst, dstStep, y), roi.width * N, lower, scale);
}

template <int N>
void ColourToGreyThousandths(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi,
                             int wr, int wg, int wb)
{
    static_assert(N >= 3, "colour to grey needs three colour channels");
    if (!src || !dst || !HasArea(roi))
        return;
    const auto row = GreyThousandthsRowKernel<N>(wr, wg, wb);
    for (int y = 0; y < roi.height; ++y)
        row(RowAt(src, srcStep, y), RowAt(dst, dstStep, y), roi.width, wr, wg, wb);
}

template <int N>
void ScaleU8ToF32(const std::uint8_t* src, int srcStep, float* dst, int dstStep, KSize roi, float lower,
                  float upper)
{
    if (!src || !dst || !HasArea(roi))
        return;
    const float scale = (upper - lower) / 255.0f;
    const int n = roi.width * N;
    if (const Detail::WidenScaleRowF32 row = Detail::WidenScaleRowF32Kernel()) {
        for (int y = 0; y < roi.height; ++y)
            row(RowAt(src, srcStep, y), RowAt(dst, dstStep, y), n, lower, scale);
        return;
    }
    for (int y = 0; y < roi.height; ++y) {
        const std::uint8_t* __restrict s = RowAt(src, srcStep, y);
        float* __restrict d = RowAt(dst, dstStep, y);
        for (int i = 0; i < n; ++i)
            d[i] = lower + static_cast<float>(s[i]) * scale;
    }
}

template <int N>
void ScaleU16ToU8(const std::uint16_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi)
{
    if (!src || !dst || !HasArea(roi))
        return;
    const int n = roi.width * N;
    for (int y = 0; y < roi.height; ++y) {
        const std::uint16_t* __restrict s = RowAt(src, srcStep, y);
        std::uint8_t* __restrict d = RowAt(dst, dstStep, y);
        for (int i = 0; i < n; ++i)
            d[i] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(s[i]) * 255u + 32767u) / 65535u);
    }
}

template <typename T, int N>
void ColourToGrey(const T* src, int srcStep, T* dst, int dstStep, KSize roi, const float* coefficients)
{
    static_assert(N >= 3, "colour to grey needs three colour channels");
    if (!src || !dst || !coefficients || !HasArea(roi))
        return;
    if constexpr (std::is_same_v<T, float>) {
        if (const Detail::GreyRowF32 row = Detail::GreyRowF32Kernel<N>()) {
            for (int y = 0; y < roi.height; ++y)
                row(RowAt(src, srcStep, y), RowAt(dst, dstStep, y), roi.width, coefficients);
            return;
        }
    }
    const float c0 = coefficients[0], c1 = coefficients[1], c2 = coefficients[2];
    for (int y = 0; y < roi.height; ++y) {
        const T* __restrict s = RowAt(src, srcStep, y);
        T* __restrict d = RowAt(dst, dstStep, y);
        for (int x = 0; x < roi.width; ++x) {
            const float g = c0 * static_cast<float>(s[x * N]) + c1 * static_cast<float>(s[x * N + 1]) +
                            c2 * static_cast<float>(s[x * N + 2]);
            d[x] = Detail::FromAccum<T>(g);
        }
    }
}

template <typename T, int N>
void ColourToGreyFixed(const T* src, int srcStep, T* dst, int dstStep, KSize roi)
{
    static const float kCoefficients[3] = {0.299f, 0.587f, 0.114f};
    ColourToGrey<T, N>(src, srcStep, dst, dstStep, roi, kCoefficients);
}

#define QUEN_PIXEL_KERNELS_TN(T, N)                                                          \
    template void SetColour<T, N>(const T*, T*, int, KSize);                                 \
    template void SetColourMasked<T, N>(const T*, T*, int, KSize, const std::uint8_t*, int); \
    template void SetChannel<T, N>(T, T*, int, KSize);                                       \
    template void Copy<T, N>(const T*, int, T*, int, KSize);                                 \
    template void CopyMasked<T, N>(const T*, int, T*, int, KSize, const std::uint8_t*, int); \
    template void CopyPlaneToChannel<T, N>(const T*, int, T*, int, KSize);                   \
    template void CopyChannelToPlane<T, N>(const T*, int, T*, int, KSize);                   \
    template void CopyChannelToChannel<T, N, 1>(const T*, int, T*, int, KSize);              \
    template void CopyChannelToChannel<T, N, 2>(const T*, int, T*, int, KSize);              \
    template void CopyChannelToChannel<T, N, 3>(const T*, int, T*, int, KSize);              \
    template void CopyChannelToChannel<T, N, 4>(const T*, int, T*, int, KSize);              \
    template void InterleavePlanes<T, N>(const T* const*, const int*, T*, int, KSize);       \
    template void CopyReplicateBorder<T, N>(const T*, int, KSize, T*, int, KSize, int, int);

#define QUEN_PIXEL_KERNELS_N(N)                                                                \
    QUEN_PIXEL_KERNELS_TN(std::uint8_t, N)                                                     \
    QUEN_PIXEL_KERNELS_TN(float, N)                                                            \
    template void ScaleF32ToU8<N>(const float*, int, std::uint8_t*, int, KSize, float, float); \
    template void ScaleU8ToF32<N>(const std::uint8_t*, int, float*, int, KSize, float, float); \
    template void ScaleU16ToU8<N>(const std::uint16_t*, int, std::uint8_t*, int, KSize);

QUEN_PIXEL_KERNELS_N(1)
QUEN_PIXEL_KERNELS_N(2)
QUEN_PIXEL_KERNELS_N(3)
QUEN_PIXEL_KERNELS_N(4)

template void ColourToGrey<std::uint8_t, 3>(const std::uint8_t*, int, std::uint8_t*, int, KSize,
                                            const float*);
template void ColourToGrey<std::uint8_t, 4>(const std::uint8_t*, int, std::uint8_t*, int, KSize,
                                            const float*);
template void ColourToGrey<float, 3>(const float*, int, float*, int, KSize, const float*);
template void ColourToGrey<float, 4>(const float*, int, float*, int, KSize, const float*);
template void ColourToGreyThousandths<3>(const std::uint8_t*, int, std::uint8_t*, int, KSize, int, int, int);
template void ColourToGreyThousandths<4>(const std::uint8_t*, int, std::uint8_t*, int, KSize, int, int, int);
template void ColourToGreyFixed<std::uint8_t, 3>(const std::uint8_t*, int, std::uint8_t*, int, KSize);
template void ColourToGreyFixed<std::uint8_t, 4>(const std::uint8_t*, int, std::uint8_t*, int, KSize);
template void ColourToGreyFixed<float, 3>(const float*, int, float*, int, KSize);
template void ColourToGreyFixed<float, 4>(const float*, int, float*, int, KSize);

#undef QUEN_PIXEL_KERNELS_N
#undef QUEN_PIXEL_KERNELS_TN

}  // namespace Kernels
}  // namespace OrvalisSDK
