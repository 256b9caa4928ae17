#include "imaging/kernels/FilterKernels.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <vector>

#include "imaging/kernels/KernelMath.h"
#include "imaging/kernels/MorphRectU8.h"

namespace OrvalisSDK {
namespace Kernels {

namespace {

template <typename T>
constexpr bool kIsByte = std::is_same_v<T, std::uint8_t>;

// Pointer to source pixel (dx, dy) relative to the roi origin; negative offsets address the border.
template <typename T, int N>
inline const T* SrcAt(const T* src, int srcStep, int dx, int dy)
{
    return RowAt(src, srcStep, dy) + static_cast<std::ptrdiff_t>(dx) * N;
}

template <typename T>
QUEN_KERNEL_CLONES void CopyRow(const T* __restrict a, T* __restrict d, int n)
{
    for (int e = 0; e < n; ++e)
        d[e] = a[e];
}

// One kernel row's contribution to a row of sums: acc[e] += sum over i < kw of w[i] * s[e + i * N].
// KW > 0 fixes the kernel width at compile time so that the taps unroll into one pass over acc;
// KW = 0 takes the width at run time, one pass per tap. kSmall promises |w| <= 128, so byte
// products fit 16 bits (cheap multiplies) before they widen into the sums.
template <typename T, int N, typename Acc, int KW, bool kSmall>
QUEN_KERNEL_CLONES void AccumulateKernelRow(const T* __restrict s, const Acc* __restrict w, int kw,
                                            Acc* __restrict acc, int n)
{
    using Product = std::conditional_t<kSmall, std::int16_t, Acc>;
    if constexpr (KW > 0) {
        Acc wt[KW];
        for (int i = 0; i < KW; ++i)
            wt[i] = w[i];
        for (int e = 0; e < n; ++e) {
            Acc sum = 0;
            for (int i = 0; i < KW; ++i)
                sum += static_cast<Acc>(
                    static_cast<Product>(static_cast<Product>(wt[i]) * static_cast<Product>(s[e + i * N])));
            acc[e] += sum;
        }
    } else {
        for (int i = 0; i < kw; ++i) {
            const Product wi = static_cast<Product>(w[i]);
            if (wi == Product(0))
                continue;
            const T* __restrict si = s + i * N;
            for (int e = 0; e < n; ++e)
                acc[e] += static_cast<Acc>(static_cast<Product>(wi * static_cast<Product>(si[e])));
        }
    }
}

// Correlation core shared by the Gaussian, integer and float filters:
// acc(x, y) = sum over j < k.height, i < k.width of w[j * k.width + i] * src(x - o.x + i, y - o.y + j),
// then finish(acc row, dst row, element count).
template <typename T, int N, typename Acc, bool kSmall, typename Finish>
void CorrelateWith(const T* src, int srcStep, T* dst, int dstStep, KSize roi, const Acc* w, KSize k, KPoint o,
                   const Finish& finish)
{
    const int n = roi.width * N;
    std::vector<Acc> accRow(static_cast<std::size_t>(n));
    Acc* acc = accRow.data();
    for (int y = 0; y < roi.height; ++y) {
        std::fill(accRow.begin(), accRow.end(), Acc(0));
        for (int j = 0; j < k.height; ++j) {
            const T* s = SrcAt<T, N>(src, srcStep, -o.x, y - o.y + j);
            const Acc* wj = w + j * k.width;
            switch (k.width) {
            case 3: AccumulateKernelRow<T, N, Acc, 3, kSmall>(s, wj, 3, acc, n); break;
            case 5: AccumulateKernelRow<T, N, Acc, 5, kSmall>(s, wj, 5, acc, n); break;
            default: AccumulateKernelRow<T, N, Acc, 0, kSmall>(s, wj, k.width, acc, n); break;
            }
        }
        finish(acc, RowAt(dst, dstStep, y), n);
    }
}

// Float correlation of a K x K kernel in one pass per output row: every output element sums its
// K x K products directly (no row of partial sums). The additions happen in the order of
// CorrelateWith (each kernel row summed from 0 left to right, the row sums added from 0 top to
// bottom), so the results are the same to the bit.
template <int N, int K>
QUEN_KERNEL_CLONES void CorrelateFloatRow(const float* const* rows, const float* __restrict w,
                                          float* __restrict d, int n)
{
    const float* __restrict r[K];
    float wt[K * K];
    for (int j = 0; j < K; ++j)
        r[j] = rows[j];
    for (int i = 0; i < K * K; ++i)
        wt[i] = w[i];
    for (int e = 0; e < n; ++e) {
        float v = 0.0f;
        for (int j = 0; j < K; ++j) {
            float sum = 0.0f;
            for (int i = 0; i < K; ++i)
                sum += wt[j * K + i] * r[j][e + i * N];
            v += sum;
        }
        d[e] = v;
    }
}

// CorrelateWith for float images and kernels; K x K kernels of 3 and 5 take the one-pass rows.
template <int N>
void CorrelateFloat(const float* src, int srcStep, float* dst, int dstStep, KSize roi, const float* w,
                    KSize k, KPoint o)
{
    const int n = roi.width * N;
    if (k.width == k.height && (k.width == 3 || k.width == 5)) {
        const float* rows[5];
        for (int y = 0; y < roi.height; ++y) {
            for (int j = 0; j < k.height; ++j)
                rows[j] = SrcAt<float, N>(src, srcStep, -o.x, y - o.y + j);
            if (k.width == 3)
                CorrelateFloatRow<N, 3>(rows, w, RowAt(dst, dstStep, y), n);
            else
                CorrelateFloatRow<N, 5>(rows, w, RowAt(dst, dstStep, y), n);
        }
        return;
    }
    CorrelateWith<float, N, float, false>(
        src, srcStep, dst, dstStep, roi, w, k, o,
        [](const float* acc, float* d, int count) { CopyRow(acc, d, count); });
}

// Byte correlation of an integer kernel, rounded by divisor > 0 and saturated. Sums are 32-bit
// while the largest possible one fits, 64-bit otherwise.
template <int N>
void CorrelateBytes(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi,
                    const std::vector<std::int64_t>& w, KSize k, KPoint o, std::uint64_t divisor)
{
    bool small = true;
    double maxSum = 0, absSum = 0;  // bounds only; doubles cannot overflow here
    for (std::int64_t wi : w) {
        small = small && wi >= -128 && wi <= 128;
        const double a = 255.0 * static_cast<double>(wi < 0 ? -wi : wi);
        absSum += a;
        if (wi > 0)
            maxSum += a;
    }
    const Detail::RoundingDivider divider(static_cast<std::uint32_t>(divisor),
                                          static_cast<std::uint64_t>(std::min(maxSum, 9.0e18)));
    if (absSum <= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        const std::vector<std::int32_t> w32(w.begin(), w.end());
        auto finish = [&divider](const std::int32_t* acc, std::uint8_t* d, int n) {
            Detail::DivideRoundRow(acc, d, n, divider);
        };
        if (small)
            CorrelateWith<std::uint8_t, N, std::int32_t, true>(src, srcStep, dst, dstStep, roi, w32.data(), k,
                                                               o, finish);
        else
            CorrelateWith<std::uint8_t, N, std::int32_t, false>(src, srcStep, dst, dstStep, roi, w32.data(),
                                                                k, o, finish);
    } else {
        auto finish = [&divider](const std::int64_t* acc, std::uint8_t* d, int n) {
            Detail::DivideRoundRow(acc, d, n, divider);
        };
        CorrelateWith<std::uint8_t, N, std::int64_t, false>(src, srcStep, dst, dstStep, roi, w.data(), k, o,
                                                            finish);
    }
}

template <typename T, bool kMin>
QUEN_KERNEL_CLONES void MorphRow(const T* __restrict s, T* __restrict out, int n)
{
    for (int e = 0; e < n; ++e) {
        if constexpr (kMin)
            out[e] = s[e] < out[e] ? s[e] : out[e];
        else
            out[e] = s[e] > out[e] ? s[e] : out[e];
    }
}

// Minimum (kMin) or maximum over a full rectangular window of bytes, in two passes: first over
// the window's rows for every column the output row reads, then along the row. Minimum and
// maximum of bytes are exact in any order, so the result equals the cell-by-cell one.
// out[e] = the running minimum (kMin) or maximum of s[0][e], s[1][e], ... s[K - 1][e], taken in
// that order exactly as cell-by-cell passes would take it (a later value replaces the current
// one only when strictly smaller or larger), in one pass over the row. kOnto continues a fold
// whose value so far is out[e] over K more streams.
template <typename T, bool kMin, int K, bool kOnto = false>
QUEN_KERNEL_CLONES void MorphStreams(const T* const* s, T* __restrict out, int n)
{
    const T* __restrict r[K];
    for (int k = 0; k < K; ++k)
        r[k] = s[k];
    for (int e = 0; e < n; ++e) {
        T v = kOnto ? out[e] : r[0][e];
        for (int k = kOnto ? 0 : 1; k < K; ++k) {
            if constexpr (kMin)
                v = r[k][e] < v ? r[k][e] : v;
            else
                v = r[k][e] > v ? r[k][e] : v;
        }
        out[e] = v;
    }
}

// MorphStreams over any count of streams: 3, 5 and 9 in one pass, multiples of 5 in passes of
// five (more streams per pass defeat the vectoriser's overlap checks), others one per pass.
template <typename T, bool kMin>
void MorphStreamsAny(const T* const* s, int count, T* out, int n)
{
    switch (count) {
    case 3: MorphStreams<T, kMin, 3>(s, out, n); return;
    case 5: MorphStreams<T, kMin, 5>(s, out, n); return;
    case 9: MorphStreams<T, kMin, 9>(s, out, n); return;
    default: break;
    }
    if (count % 5 == 0) {
        MorphStreams<T, kMin, 5>(s, out, n);
        for (int k = 5; k < count; k += 5)
            MorphStreams<T, kMin, 5, true>(s + k, out, n);
        return;
    }
    CopyRow(s[0], out, n);
    for (int k = 1; k < count; ++k)
        MorphRow<T, kMin>(s[k], out, n);
}

// Minimum (kMin) or maximum over a full rectangular window of bytes, in two passes: first over
// the window's rows for every column the output row reads, then along the row. Minimum and
// maximum of bytes are exact in any order, so the result equals the cell-by-cell one.
template <int N, bool kMin>
void MorphRectBytes(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi, KSize k,
                    KPoint anchor)
{
    if (Detail::MorphRectU8<N, kMin>(src, srcStep, dst, dstStep, roi, k, anchor))
        return;
    const int n = roi.width * N;
    const int cols = (roi.width + k.width - 1) * N;
    std::vector<std::uint8_t> colRow(static_cast<std::size_t>(cols));
    std::vector<const std::uint8_t*> streams(static_cast<std::size_t>(std::max(k.width, k.height)));
    std::uint8_t* col = colRow.data();
    for (int y = 0; y < roi.height; ++y) {
        for (int j = 0; j < k.height; ++j)
            streams[static_cast<std::size_t>(j)] =
                SrcAt<std::uint8_t, N>(src, srcStep, -anchor.x, y - anchor.y + j);
        MorphStreamsAny<std::uint8_t, kMin>(streams.data(), k.height, col, cols);
        for (int i = 0; i < k.width; ++i)
            streams[static_cast<std::size_t>(i)] = col + i * N;
        MorphStreamsAny<std::uint8_t, kMin>(streams.data(), k.width, RowAt(dst, dstStep, y), n);
    }
}

template <typename T, int N, bool kMin>
void MorphOp(const T* src, int srcStep, T* dst, int dstStep, KSize roi, const std::uint8_t* mask, KSize k,
             KPoint anchor)
{
    if (!src || !dst || !mask || !HasArea(roi) || !HasArea(k))
        return;
    std::vector<KPoint> cells;
    for (int j = 0; j < k.height; ++j)
        for (int i = 0; i < k.width; ++i)
            if (mask[j * k.width + i])
                cells.push_back(KPoint{i - anchor.x, j - anchor.y});
    if (cells.empty())
        return;
    if constexpr (kIsByte<T>) {
        if (cells.size() == static_cast<std::size_t>(k.width) * static_cast<std::size_t>(k.height)) {
            MorphRectBytes<N, kMin>(src, srcStep, dst, dstStep, roi, k, anchor);
            return;
        }
    }
    // Other masks and floats take the cells in their row-major order (for floats the order
    // decides between -0 and +0 and whether a NaN is kept), in as few passes per row as the
    // vectoriser allows.
    const int n = roi.width * N;
    std::vector<const T*> streams(cells.size());
    for (int y = 0; y < roi.height; ++y) {
        for (std::size_t c = 0; c < cells.size(); ++c)
            streams[c] = SrcAt<T, N>(src, srcStep, cells[c].x, y + cells[c].y);
        MorphStreamsAny<T, kMin>(streams.data(), static_cast<int>(cells.size()), RowAt(dst, dstStep, y), n);
    }
}

constexpr std::int32_t kGauss3[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
constexpr std::int32_t kGauss5[25] = {2,  7,  12, 7,  2,  7,  31, 52, 31, 7,  12, 52, 127,
                                      52, 12, 7,  31, 52, 31, 7,  2,  7,  12, 7,  2};

// The 3 x 3 Gaussian of bytes is separable: (1 2 1) down the columns, then (1 2 1) along the
// row, in 16-bit sums (at most 16 * 255), rounded as round(sum / 16) halves up. cols holds
// n + 2 * N column sums.
template <int N>
QUEN_KERNEL_CLONES void Gauss3Row(const std::uint8_t* __restrict r0, const std::uint8_t* __restrict r1,
                                  const std::uint8_t* __restrict r2, std::uint16_t* __restrict col,
                                  std::uint8_t* __restrict d, int n)
{
    const int cols = n + 2 * N;
    for (int e = 0; e < cols; ++e)
        col[e] = static_cast<std::uint16_t>(r0[e] + 2 * r1[e] + r2[e]);
    for (int e = 0; e < n; ++e)
        d[e] = static_cast<std::uint8_t>((col[e] + 2 * col[e + N] + col[e + 2 * N] + 8) >> 4);
}

// The 5 x 5 Gaussian of bytes: its rows pair up (rows 0 and 4, 1 and 3 are equal, and so are the
// columns), so every column first gets its three weighted sums p = 2a + 7b + 12c,
// q = 7a + 31b + 52c and r = 12a + 52b + 127c of a = row0 + row4, b = row1 + row3, c = row2
// (16 bits each), and the output sums p(-2) + q(-1) + r(0) + q(1) + p(2) in 32 bits, the exact
// integer sum of the 2-D kernel. cols holds n + 4 * N values.
template <int N>
QUEN_KERNEL_CLONES void Gauss5Columns(const std::uint8_t* const* rows, std::uint16_t* __restrict p,
                                      std::uint16_t* __restrict q, std::uint16_t* __restrict r, int cols)
{
    const std::uint8_t* __restrict s0 = rows[0];
    const std::uint8_t* __restrict s1 = rows[1];
    const std::uint8_t* __restrict s2 = rows[2];
    const std::uint8_t* __restrict s3 = rows[3];
    const std::uint8_t* __restrict s4 = rows[4];
    for (int e = 0; e < cols; ++e) {
        const int a = s0[e] + s4[e], b = s1[e] + s3[e], c = s2[e];
        p[e] = static_cast<std::uint16_t>(2 * a + 7 * b + 12 * c);
        q[e] = static_cast<std::uint16_t>(7 * a + 31 * b + 52 * c);
        r[e] = static_cast<std::uint16_t>(12 * a + 52 * b + 127 * c);
    }
}

// The output bytes of the 5 x 5 Gaussian from the column sums: round(sum / 571) halves up, by
// the exact float form of Detail::RoundingDivider (sums stay below 2^18).
template <int N>
QUEN_KERNEL_CLONES void Gauss5Sums(const std::uint16_t* __restrict p, const std::uint16_t* __restrict q,
                                   const std::uint16_t* __restrict r, std::uint8_t* __restrict d, int n,
                                   const Detail::RoundingDivider& div)
{
    const float inv = div.Inverse(), eps = div.Epsilon(), half = static_cast<float>(div.Half());
    for (int e = 0; e < n; ++e) {
        const std::int32_t sum = std::int32_t(p[e]) + std::int32_t(q[e + N]) + std::int32_t(r[e + 2 * N]) +
                                 std::int32_t(q[e + 3 * N]) + std::int32_t(p[e + 4 * N]);
        const int qi = static_cast<int>((static_cast<float>(sum) + half) * inv + eps);
        d[e] = static_cast<std::uint8_t>(qi < 255 ? qi : 255);
    }
}

template <int N>
void GaussBytes(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi, int size)
{
    const int n = roi.width * N;
    const int cols = n + (size - 1) * N;
    std::vector<std::uint16_t> work(static_cast<std::size_t>(cols) * 3);
    if (size == 3) {
        for (int y = 0; y < roi.height; ++y)
            Gauss3Row<N>(
                SrcAt<std::uint8_t, N>(src, srcStep, -1, y - 1), SrcAt<std::uint8_t, N>(src, srcStep, -1, y),
                SrcAt<std::uint8_t, N>(src, srcStep, -1, y + 1), work.data(), RowAt(dst, dstStep, y), n);
        return;
    }
    const Detail::RoundingDivider divider(571, 571u * 255u);
    std::uint16_t* p = work.data();
    std::uint16_t* q = p + cols;
    std::uint16_t* r = q + cols;
    for (int y = 0; y < roi.height; ++y) {
        const std::uint8_t* rows[5];
        for (int j = 0; j < 5; ++j)
            rows[j] = SrcAt<std::uint8_t, N>(src, srcStep, -2, y - 2 + j);
        Gauss5Columns<N>(rows, p, q, r, cols);
        Gauss5Sums<N>(p, q, r, RowAt(dst, dstStep, y), n, divider);
    }
}

template <typename Acc>
QUEN_KERNEL_CLONES void AddRows(const Acc* __restrict col, int count, int stride, Acc* __restrict acc, int n)
{
    for (int e = 0; e < n; ++e)
        acc[e] = col[e];
    for (int i = 1; i < count; ++i) {
        const Acc* __restrict c = col + i * stride;
        for (int e = 0; e < n; ++e)
            acc[e] += c[e];
    }
}

template <typename T, typename Acc, bool kSubtract>
QUEN_KERNEL_CLONES void SlideColumns(const T* __restrict s, Acc* __restrict col, int n)
{
    for (int e = 0; e < n; ++e) {
        if constexpr (kSubtract)
            col[e] -= static_cast<Acc>(s[e]);
        else
            col[e] += static_cast<Acc>(s[e]);
    }
}

template <typename T, int N, typename Acc>
void BoxFilterImpl(const T* src, int srcStep, T* dst, int dstStep, KSize roi, KSize mask, KPoint anchor)
{
    const int n = roi.width * N;
    const int cols = (roi.width + mask.width - 1) * N;
    const std::uint64_t area =
        static_cast<std::uint64_t>(mask.width) * static_cast<std::uint64_t>(mask.height);
    std::vector<Acc> colRow(static_cast<std::size_t>(cols), Acc(0));
    std::vector<Acc> accRow(static_cast<std::size_t>(n));
    Acc* col = colRow.data();
    Acc* acc = accRow.data();
    auto source = [&](int dy) { return SrcAt<T, N>(src, srcStep, -anchor.x, dy); };
    const Detail::RoundingDivider divider(static_cast<std::uint32_t>(area <= 0xFFFFFFFFu ? area : 0),
                                          area * 255u);
    const float invArea = 1.0f / static_cast<float>(area);
    for (int y = 0; y < roi.height; ++y) {
        if constexpr (std::is_integral_v<Acc>) {
            // Integer column sums slide exactly: add the entering row, drop the leaving one.
            if (y == 0) {
                for (int j = 0; j < mask.height; ++j)
                    SlideColumns<T, Acc, false>(source(j - anchor.y), col, cols);
            } else {
                SlideColumns<T, Acc, false>(source(y - anchor.y + mask.height - 1), col, cols);
                SlideColumns<T, Acc, true>(source(y - 1 - anchor.y), col, cols);
            }
        } else {
            // Float sums are rebuilt per row so that rounding errors cannot drift down the image.
            std::fill(colRow.begin(), colRow.end(), Acc(0));
            for (int j = 0; j < mask.height; ++j)
                SlideColumns<T, Acc, false>(source(y - anchor.y + j), col, cols);
        }
        AddRows(col, mask.width, N, acc, n);
        T* d = RowAt(dst, dstStep, y);
        if constexpr (kIsByte<T>) {
            if (area <= 0xFFFFFFFFu) {
                Detail::DivideRoundRow(acc, d, n, divider);
            } else {
                for (int e = 0; e < n; ++e)
                    d[e] = static_cast<std::uint8_t>((static_cast<std::uint64_t>(acc[e]) + area / 2) / area);
            }
        } else {
            for (int e = 0; e < n; ++e)
                d[e] = acc[e] * invArea;
        }
    }
}

}  // namespace

template <typename T, int N>
void BoxFilter(const T* src, int srcStep, T* dst, int dstStep, KSize roi, KSize mask, KPoint anchor)
{
    if (!src || !dst || !HasArea(roi) || !HasArea(mask))
        return;
    const std::uint64_t area =
        static_cast<std::uint64_t>(mask.width) * static_cast<std::uint64_t>(mask.height);
    if constexpr (kIsByte<T>) {
        // 32-bit sums while 255 * area fits, wider ones for huge windows.
        if (area * 256u <= 0xFFFFFFFFu)
            BoxFilterImpl<T, N, std::uint32_t>(src, srcStep, dst, dstStep, roi, mask, anchor);
        else
            BoxFilterImpl<T, N, std::uint64_t>(src, srcStep, dst, dstStep, roi, mask, anchor);
    } else {
        BoxFilterImpl<T, N, float>(src, srcStep, dst, dstStep, roi, mask, anchor);
    }
}

template <typename T, int N>
void GaussFilter(const T* src, int srcStep, T* dst, int dstStep, KSize roi, int maskCode)
{
    if (!src || !dst || !HasArea(roi))
        return;
    const std::int32_t* kernel = nullptr;
    int size = 0, sum = 0;
    if (maskCode == kGauss3x3) {
        kernel = kGauss3;
        size = 3;
        sum = 16;
    } else if (maskCode == kGauss5x5) {
        kernel = kGauss5;
        size = 5;
        sum = 571;
    } else {
        return;
    }
    const KSize k{size, size};
    const KPoint o{size / 2, size / 2};
    if constexpr (kIsByte<T>) {
        GaussBytes<N>(src, srcStep, dst, dstStep, roi, size);
    } else {
        float w[25];
        for (int i = 0; i < size * size; ++i)
            w[i] = static_cast<float>(kernel[i]) / static_cast<float>(sum);
        CorrelateFloat<N>(src, srcStep, dst, dstStep, roi, w, k, o);
    }
}

template <int N>
void FilterInt(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi,
               const std::int32_t* kernel, KSize ksize, KPoint anchor, int divisor)
{
    if (!src || !dst || !kernel || !HasArea(roi) || !HasArea(ksize) || divisor == 0)
        return;
    // Convolution = correlation with the kernel turned by a half turn; the window then starts
    // kw - 1 - ax pixels to the left of the output pixel. A negative divisor moves its sign
    // into the kernel (in 64 bits, so that the most negative weight turns too).
    const int count = ksize.width * ksize.height;
    const std::int64_t sign = divisor < 0 ? -1 : 1;
    std::vector<std::int64_t> flipped(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        flipped[static_cast<std::size_t>(i)] = sign * static_cast<std::int64_t>(kernel[count - 1 - i]);
    const KPoint o{ksize.width - 1 - anchor.x, ksize.height - 1 - anchor.y};
    CorrelateBytes<N>(src, srcStep, dst, dstStep, roi, flipped, ksize, o,
                      static_cast<std::uint64_t>(sign * static_cast<std::int64_t>(divisor)));
}

template <int N>
void FilterFloat(const float* src, int srcStep, float* dst, int dstStep, KSize roi, const float* kernel,
                 KSize ksize, KPoint anchor)
{
    if (!src || !dst || !kernel || !HasArea(roi) || !HasArea(ksize))
        return;
    const int count = ksize.width * ksize.height;
    std::vector<float> flipped(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        flipped[static_cast<std::size_t>(i)] = kernel[count - 1 - i];
    const KPoint o{ksize.width - 1 - anchor.x, ksize.height - 1 - anchor.y};
    CorrelateFloat<N>(src, srcStep, dst, dstStep, roi, flipped.data(), ksize, o);
}

template <typename T, int N>
void Erode(const T* src, int srcStep, T* dst, int dstStep, KSize roi, const std::uint8_t* mask, KSize ksize,
           KPoint anchor)
{
    MorphOp<T, N, true>(src, srcStep, dst, dstStep, roi, mask, ksize, anchor);
}

template <typename T, int N>
void Dilate(const T* src, int srcStep, T* dst, int dstStep, KSize roi, const std::uint8_t* mask, KSize ksize,
            KPoint anchor)
{
    MorphOp<T, N, false>(src, srcStep, dst, dstStep, roi, mask, ksize, anchor);
}

#define QUEN_FILTER_TN(T, N)                                                                      \
    template void BoxFilter<T, N>(const T*, int, T*, int, KSize, KSize, KPoint);                  \
    template void GaussFilter<T, N>(const T*, int, T*, int, KSize, int);                          \
    template void Erode<T, N>(const T*, int, T*, int, KSize, const std::uint8_t*, KSize, KPoint); \
    template void Dilate<T, N>(const T*, int, T*, int, KSize, const std::uint8_t*, KSize, KPoint);

#define QUEN_FILTER_N(N)                                                                                 \
    QUEN_FILTER_TN(std::uint8_t, N)                                                                      \
    QUEN_FILTER_TN(float, N)                                                                             \
    template void FilterInt<N>(const std::uint8_t*, int, std::uint8_t*, int, KSize, const std::int32_t*, \
                               KSize, KPoint, int);                                                      \
    template void FilterFloat<N>(const float*, int, float*, int, KSize, const float*, KSize, KPoint);

QUEN_FILTER_N(1)
QUEN_FILTER_N(2)
QUEN_FILTER_N(3)
QUEN_FILTER_N(4)

#undef QUEN_FILTER_N
#undef QUEN_FILTER_TN

}  // namespace Kernels
}  // namespace OrvalisSDK
