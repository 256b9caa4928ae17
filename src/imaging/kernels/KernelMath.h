#pragma once
// Small numeric helpers shared by the kernel sources (not part of the kernel interface).

#include <cstdint>
#include <type_traits>

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

// Float to byte: rounded to nearest (halves up), saturated to 0..255; NaN gives 0.
inline std::uint8_t SatRoundU8(float v) {
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    return static_cast<std::uint8_t>(static_cast<int>(v + 0.5f));
}

// Float to byte: truncated toward zero, saturated to 0..255; NaN gives 0.
inline std::uint8_t SatTruncU8(float v) {
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    return static_cast<std::uint8_t>(static_cast<int>(v));
}

// Integer to byte, saturated.
inline std::uint8_t SatU8(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Converts an accumulated float to the element type: bytes rounded and saturated, floats as is.
template <typename T>
inline T FromAccum(float v) {
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return SatRoundU8(v);
    else
        return static_cast<T>(v);
}

// Exact unsigned division by a constant d through a 32-bit multiplier, valid for every
// dividend up to the bound given to the constructor; Exact() is false when that bound is too
// large for the multiplier, and callers then divide plainly.
class UnsignedDivider {
public:
    UnsignedDivider(std::uint32_t d, std::uint64_t maxDividend) : m_d(d) {
        if (d == 0)
            return;
        if (d == 1) {
            m_exact = true;
            m_one = true;
            return;
        }
        const std::uint64_t m = ((std::uint64_t(1) << 32) + d - 1) / d;  // ceil(2^32 / d)
        const std::uint64_t e = m * d - (std::uint64_t(1) << 32);
        if (m <= 0xFFFFFFFFu && (e == 0 || maxDividend < (std::uint64_t(1) << 32) / e) &&
            maxDividend <= 0xFFFFFFFFu) {
            m_m = static_cast<std::uint32_t>(m);
            m_exact = true;
        }
    }
    bool Exact() const { return m_exact; }
    std::uint32_t Divide(std::uint32_t x) const {
        if (m_one)
            return x;
        if (m_exact)
            return static_cast<std::uint32_t>((std::uint64_t(x) * m_m) >> 32);
        return x / m_d;
    }
    std::uint32_t Multiplier() const { return m_m; }
    bool IsOne() const { return m_one; }

private:
    std::uint32_t m_d = 0;
    std::uint32_t m_m = 0;
    bool m_exact = false;
    bool m_one = false;
};

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
