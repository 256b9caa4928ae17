#include "imaging/kernels/vector/ResizeTwoTapU8.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "imaging/kernels/KernelMath.h"
#include "imaging/kernels/vector/SimdSupport.h"

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

#if QUEN_SIMD_X86
namespace {

// Output elements go in blocks of 8. A block whose 16 source bytes (8 per tap) lie within 16
// bytes of the row is gathered by one load of those 16 bytes into both halves of a vector and
// two byte shuffles that put each tap's bytes, zero-extended, into 32-bit lanes. The other
// blocks (shrinking by more than about 2, and the blocks at the row's right end whose load
// would pass the last source pixel) are computed one element at a time with the same arithmetic.
constexpr int kBlock = 8;

struct HorizontalTable {
    int n = 0;                        // output elements per row
    std::vector<float> w0, w1;        // per output element
    std::vector<int> i0, i1;          // per output element: source element indices
    std::vector<int> base;            // per block: first source byte of the load, or -1
    std::vector<unsigned char> mask;  // per block: 32 shuffle bytes for tap 0, then 32 for tap 1
};

HorizontalTable MakeHorizontalTable(const int* xIndex, const float* xWeight, int xMaxIndex, int dstW,
                                    int channels)
{
    HorizontalTable t;
    t.n = dstW * channels;
    t.w0.resize(static_cast<std::size_t>(t.n));
    t.w1.resize(static_cast<std::size_t>(t.n));
    t.i0.resize(static_cast<std::size_t>(t.n));
    t.i1.resize(static_cast<std::size_t>(t.n));
    for (int x = 0; x < dstW; ++x)
        for (int c = 0; c < channels; ++c) {
            const std::size_t e = static_cast<std::size_t>(x) * channels + c;
            t.i0[e] = xIndex[2 * x] + c;
            t.i1[e] = xIndex[2 * x + 1] + c;
            t.w0[e] = xWeight[2 * x];
            t.w1[e] = xWeight[2 * x + 1];
        }
    const int limit = (xMaxIndex + 1) * channels;  // source bytes the row may read
    const int blocks = t.n / kBlock;
    t.base.assign(static_cast<std::size_t>(blocks), -1);
    // 0x80 clears a byte: the three upper bytes of every 32-bit lane.
    t.mask.assign(static_cast<std::size_t>(blocks) * 64, 0x80);
    for (int b = 0; b < blocks; ++b) {
        const std::size_t e0 = static_cast<std::size_t>(b) * kBlock;
        int lo = t.i0[e0], hi = t.i0[e0];
        for (int k = 0; k < kBlock; ++k) {
            lo = std::min({lo, t.i0[e0 + k], t.i1[e0 + k]});
            hi = std::max({hi, t.i0[e0 + k], t.i1[e0 + k]});
        }
        if (hi - lo >= 16 || lo + 16 > limit)
            continue;
        t.base[static_cast<std::size_t>(b)] = lo;
        unsigned char* m = &t.mask[static_cast<std::size_t>(b) * 64];
        // Element k lands in lane k: the vector's two halves hold the same 16 bytes, so lanes
        // 4..7 (the upper half) index them as lanes 0..3 do.
        for (int k = 0; k < kBlock; ++k) {
            m[4 * k] = static_cast<unsigned char>(t.i0[e0 + k] - lo);
            m[32 + 4 * k] = static_cast<unsigned char>(t.i1[e0 + k] - lo);
        }
    }
    return t;
}

// One element of the horizontal pass: the taps' products and their sum, each rounded to float
// (the separable path adds them to 0 first, which changes no value: both are >= 0).
inline float HorizontalElement(const std::uint8_t* s, const HorizontalTable& t, std::size_t e)
{
    return t.w0[e] * static_cast<float>(s[t.i0[e]]) + t.w1[e] * static_cast<float>(s[t.i1[e]]);
}

QUEN_TARGET_AVX2 void HorizontalRowAvx2(const std::uint8_t* __restrict s, const HorizontalTable& t,
                                        float* __restrict out)
{
    // The table's arrays by plain pointers: stores to out cannot change them.
    const float* __restrict w0 = t.w0.data();
    const float* __restrict w1 = t.w1.data();
    const int* __restrict bases = t.base.data();
    const unsigned char* __restrict masks = t.mask.data();
    const int blocks = t.n / kBlock;
    for (int b = 0; b < blocks; ++b) {
        const std::size_t e = static_cast<std::size_t>(b) * kBlock;
        const int base = bases[b];
        if (base < 0) {
            for (std::size_t k = e; k < e + kBlock; ++k)
                out[k] = HorizontalElement(s, t, k);
            continue;
        }
        const __m256i bytes =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + base)));
        const __m256i* m = reinterpret_cast<const __m256i*>(masks + static_cast<std::size_t>(b) * 64);
        const __m256 a = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes, _mm256_loadu_si256(m)));
        const __m256 c = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes, _mm256_loadu_si256(m + 1)));
        const __m256 h = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(w0 + e), a),
                                       _mm256_mul_ps(_mm256_loadu_ps(w1 + e), c));
        _mm256_storeu_ps(out + e, h);
    }
    for (std::size_t k = static_cast<std::size_t>(blocks) * kBlock; k < static_cast<std::size_t>(t.n); ++k)
        out[k] = HorizontalElement(s, t, k);
}

QUEN_TARGET_AVX2 inline __m256i VerticalI32Avx2(const float* r0, const float* r1, __m256 w0, __m256 w1)
{
    const __m256 v =
        _mm256_add_ps(_mm256_mul_ps(w0, _mm256_loadu_ps(r0)), _mm256_mul_ps(w1, _mm256_loadu_ps(r1)));
    // SatRoundU8: the half added, then truncation. Its clamps are left to the saturating packs:
    // linear weights lie in 0..1 and the values in 0..255, so every sum is finite and far from
    // the 32-bit range.
    return _mm256_cvttps_epi32(_mm256_add_ps(v, _mm256_set1_ps(0.5f)));
}

// d = SatRoundU8(w0 * r0 + w1 * r1) for n elements. A weight w1 of 0 adds an exact 0 to the
// first product, the value the separable path gives by leaving the tap out.
QUEN_TARGET_AVX2 void VerticalRowAvx2(const float* r0, const float* r1, float w0, float w1, std::uint8_t* d,
                                      int n)
{
    const __m256 v0 = _mm256_set1_ps(w0), v1 = _mm256_set1_ps(w1);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int e = 0;
    for (; e + 32 <= n; e += 32) {
        const __m256i a = _mm256_packs_epi32(VerticalI32Avx2(r0 + e, r1 + e, v0, v1),
                                             VerticalI32Avx2(r0 + e + 8, r1 + e + 8, v0, v1));
        const __m256i b = _mm256_packs_epi32(VerticalI32Avx2(r0 + e + 16, r1 + e + 16, v0, v1),
                                             VerticalI32Avx2(r0 + e + 24, r1 + e + 24, v0, v1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + e),
                            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), order));
    }
    for (; e < n; ++e)
        d[e] = SatRoundU8(w0 * r0[e] + w1 * r1[e]);
}

}  // namespace
#endif

template <int N>
bool ResizeTwoTapU8(const std::uint8_t* src, int srcStep, const int* xIndex, const float* xWeight,
                    int xMaxIndex, const int* yIndex, const float* yWeight, std::uint8_t* dst, int dstStep,
                    KSize dstRoi)
{
#if QUEN_SIMD_X86
    if (!UseAvx2Rows())
        return false;
    const HorizontalTable table = MakeHorizontalTable(xIndex, xWeight, xMaxIndex, dstRoi.width, N);
    const int n = table.n;
    // Two cached horizontal rows: each source row is filtered once while consecutive output
    // rows share it.
    std::vector<float> cache(static_cast<std::size_t>(2) * n);
    int tag[2] = {-1, -1};
    for (int y = 0; y < dstRoi.height; ++y) {
        const int* ry = &yIndex[2 * y];
        int slotOf[2] = {-1, -1};
        for (int t = 0; t < 2; ++t) {
            const int r = ry[t];
            int slot = tag[0] == r ? 0 : (tag[1] == r ? 1 : -1);
            if (slot < 0) {
                // The slot the other tap of this row does not need.
                slot = t == 1 ? 1 - slotOf[0] : (tag[0] == ry[1] ? 1 : 0);
                HorizontalRowAvx2(RowAt(src, srcStep, r), table, &cache[static_cast<std::size_t>(slot) * n]);
                tag[slot] = r;
            }
            slotOf[t] = slot;
        }
        VerticalRowAvx2(&cache[static_cast<std::size_t>(slotOf[0]) * n],
                        &cache[static_cast<std::size_t>(slotOf[1]) * n], yWeight[2 * y], yWeight[2 * y + 1],
                        RowAt(dst, dstStep, y), n);
    }
    return true;
#else
    (void)src, (void)srcStep, (void)xIndex, (void)xWeight, (void)xMaxIndex, (void)yIndex, (void)yWeight,
        (void)dst, (void)dstStep, (void)dstRoi;
    return false;
#endif
}

template bool ResizeTwoTapU8<1>(const std::uint8_t*, int, const int*, const float*, int, const int*,
                                const float*, std::uint8_t*, int, KSize);
template bool ResizeTwoTapU8<2>(const std::uint8_t*, int, const int*, const float*, int, const int*,
                                const float*, std::uint8_t*, int, KSize);
template bool ResizeTwoTapU8<3>(const std::uint8_t*, int, const int*, const float*, int, const int*,
                                const float*, std::uint8_t*, int, KSize);
template bool ResizeTwoTapU8<4>(const std::uint8_t*, int, const int*, const float*, int, const int*,
                                const float*, std::uint8_t*, int, KSize);

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
