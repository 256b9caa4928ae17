#include "imaging/kernels/PixelKernels.h"

#include <algorithm>
#include <cstring>

#include "imaging/kernels/KernelMath.h"

namespace OrvalisSDK {
namespace Kernels {

using Detail::SatRoundU8;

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
    // The remaining rows copy the first: a plain block copy streams faster than a pattern loop.
    const std::size_t rowBytes = static_cast<std::size_t>(roi.width) * N * sizeof(T);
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

// One row of ScaleF32ToU8 (n values). Adding and removing 1.5 * 2^23 rounds a value to nearest
// with halves to even (the default rounding mode). The rounding comes before the clamps: in this
// order the compiler keeps the clamps as selects and vectorises the loop (clamps first become
// branches). The order changes no result: values rounded outside 0..255 clamp to the same
// ends, infinities stay infinite, and NaN stays NaN until the first clamp maps it to 0.
QUEN_KERNEL_CLONES void ScaleF32ToU8Row(const float* __restrict s, std::uint8_t* __restrict d, int n,
                                        float lower, float scale)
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

}  // namespace

template <int N>
void ScaleF32ToU8(const float* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi, float lower,
                  float upper)
{
    if (!src || !dst || !HasArea(roi) || !(upper > lower))
        return;
    const float scale = 255.0f / (upper - lower);
    for (int y = 0; y < roi.height; ++y)
        ScaleF32ToU8Row(RowAt(src, srcStep, y), RowAt(dst, dstStep, y), roi.width * N, lower, scale);
}

template <int N>
void ColourToGreyThousandths(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi,
                             int wr, int wg, int wb)
{
    static_assert(N >= 3, "colour to grey needs three colour channels");
    if (!src || !dst || !HasArea(roi))
        return;
    for (int y = 0; y < roi.height; ++y)
        GreyThousandthsRow<N>(RowAt(src, srcStep, y), RowAt(dst, dstStep, y), roi.width, wr, wg, wb);
}

template <int N>
void ScaleU8ToF32(const std::uint8_t* src, int srcStep, float* dst, int dstStep, KSize roi, float lower,
                  float upper)
{
    if (!src || !dst || !HasArea(roi))
        return;
    const float scale = (upper - lower) / 255.0f;
    const int n = roi.width * N;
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
