#pragma once
// Small numeric helpers shared by the kernel sources (not part of the kernel interface).

#include <cstdint>
#include <type_traits>

// Hot row loops are compiled twice, for the x86-64 baseline and for AVX2, and the loader picks
// the one the processor runs (an ifunc). ThreadSanitizer cannot start under an ifunc resolver,
// so its builds keep the baseline only.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define QUEN_KERNEL_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QUEN_KERNEL_CLONES
#endif

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

// Float to byte: rounded to nearest (halves up), saturated to 0..255; NaN gives 0.
inline std::uint8_t SatRoundU8(float v)
{
    // The half is added before the clamps: in this order the vectoriser accepts the loops.
    v = v + 0.5f;
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    return static_cast<std::uint8_t>(static_cast<int>(v));
}

// Float to byte: truncated toward zero, saturated to 0..255; NaN gives 0.
inline std::uint8_t SatTruncU8(float v)
{
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    return static_cast<std::uint8_t>(static_cast<int>(v));
}

// Integer to byte, saturated.
inline std::uint8_t SatU8(int v)
{
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Converts an accumulated float to the element type: bytes rounded and saturated, floats as is.
// One float element of a 2:1 shrink: the separable path's operations in its order, kPads
// zero-weight taps on the pair's second pixel included (they turn an infinite pixel into NaN).
// e is the element's index in the source rows, n the channel count.
template <int kPads>
inline float HalveFloatElement(const float* r0, const float* r1, int e, int n)
{
    float h0 = (0.0f + 0.5f * r0[e]) + 0.5f * r0[e + n];
    float h1 = (0.0f + 0.5f * r1[e]) + 0.5f * r1[e + n];
    for (int k = 0; k < kPads; ++k) {
        h0 += 0.0f * r0[e + n];
        h1 += 0.0f * r1[e + n];
    }
    return 0.5f * h0 + 0.5f * h1;
}

template <typename T>
inline T FromAccum(float v)
{
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return SatRoundU8(v);
    else
        return static_cast<T>(v);
}

// q = round(x / d) for a positive divisor d and integer sums x >= 0, halves up (halves away
// from zero once the caller has taken the sign out): floor((x + d / 2) / d). While every
// dividend stays below 2^21 the quotient is computed as float((x + d/2)) * (1/d) + 0.5/d,
// truncated: the float error is below 2^-22 of the quotient, less than the 0.5/d margin, so the
// result is exact and the loop vectorises; larger dividends divide as integers.
class RoundingDivider {
public:
    static constexpr std::uint64_t kFloatLimit = std::uint64_t(1) << 21;

    RoundingDivider(std::uint32_t d, std::uint64_t maxSum)
        : m_d(d),
          m_half(d / 2),
          m_float(d > 0 && maxSum + d / 2 < kFloatLimit),
          m_inv(d > 0 ? 1.0f / static_cast<float>(d) : 0.0f),
          m_eps(d > 0 ? 0.5f / static_cast<float>(d) : 0.0f)
    {}

    bool UsesFloat() const { return m_float; }
    std::uint32_t Divisor() const { return m_d; }
    std::uint32_t Half() const { return m_half; }
    float Inverse() const { return m_inv; }
    float Epsilon() const { return m_eps; }

    // The rounded quotient of one non-negative sum (plain form, any size).
    std::uint64_t Divide(std::uint64_t x) const { return (x + m_half) / m_d; }

private:
    std::uint32_t m_d;
    std::uint32_t m_half;
    bool m_float;
    float m_inv;
    float m_eps;
};

// Writes round(sum / d), saturated to a byte, for n sums (negative sums give 0).
template <typename Sum>
QUEN_KERNEL_CLONES void DivideRoundRow(const Sum* __restrict sums, std::uint8_t* __restrict d, int n,
                                       const RoundingDivider& div)
{
    if (div.UsesFloat()) {
        const float inv = div.Inverse(), eps = div.Epsilon(), half = static_cast<float>(div.Half());
        for (int i = 0; i < n; ++i) {
            // Selects between values only (no arithmetic under the condition) so that the loop
            // vectorises; a sum of 0 still gives (half * inv + eps) < 1, i.e. 0.
            float x = static_cast<float>(static_cast<std::int32_t>(sums[i]));
            x = x > 0.0f ? x : 0.0f;
            const int qi = static_cast<int>((x + half) * inv + eps);
            d[i] = static_cast<std::uint8_t>(qi > 255 ? 255 : qi);
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const std::int64_t x = static_cast<std::int64_t>(sums[i]);
        const std::uint64_t q = x > 0 ? div.Divide(static_cast<std::uint64_t>(x)) : 0;
        d[i] = static_cast<std::uint8_t>(q > 255 ? 255 : q);
    }
}

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
