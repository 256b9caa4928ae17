#pragma once
// Small fixed-size vectors: the value type of every position, normal and
// direction in the engine. A vector is exactly its N elements (no padding, no
// other members), so arrays of CVector3 are packed runs of 12-byte positions
// that vertex lists and render buckets hand around as raw float arrays.

#include <cmath>
#include <cstddef>
#include <type_traits>

namespace OrvalisSDK {

template <typename T, std::size_t N>
class CVector;

template <typename T, std::size_t N>
T Dot(const CVector<T, N>& a, const CVector<T, N>& b)
{
    T s = T(0);
    for (std::size_t i = 0; i < N; ++i)
        s += a[i] * b[i];
    return s;
}

template <typename T, std::size_t N>
class CVector {
public:
    static_assert(N >= 2 && N <= 4, "vectors have 2, 3 or 4 elements");
    using value_type = T;
    static constexpr std::size_t kSize = N;

    constexpr CVector() : m_v{} {}

    template <std::size_t M = N, typename std::enable_if<M == 2, int>::type = 0>
    constexpr CVector(T x, T y) : m_v{x, y}
    {}

    template <std::size_t M = N, typename std::enable_if<M == 3, int>::type = 0>
    constexpr CVector(T x, T y, T z) : m_v{x, y, z}
    {}

    template <std::size_t M = N, typename std::enable_if<M == 4, int>::type = 0>
    constexpr CVector(T x, T y, T z, T w) : m_v{x, y, z, w}
    {}

    // From an array of N elements (a packed vertex, a shader parameter).
    static CVector FromArray(const T* values)
    {
        CVector r;
        for (std::size_t i = 0; i < N; ++i)
            r.m_v[i] = values[i];
        return r;
    }

    constexpr T& operator[](std::size_t i) { return m_v[i]; }
    constexpr const T& operator[](std::size_t i) const { return m_v[i]; }

    T* Data() { return m_v; }
    const T* Data() const { return m_v; }

    T X() const { return m_v[0]; }
    T Y() const { return m_v[1]; }
    template <std::size_t M = N, typename std::enable_if<(M >= 3), int>::type = 0>
    T Z() const
    {
        return m_v[2];
    }
    template <std::size_t M = N, typename std::enable_if<(M >= 4), int>::type = 0>
    T W() const
    {
        return m_v[3];
    }

    CVector& operator+=(const CVector& o)
    {
        for (std::size_t i = 0; i < N; ++i)
            m_v[i] += o.m_v[i];
        return *this;
    }
    CVector& operator-=(const CVector& o)
    {
        for (std::size_t i = 0; i < N; ++i)
            m_v[i] -= o.m_v[i];
        return *this;
    }
    CVector& operator*=(T s)
    {
        for (std::size_t i = 0; i < N; ++i)
            m_v[i] *= s;
        return *this;
    }
    CVector& operator/=(T s)
    {
        for (std::size_t i = 0; i < N; ++i)
            m_v[i] /= s;
        return *this;
    }

    friend CVector operator+(CVector a, const CVector& b) { return a += b; }
    friend CVector operator-(CVector a, const CVector& b) { return a -= b; }
    friend CVector operator*(CVector a, T s) { return a *= s; }
    friend CVector operator*(T s, CVector a) { return a *= s; }
    friend CVector operator/(CVector a, T s) { return a /= s; }
    friend CVector operator-(CVector a)
    {
        for (std::size_t i = 0; i < N; ++i)
            a.m_v[i] = -a.m_v[i];
        return a;
    }

    // Exact element comparison (NaN never equals anything).
    friend bool operator==(const CVector& a, const CVector& b)
    {
        for (std::size_t i = 0; i < N; ++i)
            if (!(a.m_v[i] == b.m_v[i]))
                return false;
        return true;
    }
    friend bool operator!=(const CVector& a, const CVector& b) { return !(a == b); }

    T LengthSquared() const { return Dot(*this, *this); }
    T Length() const { return std::sqrt(LengthSquared()); }

    // Scales to unit length. A zero-length vector stays zero instead of
    // turning into NaNs that would poison bounds, normals and planes.
    void Normalise()
    {
        const T len = Length();
        if (len > T(0)) {
            const T inv = T(1) / len;
            for (std::size_t i = 0; i < N; ++i)
                m_v[i] *= inv;
        }
    }
    CVector Normalised() const
    {
        CVector r(*this);
        r.Normalise();
        return r;
    }

private:
    T m_v[N];
};

using CVector2 = CVector<float, 2>;
using CVector3 = CVector<float, 3>;
using CVector4 = CVector<float, 4>;

static_assert(sizeof(CVector2) == 8, "CVector2 must be two packed floats");
static_assert(sizeof(CVector3) == 12, "CVector3 must be three packed floats");
static_assert(sizeof(CVector4) == 16, "CVector4 must be four packed floats");
static_assert(std::is_trivially_copyable<CVector3>::value, "vectors are copied as raw floats");
static_assert(std::is_standard_layout<CVector3>::value, "vectors are copied as raw floats");

inline CVector3 Cross(const CVector3& a, const CVector3& b)
{
    return CVector3(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
}

}  // namespace OrvalisSDK
