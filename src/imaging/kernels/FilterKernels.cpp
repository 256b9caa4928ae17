#include "imaging/kernels/FilterKernels.h"

#include <cstdlib>
#include <type_traits>
#include <vector>

#include "imaging/kernels/KernelMath.h"

namespace OrvalisSDK {
namespace Kernels {

namespace {

template <typename T>
constexpr bool kIsByte = std::is_same_v<T, std::uint8_t>;

// Pointer to source pixel (dx, dy) relative to the roi origin; negative offsets address the border.
template <typename T, int N>
inline const T* SrcAt(const T* src, int srcStep, int dx, int dy) {
    return RowAt(src, srcStep, dy) + static_cast<std::ptrdiff_t>(dx) * N;
}

// One kernel row's contribution to a row of sums: acc[e] += sum over i < kw of w[i] * s[e + i * N].
// KW > 0 fixes the kernel width at compile time so that the taps unroll into one pass over acc;
// KW = 0 takes the width at run time, one pass per tap. kSmall promises |w| <= 128, so byte
// products fit 16 bits (cheap multiplies) before they widen into the sums.
template <typename T, int N, typename Acc, int KW, bool kSmall>
QUEN_KERNEL_CLONES void AccumulateKernelRow(const T* __restrict s, const Acc* __restrict w, int kw,
                                            Acc* __restrict acc, int n) {
    using Product = std::conditional_t<kSmall, std::int16_t, Acc>;
    if constexpr (KW > 0) {
        Acc wt[KW];
        for (int i = 0; i < KW; ++i)
            wt[i] = w[i];
        for (int e = 0; e < n; ++e) {
            Acc sum = 0;
            for (int i = 0; i < KW; ++i)
                sum += static_cast<Acc>(static_cast<Product>(static_cast<Product>(wt[i]) * static_cast<Product>(s[e + i * N])));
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
                   const Finish& finish) {
    const int n = roi.width * N;
    std::vector<Acc> accRow(static_cast<std::size_t>(n));
    Acc* acc = accRow.data();
    for (int y = 0; y < roi.height; ++y) {
        std::fill(accRow.begin(), accRow.end(), Acc(0));
        for (int j = 0; j < k.height; ++j) {
            const T* s = SrcAt<T, N>(src, srcStep, -o.x, y - o.y + j);
            const Acc* wj = w + j * k.width;
            switch (k.width) {
                case 3:
                    AccumulateKernelRow<T, N, Acc, 3, kSmall>(s, wj, 3, acc, n);
                    break;
                case 5:
                    AccumulateKernelRow<T, N, Acc, 5, kSmall>(s, wj, 5, acc, n);
                    break;
                default:
                    AccumulateKernelRow<T, N, Acc, 0, kSmall>(s, wj, k.width, acc, n);
                    break;
            }
        }
        finish(acc, RowAt(dst, dstStep, y), n);
    }
}

// Byte correlation of an integer kernel, rounded by divisor > 0 and saturated.
template <int N>
void CorrelateBytes(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi,
                    const std::int32_t* w, KSize k, KPoint o, std::uint32_t divisor) {
    bool small = true;
    std::uint64_t maxSum = 0;
    for (int i = 0; i < k.width * k.height; ++i) {
        const std::int64_t wi = w[i];
        small = small && wi >= -128 && wi <= 128;
        if (wi > 0)
            maxSum += 255u * static_cast<std::uint64_t>(wi);
    }
    const Detail::RoundingDivider divider(divisor, maxSum);
    auto finish = [&divider](const std::int32_t* acc, std::uint8_t* d, int n) {
        Detail::DivideRoundRow(acc, d, n, divider);
    };
    if (small)
        CorrelateWith<std::uint8_t, N, std::int32_t, true>(src, srcStep, dst, dstStep, roi, w, k, o, finish);
    else
        CorrelateWith<std::uint8_t, N, std::int32_t, false>(src, srcStep, dst, dstStep, roi, w, k, o, finish);
}

template <typename T>
QUEN_KERNEL_CLONES void CopyRow(const T* __restrict a, T* __restrict d, int n) {
    for (int e = 0; e < n; ++e)
        d[e] = a[e];
}

template <typename T, int N, bool kMin>
void MorphOp(const T* src, int srcStep, T* dst, int dstStep, KSize roi, const std::uint8_t* mask, KSize k,
             KPoint anchor) {
    if (!src || !dst || !mask || !HasArea(roi) || !HasArea(k))
        return;
    std::vector<int> cells;
    for (int j = 0; j < k.height; ++j)
        for (int i = 0; i < k.width; ++i)
            if (mask[j * k.width + i])
                cells.push_back(j * k.width + i);
    if (cells.empty())
        return;
    const int n = roi.width * N;
    std::vector<T> outRow(static_cast<std::size_t>(n));
    T* __restrict out = outRow.data();
    for (int y = 0; y < roi.height; ++y) {
        bool first = true;
        for (int cell : cells) {
            const int i = cell % k.width, j = cell / k.width;
            const T* __restrict s = SrcAt<T, N>(src, srcStep, i - anchor.x, y - anchor.y + j);
            if (first) {
                for (int e = 0; e < n; ++e)
                    out[e] = s[e];
                first = false;
                continue;
            }
            for (int e = 0; e < n; ++e) {
                if constexpr (kMin)
                    out[e] = s[e] < out[e] ? s[e] : out[e];
                else
                    out[e] = s[e] > out[e] ? s[e] : out[e];
            }
        }
        T* d = RowAt(dst, dstStep, y);
        for (int e = 0; e < n; ++e)
            d[e] = out[e];
    }
}

constexpr int kGauss3[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
constexpr int kGauss5[25] = {2, 7, 12, 7, 2, 7, 31, 52, 31, 7, 12, 52, 127, 52, 12, 7, 31, 52, 31, 7, 2, 7, 12, 7, 2};

}  // namespace

namespace {

template <typename T, int N, typename Acc>
void BoxFilterImpl(const T* src, int srcStep, T* dst, int dstStep, KSize roi, KSize mask, KPoint anchor) {
    const int n = roi.width * N;
    const int cols = (roi.width + mask.width - 1) * N;
    const std::int64_t area = static_cast<std::int64_t>(mask.width) * mask.height;
    std::vector<Acc> colRow(static_cast<std::size_t>(cols), Acc(0));
    std::vector<Acc> accRow(static_cast<std::size_t>(n));
    Acc* __restrict col = colRow.data();
    Acc* __restrict acc = accRow.data();
    auto addRow = [&](int dy, bool subtract) {
        const T* __restrict s = SrcAt<T, N>(src, srcStep, -anchor.x, dy);
        if (subtract)
            for (int e = 0; e < cols; ++e)
                col[e] -= static_cast<Acc>(s[e]);
        else
            for (int e = 0; e < cols; ++e)
                col[e] += static_cast<Acc>(s[e]);
    };
    const Detail::UnsignedDivider divider(static_cast<std::uint32_t>(area > 0xFFFFFFFF ? 0 : area),
                                          static_cast<std::uint64_t>(area) * 256u);
    const Acc half = static_cast<Acc>(area / 2);
    const float invArea = 1.0f / static_cast<float>(area);
    for (int y = 0; y < roi.height; ++y) {
        if constexpr (kIsByte<T>) {
            // Integer column sums slide exactly: add the entering row, drop the leaving one.
            if (y == 0) {
                for (int j = 0; j < mask.height; ++j)
                    addRow(j - anchor.y, false);
            } else {
                addRow(y - anchor.y + mask.height - 1, false);
                addRow(y - 1 - anchor.y, true);
            }
        } else {
            // Float sums are rebuilt per row so that rounding errors cannot drift down the image.
            for (int e = 0; e < cols; ++e)
                col[e] = 0.0f;
            for (int j = 0; j < mask.height; ++j)
                addRow(y - anchor.y + j, false);
        }
        for (int e = 0; e < n; ++e)
            acc[e] = col[e];
        for (int i = 1; i < mask.width; ++i) {
            const Acc* __restrict c = col + i * N;
            for (int e = 0; e < n; ++e)
                acc[e] += c[e];
        }
        T* __restrict d = RowAt(dst, dstStep, y);
        if constexpr (kIsByte<T>) {
            if (divider.Exact() && !divider.IsOne()) {
                const std::uint64_t m = divider.Multiplier();
                for (int e = 0; e < n; ++e)
                    d[e] = static_cast<std::uint8_t>((static_cast<std::uint64_t>(acc[e] + half) * m) >> 32);
            } else {
                for (int e = 0; e < n; ++e)
                    d[e] = static_cast<std::uint8_t>((static_cast<std::uint64_t>(acc[e]) + half) /
                                                     static_cast<std::uint64_t>(area));
            }
        } else {
            for (int e = 0; e < n; ++e)
                d[e] = acc[e] * invArea;
        }
    }
}

}  // namespace

template <typename T, int N>
void BoxFilter(const T* src, int srcStep, T* dst, int dstStep, KSize roi, KSize mask, KPoint anchor) {
    if (!src || !dst || !HasArea(roi) || !HasArea(mask))
        return;
    const std::uint64_t area = static_cast<std::uint64_t>(mask.width) * static_cast<std::uint64_t>(mask.height);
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
void GaussFilter(const T* src, int srcStep, T* dst, int dstStep, KSize roi, int maskCode) {
    if (!src || !dst || !HasArea(roi))
        return;
    const int* kernel = nullptr;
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
        const ByteFinisher finisher(sum, 255 * static_cast<std::int64_t>(sum), true);
        Correlate<T, N, std::int32_t>(src, srcStep, dst, dstStep, roi, kernel, k, o,
                                      [&finisher](const std::int32_t* acc, std::uint8_t* d, int n) {
                                          finisher.Finish(acc, d, n);
                                      });
    } else {
        float w[25];
        for (int i = 0; i < size * size; ++i)
            w[i] = static_cast<float>(kernel[i]) / static_cast<float>(sum);
        Correlate<T, N, float>(src, srcStep, dst, dstStep, roi, w, k, o, [](const float* acc, float* d, int n) {
            for (int e = 0; e < n; ++e)
                d[e] = acc[e];
        });
    }
}

template <int N>
void FilterInt(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi,
               const std::int32_t* kernel, KSize ksize, KPoint anchor, int divisor) {
    if (!src || !dst || !kernel || !HasArea(roi) || !HasArea(ksize) || divisor == 0)
        return;
    // Convolution = correlation with the kernel turned by a half turn; the window then starts
    // kw - 1 - ax pixels to the left of the output pixel.
    const int count = ksize.width * ksize.height;
    std::vector<std::int32_t> flipped(static_cast<std::size_t>(count));
    bool nonNegative = true;
    std::int64_t maxSum = 0;
    for (int i = 0; i < count; ++i) {
        flipped[static_cast<std::size_t>(i)] = kernel[count - 1 - i];
        nonNegative = nonNegative && kernel[i] >= 0;
        maxSum += 255 * static_cast<std::int64_t>(kernel[i] < 0 ? -static_cast<std::int64_t>(kernel[i]) : kernel[i]);
    }
    const ByteFinisher finisher(divisor, maxSum, nonNegative);
    const KPoint o{ksize.width - 1 - anchor.x, ksize.height - 1 - anchor.y};
    Correlate<std::uint8_t, N, std::int32_t>(src, srcStep, dst, dstStep, roi, flipped.data(), ksize, o,
                                             [&finisher](const std::int32_t* acc, std::uint8_t* d, int n) {
                                                 finisher.Finish(acc, d, n);
                                             });
}

template <int N>
void FilterFloat(const float* src, int srcStep, float* dst, int dstStep, KSize roi, const float* kernel,
                 KSize ksize, KPoint anchor) {
    if (!src || !dst || !kernel || !HasArea(roi) || !HasArea(ksize))
        return;
    const int count = ksize.width * ksize.height;
    std::vector<float> flipped(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        flipped[static_cast<std::size_t>(i)] = kernel[count - 1 - i];
    const KPoint o{ksize.width - 1 - anchor.x, ksize.height - 1 - anchor.y};
    Correlate<float, N, float>(src, srcStep, dst, dstStep, roi, flipped.data(), ksize, o,
                               [](const float* acc, float* d, int n) {
                                   for (int e = 0; e < n; ++e)
                                       d[e] = acc[e];
                               });
}

template <typename T, int N>
void Erode(const T* src, int srcStep, T* dst, int dstStep, KSize roi, const std::uint8_t* mask, KSize ksize,
           KPoint anchor) {
    MorphOp<T, N, true>(src, srcStep, dst, dstStep, roi, mask, ksize, anchor);
}

template <typename T, int N>
void Dilate(const T* src, int srcStep, T* dst, int dstStep, KSize roi, const std::uint8_t* mask, KSize ksize,
            KPoint anchor) {
    MorphOp<T, N, false>(src, srcStep, dst, dstStep, roi, mask, ksize, anchor);
}

#define QUEN_FILTER_TN(T, N)                                                                                    \
    template void BoxFilter<T, N>(const T*, int, T*, int, KSize, KSize, KPoint);                             \
    template void GaussFilter<T, N>(const T*, int, T*, int, KSize, int);                                     \
    template void Erode<T, N>(const T*, int, T*, int, KSize, const std::uint8_t*, KSize, KPoint);            \
    template void Dilate<T, N>(const T*, int, T*, int, KSize, const std::uint8_t*, KSize, KPoint);

#define QUEN_FILTER_N(N)                                                                                        \
    QUEN_FILTER_TN(std::uint8_t, N)                                                                           \
    QUEN_FILTER_TN(float, N)                                                                                  \
    template void FilterInt<N>(const std::uint8_t*, int, std::uint8_t*, int, KSize, const std::int32_t*, KSize, \
                               KPoint, int);                                                                 \
    template void FilterFloat<N>(const float*, int, float*, int, KSize, const float*, KSize, KPoint);

QUEN_FILTER_N(1)
QUEN_FILTER_N(2)
QUEN_FILTER_N(3)
QUEN_FILTER_N(4)

#undef QUEN_FILTER_N
#undef QUEN_FILTER_TN

}  // namespace Kernels
}  // namespace OrvalisSDK
