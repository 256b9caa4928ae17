#include "imaging/kernels/vector/HalveU8.h"

#include "imaging/kernels/vector/SimdSupport.h"

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

namespace {

// The plain rounded mean of four for pixels [from, dstW) (the vector loops' last pixels).
template <int N>
void HalvePlain(const std::uint8_t* r0, const std::uint8_t* r1, std::uint8_t* d, int from, int dstW)
{
    for (int x = from; x < dstW; ++x)
        for (int c = 0; c < N; ++c) {
            const int e = 2 * x * N + c;
            d[x * N + c] = static_cast<std::uint8_t>((r0[e] + r0[e + N] + r1[e] + r1[e + N] + 2) >> 2);
        }
}

#if QUEN_SIMD_X86
// The sums of both rows' byte pairs in 16-bit lanes (multiply-add of the bytes by ones): at
// most 4 * 255, so nothing saturates; then the rounded quarter.
QUEN_TARGET_AVX2 inline __m256i RoundedQuarter(__m256i a, __m256i b)
{
    const __m256i ones = _mm256_set1_epi8(1);
    const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(a, ones), _mm256_maddubs_epi16(b, ones));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(2)), 2);
}

// The loops wait on memory: the lines 4 KiB ahead in both rows are asked for early (prefetches
// never fault, also past the rows' ends). One line per row and step of at most 64 bytes.
inline void Prefetch(const std::uint8_t* a, const std::uint8_t* b)
{
    _mm_prefetch(reinterpret_cast<const char*>(a + 4096), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(b + 4096), _MM_HINT_T0);
}

QUEN_TARGET_AVX2 inline __m256i Load(const std::uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

template <int N>
QUEN_TARGET_AVX2 inline __m256i LoadPairs(const std::uint8_t* p, __m256i interleave)
{
    if constexpr (N == 4)
        return _mm256_shuffle_epi8(Load(p), interleave);
    else
        return Load(p);
}

// One and four channels: 32 output values per step from 64 bytes of each row. Four-channel pairs
// are first interleaved channel by channel within each 16-byte lane (p0c0 p1c0 p0c1 p1c1 ...),
// so that adjacent bytes pair up as for one channel.
template <int N>
QUEN_TARGET_AVX2 void HalveAdjacentAvx2(const std::uint8_t* r0, const std::uint8_t* r1, std::uint8_t* d,
                                        int dstW)
{
    const __m256i interleave = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1,
                                                5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    const int n = dstW * N;  // output values
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const std::uint8_t* a = r0 + 2 * i;
        const std::uint8_t* b = r1 + 2 * i;
        Prefetch(a, b);
        const __m256i q0 = RoundedQuarter(LoadPairs<N>(a, interleave), LoadPairs<N>(b, interleave));
        const __m256i q1 = RoundedQuarter(LoadPairs<N>(a + 32, interleave), LoadPairs<N>(b + 32, interleave));
        // The pack works within lanes: 8-byte groups come out as 0 2 1 3.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(q0, q1), 0xD8));
    }
    HalvePlain<N>(r0, r1, d, i / N, dstW);
}

// Three channels: each 16-byte lane loads 4 pixels (2 pairs, 12 bytes) and pairs their bytes
// channel by channel; the lanes of one step hold source pixels 0-3 and 8-11, of the other 4-7
// and 12-15, so that after the pack each lane holds 4 output pixels (12 bytes) in order, which
// a shuffle moves to the lane's front. 8 output pixels (24 bytes) per step; the loads and the
// two 16-byte stores reach 4 bytes past the step, which the loop leaves to the plain tail.
QUEN_TARGET_AVX2 inline __m256i LoadLanes(const std::uint8_t* lo, const std::uint8_t* hi)
{
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
}

QUEN_TARGET_AVX2 void HalveThreeAvx2(const std::uint8_t* r0, const std::uint8_t* r1, std::uint8_t* d,
                                     int dstW)
{
    const __m256i pair = _mm256_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1, 0, 3, 1, 4, 2,
                                          5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1);
    const __m256i compact = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1, 0, 1, 2,
                                             3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
    int x = 0;
    // Step x reads source bytes up to 6 * x + 52 and writes output bytes up to 3 * x + 28.
    for (; x + 10 <= dstW; x += 8) {
        const std::uint8_t* a = r0 + 6 * x;
        const std::uint8_t* b = r1 + 6 * x;
        Prefetch(a, b);
        const __m256i q0 = RoundedQuarter(_mm256_shuffle_epi8(LoadLanes(a, a + 24), pair),
                                          _mm256_shuffle_epi8(LoadLanes(b, b + 24), pair));
        const __m256i q1 = RoundedQuarter(_mm256_shuffle_epi8(LoadLanes(a + 12, a + 36), pair),
                                          _mm256_shuffle_epi8(LoadLanes(b + 12, b + 36), pair));
        const __m256i bytes = _mm256_shuffle_epi8(_mm256_packus_epi16(q0, q1), compact);
        std::uint8_t* out = d + 3 * x;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(bytes, 1));
    }
    HalvePlain<3>(r0, r1, d, x, dstW);
}
#endif

}  // namespace

template <int N>
HalveRowPairU8 HalveRowPairU8Kernel()
{
#if QUEN_SIMD_X86
    if (!UseAvx2Rows())
        return nullptr;
    if constexpr (N == 1 || N == 4)
        return &HalveAdjacentAvx2<N>;
    else if constexpr (N == 3)
        return &HalveThreeAvx2;
#endif
    return nullptr;
}

template HalveRowPairU8 HalveRowPairU8Kernel<1>();
template HalveRowPairU8 HalveRowPairU8Kernel<2>();
template HalveRowPairU8 HalveRowPairU8Kernel<3>();
template HalveRowPairU8 HalveRowPairU8Kernel<4>();

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
