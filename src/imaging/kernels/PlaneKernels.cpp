#include "imaging/kernels/PlaneKernels.h"

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "imaging/kernels/FilterKernels.h"
#include "imaging/kernels/GeometryKernels.h"
#include "imaging/kernels/ImageMemory.h"
#include "imaging/kernels/PixelKernels.h"

namespace OrvalisSDK {
namespace Kernels {

namespace {

bool Usable(const void* src, const void* dst, KSize size)
{
    return src && dst && HasArea(size);
}

// The plane with the border a centred window needs, edges repeated. Empty when the scratch
// plane would be too large or cannot be had.
template <typename T>
class BorderedPlane {
public:
    BorderedPlane(const T* src, int srcStep, KSize size, KSize window)
    {
        const std::size_t width = std::size_t(size.width) + std::size_t(window.width) - 1;
        const std::size_t height = std::size_t(size.height) + std::size_t(window.height) - 1;
        if (width > std::size_t(INT_MAX) / sizeof(T) || height > std::size_t(INT_MAX) ||
            width * height > kMaxImageBytes / sizeof(T))
            return;
        try {
            m_pixels.resize(width * height);
        } catch (const std::bad_alloc&) {
            return;
        }
        m_step = static_cast<int>(width * sizeof(T));
        m_top = window.height / 2;
        m_left = window.width / 2;
        CopyReplicateBorder<T, 1>(src, srcStep, size, m_pixels.data(), m_step,
                                  KSize{static_cast<int>(width), static_cast<int>(height)}, m_top, m_left);
    }

    bool Valid() const { return !m_pixels.empty(); }
    // The plane's own first pixel inside the border.
    const T* Origin() const { return RowAt(m_pixels.data(), m_step, m_top) + m_left; }
    int Step() const { return m_step; }
    KPoint Anchor() const { return KPoint{m_left, m_top}; }

private:
    std::vector<T> m_pixels;
    int m_step = 0;
    int m_top = 0;
    int m_left = 0;
};

template <typename T, bool Maximum>
bool PlaneMorphology(const T* src, int srcStep, T* dst, int dstStep, KSize size, KSize window)
{
    if (!Usable(src, dst, size))
        return true;
    const KSize odd = OddWindow(window);
    const BorderedPlane<T> plane(src, srcStep, size, odd);
    if (!plane.Valid())
        return false;
    // Every cell of the window counts. With the edges repeated, the result equals the extreme
    // over the part of the window inside the plane.
    const std::vector<std::uint8_t> mask(std::size_t(odd.width) * std::size_t(odd.height), 1);
    if (Maximum)
        Dilate<T, 1>(plane.Origin(), plane.Step(), dst, dstStep, size, mask.data(), odd, plane.Anchor());
    else
        Erode<T, 1>(plane.Origin(), plane.Step(), dst, dstStep, size, mask.data(), odd, plane.Anchor());
    return true;
}

template <typename T, typename Op>
void ForEachElement(const T* a, T* out, std::size_t n, Op op)
{
    if (!a || !out)
        return;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = op(a[i]);
}

template <typename T, typename U, typename Op>
void ForEachPairOfElements(const T* a, const T* b, U* out, std::size_t n, Op op)
{
    if (!a || !b || !out)
        return;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = op(a[i], b[i]);
}

template <typename T>
inline std::uint8_t CompareMask(T a, T b, int op)
{
    bool holds = false;
    switch (op) {
    case kPlaneLess: holds = a < b; break;
    case kPlaneLessEq: holds = a <= b; break;
    case kPlaneEqual: holds = a == b; break;
    case kPlaneGreaterEq: holds = a >= b; break;
    case kPlaneGreater: holds = a > b; break;
    case kPlaneNotEqual: holds = a != b; break;
    default: break;
    }
    return holds ? 255 : 0;
}

}  // namespace

// ---- neighbourhood operations ----

template <typename T>
bool PlaneBoxFilter(const T* src, int srcStep, T* dst, int dstStep, KSize size, KSize window)
{
    if (!Usable(src, dst, size))
        return true;
    const KSize odd = OddWindow(window);
    if (odd.width == 1 && odd.height == 1) {
        Copy<T, 1>(src, srcStep, dst, dstStep, size);
        return true;
    }
    const BorderedPlane<T> plane(src, srcStep, size, odd);
    if (!plane.Valid())
        return false;
    BoxFilter<T, 1>(plane.Origin(), plane.Step(), dst, dstStep, size, odd, plane.Anchor());
    return true;
}

template <typename T>
bool PlaneDilate(const T* src, int srcStep, T* dst, int dstStep, KSize size, KSize window)
{
    return PlaneMorphology<T, true>(src, srcStep, dst, dstStep, size, window);
}

template <typename T>
bool PlaneErode(const T* src, int srcStep, T* dst, int dstStep, KSize size, KSize window)
{
    return PlaneMorphology<T, false>(src, srcStep, dst, dstStep, size, window);
}

// ---- turns and reflections ----

template <typename T>
void PlaneRotate(const T* src, int srcStep, KSize size, T* dst, int dstStep, int rotation)
{
    if (!Usable(src, dst, size))
        return;
    switch (rotation) {
    case kPlaneRotate0: Copy<T, 1>(src, srcStep, dst, dstStep, size); break;
    case kPlaneRotateCounterClockwise: Rotate90<T, 1>(src, srcStep, size, dst, dstStep, false); break;
    case kPlaneRotateClockwise: Rotate90<T, 1>(src, srcStep, size, dst, dstStep, true); break;
    case kPlaneRotate180:
        Copy<T, 1>(src, srcStep, dst, dstStep, size);
        MirrorInPlace<T, 1>(dst, dstStep, size, kMirrorBoth);
        break;
    default: break;
    }
}

template <typename T>
void PlaneReflectHorizontal(const T* src, int srcStep, T* dst, int dstStep, KSize size)
{
    if (!Usable(src, dst, size))
        return;
    Copy<T, 1>(src, srcStep, dst, dstStep, size);
    MirrorInPlace<T, 1>(dst, dstStep, size, kMirrorLeftRight);
}

template <typename T>
void PlaneReflectVertical(const T* src, int srcStep, T* dst, int dstStep, KSize size)
{
    if (!Usable(src, dst, size))
        return;
    Copy<T, 1>(src, srcStep, dst, dstStep, size);
    MirrorInPlace<T, 1>(dst, dstStep, size, kMirrorTopBottom);
}

// ---- histograms ----

void PlaneHistogram256(const std::uint8_t* src, int step, KSize size, std::uint32_t bins[256])
{
    if (!bins)
        return;
    std::fill(bins, bins + 256, 0u);
    if (!src || !HasArea(size))
        return;
    for (int y = 0; y < size.height; ++y) {
        const std::uint8_t* row = RowAt(src, step, y);
        for (int x = 0; x < size.width; ++x)
            ++bins[row[x]];
    }
}

bool EvenLevelCounts(const std::uint32_t bins[256], int n, int lower, int upper, std::int32_t* levels,
                     std::int32_t* counts)
{
    if (!bins || !levels)
        return false;
    lower = std::clamp(lower, 0, 256);
    upper = std::clamp(upper, 0, 256);
    levels[0] = lower;
    if (n < 2 || !counts)
        return false;
    const float step = static_cast<float>(upper - lower) / static_cast<float>(n - 1);
    for (int k = 0; k + 1 < n; ++k) {
        const int next = k + 1 == n - 1 ? upper : static_cast<int>(static_cast<float>(k + 1) * step + lower);
        levels[k + 1] = next;
        std::uint64_t sum = 0;
        for (int v = std::max(levels[k], 0); v < std::min(next, 256); ++v)
            sum += bins[v];
        counts[k] = static_cast<std::int32_t>(std::min<std::uint64_t>(sum, INT32_MAX));
    }
    return true;
}

// ---- element loops ----

template <typename T>
void FillElements(T v, T* out, std::size_t n)
{
    if (out)
        std::fill(out, out + n, v);
}

template <typename T>
void CompareElements(const T* a, const T* b, std::uint8_t* out, std::size_t n, int op)
{
    ForEachPairOfElements(a, b, out, n, [op](T x, T y) { return CompareMask(x, y, op); });
}

template <typename T>
void CompareElementsWithValue(const T* a, T v, std::uint8_t* out, std::size_t n, int op)
{
    if (!a || !out)
        return;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = CompareMask(a[i], v, op);
}

void AndBytes(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::size_t n)
{
    ForEachPairOfElements(a, b, out, n,
                          [](std::uint8_t x, std::uint8_t y) { return static_cast<std::uint8_t>(x & y); });
}

template <typename T>
void ThresholdElements(const T* a, T v, T* out, std::size_t n, int op)
{
    switch (op) {
    case 0:
    case 1: ForEachElement(a, out, n, [v](T x) { return x < v ? v : x; }); break;
    case 3:
    case 4: ForEachElement(a, out, n, [v](T x) { return x > v ? v : x; }); break;
    case 5: ForEachElement(a, out, n, [v](T) { return v; }); break;
    default: ForEachElement(a, out, n, [](T x) { return x; }); break;
    }
}

void AddFloats(const float* a, const float* b, float* out, std::size_t n)
{
    ForEachPairOfElements(a, b, out, n, [](float x, float y) { return x + y; });
}

void AddFloatValue(const float* a, float v, float* out, std::size_t n)
{
    ForEachElement(a, out, n, [v](float x) { return x + v; });
}

void SubtractFloats(const float* a, const float* b, float* out, std::size_t n)
{
    ForEachPairOfElements(a, b, out, n, [](float x, float y) { return x - y; });
}

void SubtractFloatValue(const float* a, float v, float* out, std::size_t n)
{
    ForEachElement(a, out, n, [v](float x) { return x - v; });
}

void MultiplyFloats(const float* a, const float* b, float* out, std::size_t n)
{
    ForEachPairOfElements(a, b, out, n, [](float x, float y) { return x * y; });
}

void MultiplyFloatValue(const float* a, float v, float* out, std::size_t n)
{
    ForEachElement(a, out, n, [v](float x) { return x * v; });
}

void WeightedSumFloats(const float* a, float wa, const float* b, float wb, float* out, std::size_t n)
{
    ForEachPairOfElements(a, b, out, n, [wa, wb](float x, float y) { return x * wa + y * wb; });
}

void SubtractBytesSaturated(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::size_t n)
{
    ForEachPairOfElements(a, b, out, n, [](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(x > y ? x - y : 0);
    });
}

void SubtractByteValueSaturated(const std::uint8_t* a, std::uint8_t v, std::uint8_t* out, std::size_t n)
{
    ForEachElement(a, out, n, [v](std::uint8_t x) { return static_cast<std::uint8_t>(x > v ? x - v : 0); });
}

void BlendBytesByMask(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* m, std::uint8_t* out,
                      std::size_t n)
{
    if (!a || !b || !m || !out)
        return;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>((unsigned(b[i]) * m[i] + unsigned(a[i]) * (255u - m[i])) / 255u);
}

void ConvertS16ToU8(const std::int16_t* a, std::uint8_t* out, std::size_t n)
{
    if (!a || !out)
        return;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>((int(a[i]) + 32768) / 257);
}

#define QUEN_PLANE_T(T)                                                                      \
    template bool PlaneBoxFilter<T>(const T*, int, T*, int, KSize, KSize);                   \
    template bool PlaneDilate<T>(const T*, int, T*, int, KSize, KSize);                      \
    template bool PlaneErode<T>(const T*, int, T*, int, KSize, KSize);                       \
    template void PlaneRotate<T>(const T*, int, KSize, T*, int, int);                        \
    template void PlaneReflectHorizontal<T>(const T*, int, T*, int, KSize);                  \
    template void PlaneReflectVertical<T>(const T*, int, T*, int, KSize);                    \
    template void FillElements<T>(T, T*, std::size_t);                                       \
    template void CompareElements<T>(const T*, const T*, std::uint8_t*, std::size_t, int);   \
    template void CompareElementsWithValue<T>(const T*, T, std::uint8_t*, std::size_t, int); \
    template void ThresholdElements<T>(const T*, T, T*, std::size_t, int);

QUEN_PLANE_T(std::uint8_t)
QUEN_PLANE_T(float)

#undef QUEN_PLANE_T

}  // namespace Kernels
}  // namespace OrvalisSDK
