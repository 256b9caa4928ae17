#pragma once
// Small interleaved test images with padded rows whose padding holds a sentinel, so that a
// kernel writing past its region shows up. Shared by the kernel tests.

#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

namespace OrvalisSDK {
namespace KernelTest {

// A (element type, channel count) pair for typed tests.
template <typename T, int N>
struct Fmt {
    using Type = T;
    static constexpr int kN = N;
};

template <typename T>
T Sentinel()
{
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return 0xA5;
    else
        return -12345.5f;
}

template <typename T>
class Image {
public:
    static constexpr int kPad = 3;  // padding elements at the end of every row

    Image(int width, int height, int channels)
        : m_w(width),
          m_h(height),
          m_n(channels),
          m_rowElems(width * channels + kPad),
          m_data(static_cast<std::size_t>(m_rowElems) * (height > 0 ? height : 0), Sentinel<T>())
    {}

    int Width() const { return m_w; }
    int Height() const { return m_h; }
    int Channels() const { return m_n; }
    int Step() const { return m_rowElems * static_cast<int>(sizeof(T)); }
    T* Data() { return m_data.data(); }
    const T* Data() const { return m_data.data(); }
    // Address of pixel (x, y) (channel c), for kernels that start inside the image.
    T* At(int x, int y, int c = 0) { return &m_data[static_cast<std::size_t>(y) * m_rowElems + x * m_n + c]; }
    const T* At(int x, int y, int c = 0) const
    {
        return &m_data[static_cast<std::size_t>(y) * m_rowElems + x * m_n + c];
    }
    T& operator()(int x, int y, int c = 0) { return *At(x, y, c); }
    T operator()(int x, int y, int c = 0) const
    {
        return m_data[static_cast<std::size_t>(y) * m_rowElems + x * m_n + c];
    }

    // Pseudo-random content in 0..255 (whole numbers, also for floats, so byte and float
    // references agree); the padding keeps the sentinel.
    Image& Random(unsigned seed, int lo = 0, int hi = 255)
    {
        std::mt19937 gen(seed);
        std::uniform_int_distribution<int> dist(lo, hi);
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w * m_n; ++x)
                m_data[static_cast<std::size_t>(y) * m_rowElems + x] = static_cast<T>(dist(gen));
        return *this;
    }
    Image& Fill(T v)
    {
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w * m_n; ++x)
                m_data[static_cast<std::size_t>(y) * m_rowElems + x] = v;
        return *this;
    }

    bool PaddingIntact() const
    {
        for (int y = 0; y < m_h; ++y)
            for (int p = 0; p < kPad; ++p) {
                const T v = m_data[static_cast<std::size_t>(y) * m_rowElems + m_w * m_n + p];
                if (std::memcmp(&v, &m_sentinel, sizeof(T)) != 0)
                    return false;
            }
        return true;
    }
    bool SameContent(const Image& o) const { return m_w == o.m_w && m_h == o.m_h && m_data == o.m_data; }

private:
    int m_w, m_h, m_n, m_rowElems;
    std::vector<T> m_data;
    T m_sentinel = Sentinel<T>();
};

}  // namespace KernelTest
}  // namespace OrvalisSDK
