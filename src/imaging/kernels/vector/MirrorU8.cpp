#include "imaging/kernels/vector/MirrorU8.h"

#include <cstring>

#include "imaging/kernels/vector/SimdSupport.h"

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

namespace {

#if QUEN_SIMD_X86
// Blocks of 8 pixels from both ends trade places, each reversed by one permute: one pass over
// the row, no scratch row. The middle (fewer than 16 pixels) is reversed pixel by pixel.
QUEN_TARGET_AVX2 void ReverseFourBytePixelsAvx2(std::uint8_t* row, int width)
{
    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    int i = 0, j = width - 8;
    for (; i + 8 <= j; i += 8, j -= 8) {
        __m256i* left = reinterpret_cast<__m256i*>(row + 4 * i);
        __m256i* right = reinterpret_cast<__m256i*>(row + 4 * j);
        const __m256i a = _mm256_loadu_si256(left);
        const __m256i b = _mm256_loadu_si256(right);
        _mm256_storeu_si256(left, _mm256_permutevar8x32_epi32(b, reverse));
        _mm256_storeu_si256(right, _mm256_permutevar8x32_epi32(a, reverse));
    }
    for (int lo = i, hi = j + 7; lo < hi; ++lo, --hi) {
        std::uint32_t a, b;
        std::memcpy(&a, row + 4 * lo, 4);
        std::memcpy(&b, row + 4 * hi, 4);
        std::memcpy(row + 4 * lo, &b, 4);
        std::memcpy(row + 4 * hi, &a, 4);
    }
}
#endif

}  // namespace

ReverseRowInPlace ReverseFourBytePixelsKernel()
{
#if QUEN_SIMD_X86
    if (UseAvx2Rows())
        return &ReverseFourBytePixelsAvx2;
#endif
    return nullptr;
}

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
