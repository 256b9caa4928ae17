#include "imaging/kernels/FilterKernels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "imaging/kernels/BorderBands.h"
#include "imaging/kernels/KernelMath.h"
#include "imaging/kernels/vector/MirroredRowsF32.h"
#include "imaging/kernels/vector/MorphRectRows.h"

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

// One kernel row's sums over a source row: out[e] = 0 + w[0] * s[e] + w[1] * s[e + N] + ... in
// that order, as CorrelateFloatRow sums a kernel row.
template <int N, int K>
QUEN_KERNEL_CLONES void FloatKernelRowSums(const float* __restrict s, const float* __restrict w,
                                           float* __restrict out, int n)
{
    float wt[K];
    for (int i = 0; i < K; ++i)
        wt[i] = w[i];
    for (int e = 0; e < n; ++e) {
        float sum = 0.0f;
        for (int i = 0; i < K; ++i)
            sum += wt[i] * s[e + i * N];
        out[e] = sum;
    }
}

// d[e] = sums[0][e] + sums[1][e] + ... in that order. CorrelateFloatRow starts from 0 + sums[0],
// which equals sums[0] to the bit: a kernel row's sum starts as 0 + a product and so is never
// -0 (in round-to-nearest only -0 + -0 gives -0), and 0 + NaN is that NaN.
template <int K>
QUEN_KERNEL_CLONES void AddFloatRowSums(const float* const* sums, float* __restrict d, int n)
{
    const float* __restrict r[K];
    for (int j = 0; j < K; ++j)
        r[j] = sums[j];
    for (int e = 0; e < n; ++e) {
        float v = r[0][e];
        for (int j = 1; j < K; ++j)
            v += r[j][e];
        d[e] = v;
    }
}

// A K x K float correlation whose kernel repeats rows (the symmetric Gaussians: rows 0 and K - 1
// are equal, and so on): the sums of a repeated kernel row over a source row are computed once
// and used by every output row that needs them, then each output adds its K row sums in kernel
// row order. Every output value is made of the same products and additions in the same order as
// CorrelateFloatRow makes it, so the bits are the same. Works through column strips so that the
// kept sums stay in cache.
template <int N, int K>
class RepeatedRowCorrelation {
public:
    // False when no kernel row repeats an earlier one (nothing to share).
    bool Plan(const float* w)
    {
        int distinct = 0;
        for (int j = 0; j < K; ++j) {
            m_of[j] = -1;
            for (int d = 0; d < distinct; ++d)
                if (std::memcmp(w + m_first[d] * K, w + j * K, K * sizeof(float)) == 0) {
                    m_of[j] = d;
                    m_last[d] = j;
                }
            if (m_of[j] < 0) {
                m_first[distinct] = m_last[distinct] = j;
                m_of[j] = distinct++;
            }
        }
        m_distinct = distinct;
        m_w = w;
        return distinct < K;
    }

    void Run(const float* src, int srcStep, float* dst, int dstStep, KSize roi, KPoint o)
    {
        constexpr int kStrip = 4096;  // elements per strip: 16 KiB per kept row
        const int n = roi.width * N;
        // Kernel row group d keeps the sums of the source rows its rows read for one output row:
        // m_last[d] - m_first[d] + 1 rows, in a ring indexed by source row.
        int slotBase[K], span[K], slots = 0;
        for (int d = 0; d < m_distinct; ++d) {
            slotBase[d] = slots;
            span[d] = m_last[d] - m_first[d] + 1;
            slots += span[d];
        }
        // Every kept row is written before it is read: no need to clear the buffer, which is
        // made again for every band.
        const std::unique_ptr<float[]> kept(new float[static_cast<std::size_t>(slots) * kStrip]);
        auto slot = [&](int d, int r) {
            const int i = ((r % span[d]) + span[d]) % span[d];
            return kept.get() + static_cast<std::size_t>(slotBase[d] + i) * kStrip;
        };
        for (int e0 = 0; e0 < n; e0 += kStrip) {
            const int len = std::min(kStrip, n - e0);
            auto rowSums = [&](int d, int r) {
                const float* s = SrcAt<float, N>(src, srcStep, -o.x, r) + e0;
                FloatKernelRowSums<N, K>(s, m_w + m_first[d] * K, slot(d, r), len);
            };
            // Source row r = y - o.y + j is read by kernel row j of output row y: group d reads
            // rows y - o.y + m_first[d] .. y - o.y + m_last[d], the last of them new at row y.
            for (int d = 0; d < m_distinct; ++d)
                for (int j = m_first[d]; j < m_last[d]; ++j)
                    rowSums(d, -o.y + j);
            for (int y = 0; y < roi.height; ++y) {
                const float* sums[K];
                for (int d = 0; d < m_distinct; ++d)
                    rowSums(d, y - o.y + m_last[d]);
                for (int j = 0; j < K; ++j)
                    sums[j] = slot(m_of[j], y - o.y + j);
                AddFloatRowSums<K>(sums, RowAt(dst, dstStep, y) + e0, len);
            }
        }
    }

private:
    const float* m_w = nullptr;
    int m_distinct = 0;
    int m_of[K] = {};     // kernel row -> its group of equal rows
    int m_first[K] = {};  // group -> its first and last kernel row
    int m_last[K] = {};
};

// CorrelateWith for float images and kernels; K x K kernels of 3 and 5 take the one-pass rows,
// 5 x 5 ones with repeated rows shared row sums.
template <int N>
void CorrelateFloat(const float* src, int srcStep, float* dst, int dstStep, KSize roi, const float* w,
                    KSize k, KPoint o)
{
    const int n = roi.width * N;
    if (k.width == k.height && (k.width == 3 || k.width == 5)) {
        // Sharing row sums pays for 5 x 5 kernels; for 3 x 3 ones the extra pass over the sums
        // costs more than the one kernel row it saves.
        if (k.width == 5) {
            RepeatedRowCorrelation<N, 5> shared;
            if (shared.Plan(w))
                return shared.Run(src, srcStep, dst, dstStep, roi, o);
        }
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

// Whether any of the n floats at s is a NaN or a negative zero: the values for which the order of
// a running minimum or maximum decides the result (a NaN first in the window is kept, later ones
// are passed over; of -0 and +0 the first one met is kept). Without them, equal values have equal
// bits and any order gives the same bits.
QUEN_KERNEL_CLONES bool HasNanOrNegativeZero(const float* __restrict s, int n)
{
    // The largest magnitude (as bits: NaNs lie above infinity's) and whether -0 was met, in as
    // few operations per value as possible: this runs over every row the filter reads.
    std::int32_t largest = 0;
    std::int32_t negativeZero = 0;
    for (int e = 0; e < n; ++e) {
        std::int32_t bits;
        std::memcpy(&bits, s + e, sizeof bits);
        const std::int32_t magnitude = bits & 0x7FFFFFFF;
        largest = magnitude > largest ? magnitude : largest;
        negativeZero |= bits == std::numeric_limits<std::int32_t>::min() ? -1 : 0;
    }
    return largest > 0x7F800000 || negativeZero != 0;
}

// Minimum (kMin) or maximum over a full rectangular window for output rows [first, end), in two
// passes per row: first over the window's rows for every column the output row reads, then
// along the row. Exact for bytes in any order; for floats only on rows whose window holds no
// NaN and no negative zero (see HasNanOrNegativeZero).
template <typename T, int N, bool kMin>
class MorphRect {
public:
    MorphRect(KSize roi, KSize k, KPoint anchor)
        : m_k(k),
          m_anchor(anchor),
          m_n(roi.width * N),
          m_cols((roi.width + k.width - 1) * N),
          m_col(static_cast<std::size_t>(m_cols)),
          m_streams(static_cast<std::size_t>(std::max(k.width, k.height)))
    {}

    void Row(const T* src, int srcStep, int y, T* d)
    {
        for (int j = 0; j < m_k.height; ++j)
            m_streams[static_cast<std::size_t>(j)] =
                SrcAt<T, N>(src, srcStep, -m_anchor.x, y - m_anchor.y + j);
        MorphStreamsAny<T, kMin>(m_streams.data(), m_k.height, m_col.data(), m_cols);
        for (int i = 0; i < m_k.width; ++i)
            m_streams[static_cast<std::size_t>(i)] = m_col.data() + i * N;
        MorphStreamsAny<T, kMin>(m_streams.data(), m_k.width, d, m_n);
    }

    // The source columns one output row reads, per window row.
    int Columns() const { return m_cols; }

private:
    KSize m_k;
    KPoint m_anchor;
    int m_n;
    int m_cols;
    std::vector<T> m_col;
    std::vector<const T*> m_streams;
};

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
    const bool full = cells.size() == static_cast<std::size_t>(k.width) * static_cast<std::size_t>(k.height);
    if (full && Detail::MorphRectRowsAvailable()) {
        // The vector folds, reading the source rows in place: every column the windows reach is
        // there.
        KRowSource<T> rows;
        rows.first = -anchor.x;
        rows.end = roi.width + k.width - 1 - anchor.x;
        rows.Row = [src, srcStep](int r) { return RowAt(src, srcStep, r); };
        if (Detail::MorphRectRows<T, N, kMin>(rows, 0, roi.height, dst, dstStep, roi.width, k, anchor))
            return;
    }
    if constexpr (kIsByte<T>) {
        if (full) {
            MorphRect<T, N, kMin> rect(roi, k, anchor);
            for (int y = 0; y < roi.height; ++y)
                rect.Row(src, srcStep, y, RowAt(dst, dstStep, y));
            return;
        }
    }
    // Other masks and floats take the cells in their row-major order (for floats the order
    // decides between -0 and +0 and whether a NaN is kept), in as few passes per row as the
    // vectoriser allows. Without the vector folds, float rows whose window holds neither NaN nor
    // -0 take the two passes of a full rectangle, which give the same bits there.
    const int n = roi.width * N;
    std::vector<const T*> streams(cells.size());
    auto cellOrder = [&](int y) {
        for (std::size_t c = 0; c < cells.size(); ++c)
            streams[c] = SrcAt<T, N>(src, srcStep, cells[c].x, y + cells[c].y);
        MorphStreamsAny<T, kMin>(streams.data(), static_cast<int>(cells.size()), RowAt(dst, dstStep, y), n);
    };
    if constexpr (!kIsByte<T>) {
        // Up to 3 x 3 cells the one pass over the cells costs less than two passes and the check.
        if (full && k.width > 1 && k.height > 1 && cells.size() > 9) {
            MorphRect<T, N, kMin> rect(roi, k, anchor);
            // specialRows[r]: source row r - anchor.y holds a NaN or -0 in the columns read.
            std::vector<unsigned char> special(static_cast<std::size_t>(roi.height + k.height - 1));
            for (std::size_t r = 0; r < special.size(); ++r)
                special[r] = HasNanOrNegativeZero(
                    SrcAt<T, N>(src, srcStep, -anchor.x, static_cast<int>(r) - anchor.y), rect.Columns());
            int lastSpecial = -1;  // the last special source row at or below the window's bottom
            for (int r = 0; r < k.height - 1; ++r)
                if (special[static_cast<std::size_t>(r)])
                    lastSpecial = r;
            for (int y = 0; y < roi.height; ++y) {
                if (special[static_cast<std::size_t>(y + k.height - 1)])
                    lastSpecial = y + k.height - 1;
                if (lastSpecial >= y)
                    cellOrder(y);
                else
                    rect.Row(src, srcStep, y, RowAt(dst, dstStep, y));
            }
            return;
        }
    }
    for (int y = 0; y < roi.height; ++y)
        cellOrder(y);
}

constexpr std::int32_t kGauss3[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
constexpr std::int32_t kGauss5[25] = {2,  7,  12, 7,  2,  7,  31, 52, 31, 7,  12, 52, 127,
                                      52, 12, 7,  31, 52, 31, 7,  2,  7,  12, 7,  2};

// The float weights of a fixed Gaussian (each integer weight over the kernel's sum) into w;
// returns the kernel's side, 0 for an unknown mask code.
int GaussWeights(int maskCode, float* w)
{
    const std::int32_t* kernel =
        maskCode == kGauss3x3 ? kGauss3 : (maskCode == kGauss5x5 ? kGauss5 : nullptr);
    if (!kernel)
        return 0;
    const int size = maskCode == kGauss3x3 ? 3 : 5;
    const int sum = size == 3 ? 16 : 571;
    for (int i = 0; i < size * size; ++i)
        w[i] = static_cast<float>(kernel[i]) / static_cast<float>(sum);
    return size;
}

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

template <typename T, int N, bool kMin>
bool MorphRectInPlace(T* image, int step, KSize imageSize, KRect roi, KSize k, KPoint anchor)
{
    if (!Detail::MorphRectRowsAvailable() || !image || !HasArea(k) || anchor.x < 0 || anchor.y < 0 ||
        anchor.x >= k.width || anchor.y >= k.height)
        return false;
    const KBorder border{anchor.x, anchor.y, k.width - 1 - anchor.x, k.height - 1 - anchor.y};
    T* first = image;
    if (roi.x >= 0 && roi.y >= 0)
        first = RowAt(image, step, roi.y) + static_cast<std::ptrdiff_t>(roi.x) * N;
    FilterRowsInPlace(image, step, imageSize, N, roi, border, first, step,
                      [&](const KRowSource<T>& rows, int y0, int y1, T* dst) {
                          Detail::MorphRectRows<T, N, kMin>(rows, y0, y1, dst, step, roi.width, k, anchor);
                      });
    return true;
}

}  // namespace

template <typename T, int N>
bool ErodeRectInPlace(T* image, int step, KSize imageSize, KRect roi, KSize k, KPoint anchor)
{
    return MorphRectInPlace<T, N, true>(image, step, imageSize, roi, k, anchor);
}

template <typename T, int N>
bool DilateRectInPlace(T* image, int step, KSize imageSize, KRect roi, KSize k, KPoint anchor)
{
    return MorphRectInPlace<T, N, false>(image, step, imageSize, roi, k, anchor);
}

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
    float w[25];
    const int size = GaussWeights(maskCode, w);
    if (size == 0)
        return;
    const KSize k{size, size};
    const KPoint o{size / 2, size / 2};
    if constexpr (kIsByte<T>)
        GaussBytes<N>(src, srcStep, dst, dstStep, roi, size);
    else
        CorrelateFloat<N>(src, srcStep, dst, dstStep, roi, w, k, o);
}

template <typename T, int N>
bool GaussFilterInPlace(T* image, int step, KSize imageSize, KRect roi, int maskCode)
{
    if constexpr (kIsByte<T>) {
        (void)image, (void)step, (void)imageSize, (void)roi, (void)maskCode;
        return false;
    } else {
        float w[25];
        const int size = GaussWeights(maskCode, w);
        if (size == 0 || !image || !Detail::MirroredRowsF32Available())
            return false;
        const int a = size / 2;
        T* first = image;
        if (roi.x >= 0 && roi.y >= 0)
            first = RowAt(image, step, roi.y) + static_cast<std::ptrdiff_t>(roi.x) * N;
        // The kernel's rows mirror about the middle one: its first size / 2 + 1 rows are all.
        FilterRowsInPlace(image, step, imageSize, N, roi, KBorder{a, a, a, a}, first, step,
                          [&](const KRowSource<T>& rows, int y0, int y1, T* dst) {
                              Detail::MirroredRowsF32<N>(rows, y0, y1, dst, step, roi.width, size, w);
                          });
        return true;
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

#define QUEN_FILTER_TN(T, N)                                                                       \
    template void BoxFilter<T, N>(const T*, int, T*, int, KSize, KSize, KPoint);                   \
    template void GaussFilter<T, N>(const T*, int, T*, int, KSize, int);                           \
    template void Erode<T, N>(const T*, int, T*, int, KSize, const std::uint8_t*, KSize, KPoint);  \
    template void Dilate<T, N>(const T*, int, T*, int, KSize, const std::uint8_t*, KSize, KPoint); \
    template bool ErodeRectInPlace<T, N>(T*, int, KSize, KRect, KSize, KPoint);                    \
    template bool DilateRectInPlace<T, N>(T*, int, KSize, KRect, KSize, KPoint);                   \
    template bool GaussFilterInPlace<T, N>(T*, int, KSize, KRect, int);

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
