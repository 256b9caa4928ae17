#include "imaging/kernels/vector/DecimateU8.h"

#include <cstring>

#include "imaging/kernels/vector/SimdSupport.h"

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

namespace {

template <int N>
void EverySecondPlain(const std::uint8_t* s, std::uint8_t* d, int from, int dstW)
{
    for (int x = from; x < dstW; ++x)
        std::memcpy(d + x * N, s + 2 * x * N, N);
}

#if QUEN_SIMD_X86
// One channel: 32 outputs per step from 64 source bytes, the even bytes kept in 16-bit lanes and
// packed (the pack works within lanes: 8-byte groups come out as 0 2 1 3). A step reads one byte
// past its last output's source, so the last step must leave at least one output to the tail.
// Four channels: 8 outputs per step from 16 pixels, the even 32-bit pixels picked by a float
// shuffle (same lane order); a step reads one pixel past its last output's source.
template <int N>
QUEN_TARGET_AVX2 void EverySecondAvx2(const std::uint8_t* s, std::uint8_t* d, int dstW)
{
    constexpr int kStep = N == 1 ? 32 : 8;
    int x = 0;
    for (; x + kStep < dstW; x += kStep) {
        const std::uint8_t* p = s + 2 * x * N;
        _mm_prefetch(reinterpret_cast<const char*>(p) + 4096, _MM_HINT_T0);
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        __m256i packed;
        if constexpr (N == 1) {
            const __m256i low = _mm256_set1_epi16(0xFF);
            packed = _mm256_packus_epi16(_mm256_and_si256(a, low), _mm256_and_si256(b, low));
        } else {
            packed =
                _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x * N), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    EverySecondPlain<N>(s, d, x, dstW);
}
#endif

}  // namespace

template <int N>
EverySecondPixelU8 EverySecondPixelU8Kernel()
{
#if QUEN_SIMD_X86
    if constexpr (N == 1 || N == 4)
        if (UseAvx2Rows())
            return &EverySecondAvx2<N>;
#endif
    return nullptr;
}

template EverySecondPixelU8 EverySecondPixelU8Kernel<1>();
template EverySecondPixelU8 EverySecondPixelU8Kernel<2>();
template EverySecondPixelU8 EverySecondPixelU8Kernel<3>();
template EverySecondPixelU8 EverySecondPixelU8Kernel<4>();

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
