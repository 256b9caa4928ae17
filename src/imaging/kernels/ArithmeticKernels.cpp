/*
 * Computes per-pixel arithmetic, comparisons, thresholds, extremes, histograms and blends on
 * images with N interleaved channels, in byte and float forms. The kernels check their pointers
 * and roi first and return without writing if these are unusable; then they run row by row, many
 * through ForEachPair or ForEachValue with a small lambda as the operation. Constant operands are
 * mostly expanded into one pattern row, which the image-with-image kernels read with a step of 0
 * so that every row meets the same values. Byte paths use integer formulas that stay in range,
 * while float paths neither round nor clamp. No state outlives a call.
 */
#include "imaging/kernels/ArithmeticKernels.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "imaging/kernels/KernelMath.h"
#include "imaging/kernels/vector/SimdSupport.h"

namespace OrvalisSDK {
namespace Kernels {

namespace {

// Selects the integer or the floating-point path at compile time, so the branch not taken is not
// even instantiated for T.
template <typename T>
constexpr bool kIsByte = std::is_same_v<T, std::uint8_t>;

// The operation receives the destination element first, which matters for subtraction. __restrict
// promises that the rows do not overlap, so a caller must not pass the destination as its own
// source.
template <typename T, typename Op>
QUEN_KERNEL_CLONES void PairRow(const T* __restrict s, T* __restrict d, int n, Op op)
{
    for (int i = 0; i < n; ++i)
        d[i] = op(d[i], s[i]);
}

template <typename T, typename Op>
QUEN_KERNEL_CLONES void ValueRow(T* __restrict d, int n, Op op)
{
    for (int i = 0; i < n; ++i)
        d[i] = op(d[i]);
}

// d = saturate(d + s) for n bytes.
void AddSatRowPlain(const std::uint8_t* s, std::uint8_t* d, int n)
{
    for (int i = 0; i < n; ++i) {
        // Adding at most the room left below 255 saturates without widening to 16 bits.
        const std::uint8_t room = static_cast<std::uint8_t>(255 - d[i]);
        // With d = 200 the room is 55: s = 100 adds only 55 and gives 255, while s = 30 fits and
        // gives 230.
        d[i] = static_cast<std::uint8_t>(d[i] + (s[i] < room ? s[i] : room));
    }
}

#if QUEN_SIMD_X86
// The same with the saturating byte add of the vector unit. The loop waits on memory: the lines
// 4 KiB ahead in both rows are asked for early (prefetches never fault, also past a row's end).
QUEN_TARGET_AVX2 void AddSatRowAvx2(const std::uint8_t* s, std::uint8_t* d, int n)
{
    int i = 0;
    // Each turn handles two 32-byte vectors, together one 64-byte cache line, so one prefetch per
    // row is enough. The unaligned loads and stores let rows start at any address.
    for (; i + 64 <= n; i += 64) {
        _mm_prefetch(reinterpret_cast<const char*>(s + i + 4096), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(d + i + 4096), _MM_HINT_T0);
        __m256i* out = reinterpret_cast<__m256i*>(d + i);
        const __m256i* in = reinterpret_cast<const __m256i*>(s + i);
        const __m256i a = _mm256_adds_epu8(_mm256_loadu_si256(out), _mm256_loadu_si256(in));
        const __m256i b = _mm256_adds_epu8(_mm256_loadu_si256(out + 1), _mm256_loadu_si256(in + 1));
        _mm256_storeu_si256(out, a);
        _mm256_storeu_si256(out + 1, b);
    }
    // The plain loop finishes the last 0 to 63 bytes. For n = 150 the vectors cover 128 and this
    // call the other 22; a row shorter than 64 is done here entirely.
    AddSatRowPlain(s + i, d + i, n - i);
}
#endif

// Runs op(d[i], s[i]) over every element of every roi row of a two-image in-place operation.
template <typename T, int N, typename Op>
inline void ForEachPair(const T* src, int srcStep, T* dst, int dstStep, KSize roi, Op op)
{
    // Interleaved channels are treated as one flat run: 640 pixels of 3 channels are 1920
    // elements. This works because the operation is the same for every channel; channel
    // differences must come from the source row.
    const int n = roi.width * N;
    for (int y = 0; y < roi.height; ++y)
        PairRow(RowAt(src, srcStep, y), RowAt(dst, dstStep, y), n, op);
}

// Runs op(d[i]) over every element of every roi row in place.
template <typename T, int N, typename Op>
inline void ForEachValue(T* dst, int step, KSize roi, Op op)
{
    const int n = roi.width * N;
    for (int y = 0; y < roi.height; ++y)
        ValueRow(RowAt(dst, step, y), n, op);
}

// A row of width pixels holding value[0..N-1] in every pixel: constant operands become a
// contiguous second image row, so the loops stay free of per-channel indexing.
template <typename T, int N>
std::vector<T> PatternRow(const T* value, int width)
{
    // For N = 3, width 2 and the value 10, 20, 30 the row is 10, 20, 30, 10, 20, 30. The width is
    // widened before the multiplication so the size is not computed in int.
    std::vector<T> row(static_cast<std::size_t>(width) * N);
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < N; ++c)
            row[static_cast<std::size_t>(x) * N + c] = value[c];
    return row;
}

// Rounds v * 2^-sf half to even and saturates to a byte (sf may be negative).
inline std::uint8_t ScaleRoundSat(int v, int sf)
{
    if (sf > 0) {
        // The callers pass sums and differences of two bytes, from -255 to 510, which round to 0
        // at such scales. Leaving early also keeps the shifts below the width of int.
        if (sf > 30)
            return 0;
        const int q = v >> sf;  // floor, also for negative v
        // As q is the floor, the remainder lies in 0 to 2^sf - 1 even for negative v, so one
        // comparison with half serves both signs.
        const int rem = v - (q << sf);
        const int half = 1 << (sf - 1);
        // A tie goes to the even neighbour. With sf = 1, v = 5 gives q = 2 and stays 2, while v =
        // 7 gives q = 3 and becomes 4.
        const int r = (rem > half || (rem == half && (q & 1))) ? q + 1 : q;
        return Detail::SatU8(r);
    }
    if (sf < 0) {
        if (v == 0)
            return 0;
        // Down to -16 the product fits an int: 510 * 65536 is about 33 million. Beyond that a
        // nonzero v is far outside the byte range, so its sign alone decides the result. Zero was
        // handled above because it stays zero at every scale.
        if (sf < -16)
            return v > 0 ? 255 : 0;
        return Detail::SatU8(v * (1 << -sf));
    }
    return Detail::SatU8(v);
}

// Writes 255 for a pixel only if the relation holds in all N channels, otherwise 0. Opposite
// operators are therefore not complements: (1, 5) against (3, 3) fails both less and
// greater-or-equal. bStride is N to walk through a second image and 0 to compare every pixel with
// the same one.
template <typename T, int N>
void CompareRows(const T* a, const T* b, int bStride, std::uint8_t* d, int width, int op)
{
    // One loop per operator keeps the relation out of the inner loop.
    auto run = [&](auto rel) {
        for (int x = 0; x < width; ++x) {
            bool all = true;
            for (int c = 0; c < N; ++c)
                all = all && rel(a[x * N + c], b[x * bStride + c]);
            d[x] = all ? 255 : 0;
        }
    };
    switch (op) {
    case kCmpLess: run([](T p, T q) { return p < q; }); break;
    case kCmpLessEq: run([](T p, T q) { return p <= q; }); break;
    case kCmpEq: run([](T p, T q) { return p == q; }); break;
    case kCmpGreaterEq: run([](T p, T q) { return p >= q; }); break;
    // The default stands for kCmpGreater, since both callers reject other values with
    // ValidCompareOp beforehand.
    default: run([](T p, T q) { return p > q; }); break;
    }
}

inline bool ValidCompareOp(int op)
{
    // Relies on the operators being numbered consecutively from kCmpLess to kCmpGreater. A new one
    // placed between them without its own case in CompareRows would run as greater-than.
    return op >= kCmpLess && op <= kCmpGreater;
}

}  // namespace

// ---- image with image ----

template <typename T, int N>
void AddInPlace(const T* src, int srcStep, T* dst, int dstStep, KSize roi, int scaleFactor)
{
    if (!src || !dst || !HasArea(roi))
        return;
    if constexpr (kIsByte<T>) {
        if (scaleFactor == 0) {
#if QUEN_SIMD_X86
            // The row function is chosen once, before the loop over rows; both candidates give
            // identical bytes.
            const auto row = Detail::UseAvx2Rows() ? &AddSatRowAvx2 : &AddSatRowPlain;
#else
            const auto row = &AddSatRowPlain;
#endif
            for (int y = 0; y < roi.height; ++y)
                row(RowAt(src, srcStep, y), RowAt(dst, dstStep, y), roi.width * N);
        } else
            ForEachPair<T, N>(src, srcStep, dst, dstStep, roi, [scaleFactor](std::uint8_t d, std::uint8_t s) {
                // The sum is formed in int and reaches at most 510, so nothing is lost before
                // scaling. A scale factor of 1 gives the mean rounded half to even: 3 + 4 becomes
                // 4 and 2 + 3 becomes 2.
                return ScaleRoundSat(static_cast<int>(d) + s, scaleFactor);
            });
    } else {
        // The scale is a power of two: a factor of 3 gives 0.125 and -2 gives 4. A factor of 0 has
        // its own loop, which saves the multiplication.
        const T k = static_cast<T>(std::ldexp(1.0, -scaleFactor));
        if (scaleFactor == 0)
            ForEachPair<T, N>(src, srcStep, dst, dstStep, roi, [](T d, T s) { return d + s; });
        else
            ForEachPair<T, N>(src, srcStep, dst, dstStep, roi, [k](T d, T s) { return (d + s) * k; });
    }
}

// Computes destination minus source, not the reverse. With a scale factor of 0, bytes stop at 0
// instead of wrapping: 10 - 30 gives 0.
template <typename T, int N>
void SubInPlace(const T* src, int srcStep, T* dst, int dstStep, KSize roi, int scaleFactor)
{
    if (!src || !dst || !HasArea(roi))
        return;
    if constexpr (kIsByte<T>) {
        if (scaleFactor == 0)
            ForEachPair<T, N>(src, srcStep, dst, dstStep, roi, [](std::uint8_t d, std::uint8_t s) {
                return static_cast<std::uint8_t>(d > s ? d - s : 0);
            });
        else
            ForEachPair<T, N>(src, srcStep, dst, dstStep, roi, [scaleFactor](std::uint8_t d, std::uint8_t s) {
                // The difference may be negative here; ScaleRoundSat rounds it first and saturates
                // afterwards.
                return ScaleRoundSat(static_cast<int>(d) - s, scaleFactor);
            });
    } else {
        const T k = static_cast<T>(std::ldexp(1.0, -scaleFactor));
        if (scaleFactor == 0)
            ForEachPair<T, N>(src, srcStep, dst, dstStep, roi, [](T d, T s) { return d - s; });
        else
            ForEachPair<T, N>(src, srcStep, dst, dstStep, roi, [k](T d, T s) { return (d - s) * k; });
    }
}

template <typename T, int N>
void MulInPlace(const T* src, int srcStep, T* dst, int dstStep, KSize roi)
{
    // A plain byte product would wrap past 255, so bytes have a separate kernel that divides by
    // 255.
    static_assert(!kIsByte<T>, "bytes multiply through MulScaleInPlace");
    if (!src || !dst || !HasArea(roi))
        return;
    ForEachPair<T, N>(src, srcStep, dst, dstStep, roi, [](T d, T s) { return d * s; });
}

namespace {
inline std::uint8_t MulScale(std::uint8_t a, std::uint8_t b)
{
    // (p + p / 256 + 1) / 256 stays below 2^16 for p <= 255 * 255.
    const std::uint16_t p = static_cast<std::uint16_t>(a * b);
    // Divides by 255 without a division and truncates. For 255 * 200, p = 51000 and (51000 + 199 +
    // 1) >> 8 = 200, so 255 acts as one. For 128 * 128, p = 16384 and (16384 + 64 + 1) >> 8 = 64.
    return static_cast<std::uint8_t>((p + (p >> 8) + 1) >> 8);
}
}  // namespace

template <int N>
void MulScaleInPlace(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi)
{
    if (!src || !dst || !HasArea(roi))
        return;
    ForEachPair<std::uint8_t, N>(src, srcStep, dst, dstStep, roi,
                                 [](std::uint8_t d, std::uint8_t s) { return MulScale(d, s); });
}

template <typename T, int N>
void Mean2InPlace(const T* a, int aStep, T* dst, int dstStep, KSize roi)
{
    if (!a || !dst || !HasArea(roi))
        return;
    if constexpr (kIsByte<T>)
        ForEachPair<T, N>(a, aStep, dst, dstStep, roi, [](std::uint8_t d, std::uint8_t s) {
            // Truncates, so 2 and 3 give 2. AddInPlace with a scale factor of 1 rounds half to
            // even instead, and the two are not interchangeable: 3 and 4 give 3 here but 4 there.
            return static_cast<std::uint8_t>((static_cast<unsigned>(d) + s) >> 1);
        });
    else
        ForEachPair<T, N>(a, aStep, dst, dstStep, roi, [](T d, T s) { return (d + s) / T(2); });
}

// Averages two sources with the destination's old value, so the destination is an operand and must
// hold valid pixels beforehand.
template <typename T, int N>
void Mean3InPlace(const T* a, int aStep, const T* b, int bStep, T* dst, int dstStep, KSize roi)
{
    if (!a || !b || !dst || !HasArea(roi))
        return;
    const int n = roi.width * N;
    for (int y = 0; y < roi.height; ++y) {
        const T* __restrict pa = RowAt(a, aStep, y);
        const T* __restrict pb = RowAt(b, bStep, y);
        T* __restrict d = RowAt(dst, dstStep, y);
        for (int i = 0; i < n; ++i) {
            // The sum is at most 765 and fits 16 bits. The division truncates: 10 + 10 + 12 = 32
            // gives 10.
            if constexpr (kIsByte<T>)
                d[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(pa[i] + d[i] + pb[i]) / 3u);
            else
                d[i] = (pa[i] + d[i] + pb[i]) / T(3);
        }
    }
}

template <int N>
void NotInPlace(std::uint8_t* dst, int step, KSize roi)
{
    if (!dst || !HasArea(roi))
        return;
    // The complement equals 255 - d, so a second call restores the image. With N = 4 the fourth
    // channel is inverted as well.
    ForEachValue<std::uint8_t, N>(dst, step, roi,
                                  [](std::uint8_t d) { return static_cast<std::uint8_t>(~d); });
}

template <int N>
void AndInPlace(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi)
{
    if (!src || !dst || !HasArea(roi))
        return;
    ForEachPair<std::uint8_t, N>(src, srcStep, dst, dstStep, roi, [](std::uint8_t d, std::uint8_t s) {
        return static_cast<std::uint8_t>(d & s);
    });
}

// ---- image with constant ----

template <typename T, int N>
void AddConstInPlace(const T* value, T* dst, int step, KSize roi, int scaleFactor)
{
    if (!value || !dst || !HasArea(roi))
        return;
    // The pattern is a copy, so value may even point into the destination without changing during
    // the loop. Building it allocates memory, which can throw; this happens before the first pixel
    // is written.
    const std::vector<T> pattern = PatternRow<T, N>(value, roi.width);
    // Going through AddInPlace gives a constant the same saturation and rounding as an image. The
    // step of 0 matters because the pattern is only one row long.
    AddInPlace<T, N>(pattern.data(), 0, dst, step, roi, scaleFactor);
}

template <typename T, int N>
void SubConstInPlace(const T* value, T* dst, int step, KSize roi, int scaleFactor)
{
    if (!value || !dst || !HasArea(roi))
        return;
    const std::vector<T> pattern = PatternRow<T, N>(value, roi.width);
    // Subtracts the constant from the image, following the operand order of SubInPlace.
    SubInPlace<T, N>(pattern.data(), 0, dst, step, roi, scaleFactor);
}

// Usable for float only, because MulInPlace refuses bytes at compile time; MulConstScaleInPlace is
// the byte counterpart.
template <typename T, int N>
void MulConstInPlace(const T* value, T* dst, int step, KSize roi)
{
    if (!value || !dst || !HasArea(roi))
        return;
    const std::vector<T> pattern = PatternRow<T, N>(value, roi.width);
    MulInPlace<T, N>(pattern.data(), 0, dst, step, roi);
}

template <int N>
void MulConstScaleInPlace(const std::uint8_t* value, std::uint8_t* dst, int step, KSize roi)
{
    if (!value || !dst || !HasArea(roi))
        return;
    const std::vector<std::uint8_t> pattern = PatternRow<std::uint8_t, N>(value, roi.width);
    MulScaleInPlace<N>(pattern.data(), 0, dst, step, roi);
}

template <int N>
void ApplyLutInPlace(const std::uint8_t* lut256, std::uint8_t* dst, int step, KSize roi)
{
    if (!lut256 || !dst || !HasArea(roi))
        return;
    // The local copy cannot overlap the image, so writing pixels cannot alter the table midway.
    // The caller must supply all 256 entries, whatever values the image holds. One table serves
    // all channels, the fourth included.
    std::uint8_t lut[256];
    std::memcpy(lut, lut256, sizeof lut);
    ForEachValue<std::uint8_t, N>(dst, step, roi, [&lut](std::uint8_t d) { return lut[d]; });
}

template <typename T, int N>
void ScaleByFactorsInPlace(const float* factors, int factorsStep, T* dst, int step, KSize roi)
{
    if (!factors || !dst || !HasArea(roi))
        return;
    for (int y = 0; y < roi.height; ++y) {
        const float* __restrict f = RowAt(factors, factorsStep, y);
        T* __restrict d = RowAt(dst, step, y);
        for (int x = 0; x < roi.width; ++x) {
            // The factor plane has one float per pixel, not per channel, so all N channels are
            // scaled alike.
            const float k = f[x];
            for (int c = 0; c < N; ++c) {
                if constexpr (kIsByte<T>)
                    d[x * N + c] = Detail::SatTruncU8(static_cast<float>(d[x * N + c]) * k);
                else
                    d[x * N + c] = d[x * N + c] * k;
            }
        }
    }
}

// ---- comparison, thresholds, extremes, histogram ----

template <typename T, int N>
void CompareImages(const T* src1, int step1, const T* src2, int step2, std::uint8_t* dst, int dstStep,
                   KSize roi, int op)
{
    if (!src1 || !src2 || !dst || !HasArea(roi) || !ValidCompareOp(op))
        return;
    for (int y = 0; y < roi.height; ++y)
        CompareRows<T, N>(RowAt(src1, step1, y), RowAt(src2, step2, y), N, RowAt(dst, dstStep, y), roi.width,
                          op);
}

template <typename T, int N>
void CompareConst(const T* src, int srcStep, const T* value, std::uint8_t* dst, int dstStep, KSize roi,
                  int op)
{
    if (!src || !value || !dst || !HasArea(roi) || !ValidCompareOp(op))
        return;
    // The copy keeps the reference pixel fixed even if value lies in memory that the result mask
    // overwrites.
    T v[N];
    for (int c = 0; c < N; ++c)
        v[c] = value[c];
    for (int y = 0; y < roi.height; ++y)
        CompareRows<T, N>(RowAt(src, srcStep, y), v, 0, RowAt(dst, dstStep, y), roi.width, op);
}

template <typename T, int N>
void ThresholdInPlace(const T* threshold, T* dst, int step, KSize roi, int op)
{
    if (!threshold || !dst || !HasArea(roi))
        return;
    // Needed because the else branch further down would treat an unknown operation as
    // kThreshLowerAbove.
    if (op != kThreshRaiseBelow && op != kThreshLowerAbove)
        return;
    T t[N];
    for (int c = 0; c < N; ++c)
        t[c] = threshold[c];
    // The caller still has to provide four thresholds, since the loop above reads all N before
    // this one is replaced. lowest() is used because min() for float is the smallest positive
    // normal number. Bytes need max(), as infinity() is 0 for integer types and would clear the
    // channel.
    if constexpr (N == 4) {
        // The fourth channel gets a threshold that cannot change any value.
        t[3] = op == kThreshRaiseBelow
                   ? std::numeric_limits<T>::lowest()
                   : (kIsByte<T> ? std::numeric_limits<T>::max() : std::numeric_limits<T>::infinity());
    }
    const std::vector<T> pattern = PatternRow<T, N>(t, roi.width);
    // Raising gives the larger of pixel and threshold, lowering the smaller. With a threshold of
    // 100, raising turns 80 into 100 and keeps 120; lowering turns 120 into 100 and keeps 80.
    if (op == kThreshRaiseBelow)
        ForEachPair<T, N>(pattern.data(), 0, dst, step, roi, [](T d, T s) { return d < s ? s : d; });
    else
        ForEachPair<T, N>(pattern.data(), 0, dst, step, roi, [](T d, T s) { return d > s ? s : d; });
}

template <typename T, int N>
void MinMax(const T* src, int step, KSize roi, T* minOut, T* maxOut)
{
    if (!src || !minOut || !maxOut || !HasArea(roi))
        return;
    T mn[N], mx[N];
    // Starting from the first pixel avoids sentinel values for each type; the HasArea check must
    // come first so that this pixel exists.
    for (int c = 0; c < N; ++c)
        mn[c] = mx[c] = src[c];
    for (int y = 0; y < roi.height; ++y) {
        const T* __restrict s = RowAt(src, step, y);
        for (int x = 0; x < roi.width; ++x)
            for (int c = 0; c < N; ++c) {
                const T v = s[x * N + c];
                mn[c] = v < mn[c] ? v : mn[c];
                mx[c] = v > mx[c] ? v : mx[c];
            }
    }
    // Results are written only after the whole scan, N values each. If the arguments are rejected,
    // the outputs keep their old contents.
    for (int c = 0; c < N; ++c) {
        minOut[c] = mn[c];
        maxOut[c] = mx[c];
    }
}

template <int N>
void HistogramEven(const std::uint8_t* src, int step, KSize roi, std::int32_t* const* hist,
                   std::int32_t* const* levels, const int* nLevels, const int* lower, const int* upper)
{
    // Unlike the other kernels this refuses only negative sizes. An empty roi still gets its
    // levels filled in and its bins set to zero.
    if (!src || !hist || !levels || !nLevels || !lower || !upper || roi.width < 0 || roi.height < 0)
        return;
    // Every byte value is counted first and grouped into bins later, so the pixel loop does not
    // depend on the number or position of the levels.
    std::uint32_t counts[N][256] = {};
    for (int y = 0; y < roi.height; ++y) {
        const std::uint8_t* s = RowAt(src, step, y);
        for (int x = 0; x < roi.width; ++x)
            for (int c = 0; c < N; ++c)
                ++counts[c][s[x * N + c]];
    }
    for (int c = 0; c < N; ++c) {
        const int n = nLevels[c];
        // Two levels are the least that enclose a bin, and n - 1 is a divisor below. A channel
        // with unusable arguments is skipped with its outputs untouched, while the others are
        // still computed.
        if (n < 2 || upper[c] <= lower[c] || !hist[c] || !levels[c])
            continue;
        // Widened because the difference of two ints, and its product with k, can exceed the int
        // range.
        const long long span = static_cast<long long>(upper[c]) - lower[c];
        for (int k = 0; k < n; ++k)
            levels[c][k] = static_cast<std::int32_t>(lower[c] + (k * span) / (n - 1));
        // n levels make n - 1 bins, so hist needs one entry fewer than levels. Each bin includes
        // its lower level and excludes its upper one: with an upper bound of 255 the value 255 is
        // not counted, with 256 it is.
        for (int k = 0; k + 1 < n; ++k) {
            long long lo = levels[c][k], hi = levels[c][k + 1];
            // Levels may lie outside the byte range, so the limits are clipped before they index
            // counts. A bin wholly outside leaves the loop empty and gets 0.
            lo = lo < 0 ? 0 : lo;
            hi = hi > 256 ? 256 : hi;
            std::int64_t sum = 0;
            for (long long v = lo; v < hi; ++v)
                sum += counts[c][v];
            hist[c][k] = static_cast<std::int32_t>(sum);
        }
    }
}

// ---- blends ----

namespace {
// (d * (255 - w) + s * w) / 255: every term stays below 2^16, which lets the division by the
// constant run in 16-bit lanes.
inline std::uint8_t BlendByte(std::uint8_t d, std::uint8_t s, std::uint16_t w, std::uint16_t iw)
{
    // The weights must add up to 255, which bounds the sum by 255 * 255 = 65025. With d = 100, s =
    // 200 and w = 51, (20400 + 10200) / 255 = 120. A weight of 0 returns d exactly and 255 returns
    // s.
    return static_cast<std::uint8_t>(static_cast<std::uint16_t>(d * iw + s * w) / 255u);
}
}  // namespace

template <int N>
void BlendImage(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi,
                std::uint8_t w)
{
    if (!src || !dst || !HasArea(roi))
        return;
    const std::uint16_t ww = w, iw = static_cast<std::uint16_t>(255 - w);
    ForEachPair<std::uint8_t, N>(src, srcStep, dst, dstStep, roi, [ww, iw](std::uint8_t d, std::uint8_t s) {
        return BlendByte(d, s, ww, iw);
    });
}

template <int N>
void BlendImageMasked(const std::uint8_t* src, int srcStep, std::uint8_t* dst, int dstStep, KSize roi,
                      std::uint8_t w, const std::uint8_t* mask, int maskStep)
{
    if (!src || !dst || !mask || !HasArea(roi))
        return;
    const std::uint16_t ww = w, iw = static_cast<std::uint16_t>(255 - w);
    for (int y = 0; y < roi.height; ++y) {
        const std::uint8_t* __restrict s = RowAt(src, srcStep, y);
        std::uint8_t* __restrict d = RowAt(dst, dstStep, y);
        const std::uint8_t* __restrict m = RowAt(mask, maskStep, y);
        for (int x = 0; x < roi.width; ++x) {
            // The mask is a switch, not a weight: a value of 1 applies the same w as 255.
            // BlendImageWeighted is the kernel for gradual coverage.
            const bool on = m[x] != 0;
            for (int c = 0; c < N; ++c) {
                const std::uint8_t b = BlendByte(d[x * N + c], s[x * N + c], ww, iw);
                // The blend is computed for every pixel and then selected, which spares the inner
                // loop a branch. Unselected pixels are written back with their own value.
                d[x * N + c] = on ? b : d[x * N + c];
            }
        }
    }
}

template <int N>
void BlendColour(const std::uint8_t* colour, std::uint8_t* dst, int dstStep, KSize roi, std::uint8_t w)
{
    if (!colour || !dst || !HasArea(roi))
        return;
    const std::vector<std::uint8_t> pattern = PatternRow<std::uint8_t, N>(colour, roi.width);
    // Repeats the colour through a step of 0, so the result matches blending with a uniformly
    // filled image.
    BlendImage<N>(pattern.data(), 0, dst, dstStep, roi, w);
}

template <int N>
void BlendColourMasked(const std::uint8_t* colour, std::uint8_t* dst, int dstStep, KSize roi, std::uint8_t w,
                       const std::uint8_t* mask, int maskStep)
{
    if (!colour || !dst || !mask || !HasArea(roi))
        return;
    const std::vector<std::uint8_t> pattern = PatternRow<std::uint8_t, N>(colour, roi.width);
    // Only the colour row is repeated; the mask keeps its own step and advances with the
    // destination.
    BlendImageMasked<N>(pattern.data(), 0, dst, dstStep, roi, w, mask, maskStep);
}

template <typename T, int N>
void BlendImageWeighted(const T* src, int srcStep, T* dst, int dstStep, KSize roi,
                        const std::uint8_t* weights, int weightStep)
{
    if (!src || !dst || !weights || !HasArea(roi))
        return;
    for (int y = 0; y < roi.height; ++y) {
        const T* __restrict s = RowAt(src, srcStep, y);
        T* __restrict d = RowAt(dst, dstStep, y);
        const std::uint8_t* __restrict wr = RowAt(weights, weightStep, y);
        for (int x = 0; x < roi.width; ++x) {
            for (int c = 0; c < N; ++c) {
                if constexpr (kIsByte<T>) {
                    // The weight comes from the pixel's own byte and applies to all N channels.
                    // Its complement is formed here, so the two add up to 255 as BlendByte
                    // requires.
                    d[x * N + c] =
                        BlendByte(d[x * N + c], s[x * N + c], wr[x], static_cast<std::uint16_t>(255 - wr[x]));
                } else {
                    const T w = static_cast<T>(wr[x]);
                    // Weights stay on the 0 to 255 scale until the final division. With d = 1, s =
                    // 0 and a weight of 51 the result is 204 / 255 = 0.8.
                    d[x * N + c] = (w * s[x * N + c] + (T(255) - w) * d[x * N + c]) / T(255);
                }
            }
        }
    }
}

template <typename T, int N>
void BlendColourWeighted(const T* colour, T* dst, int dstStep, KSize roi, const std::uint8_t* weights,
                         int weightStep)
{
    if (!colour || !dst || !weights || !HasArea(roi))
        return;
    const std::vector<T> pattern = PatternRow<T, N>(colour, roi.width);
    // Each call handles a roi one row high, with the destination and weight pointers already moved
    // to row y. The pattern therefore always serves as row 0.
    for (int y = 0; y < roi.height; ++y)
        BlendImageWeighted<T, N>(pattern.data(), 0, RowAt(dst, dstStep, y), dstStep, KSize{roi.width, 1},
                                 RowAt(weights, weightStep, y), weightStep);
}

template <typename T, int N>
void LerpImage(const T* src, int srcStep, T* dst, int dstStep, KSize roi, float t)
{
    if (!src || !dst || !HasArea(roi))
        return;
    // t is not limited to 0 to 1; values outside extrapolate. With t = 0.25, d = 8 and s = 4 the
    // result is 1 + 6 = 7.
    const T tt = static_cast<T>(t), it = static_cast<T>(1.0f - t);
    ForEachPair<T, N>(src, srcStep, dst, dstStep, roi, [tt, it](T d, T s) { return tt * s + it * d; });
}

template <typename T, int N>
void LerpImageMasked(const T* src, int srcStep, T* dst, int dstStep, KSize roi, float t,
                     const std::uint8_t* mask, int maskStep)
{
    if (!src || !dst || !mask || !HasArea(roi))
        return;
    const T tt = static_cast<T>(t), it = static_cast<T>(1.0f - t);
    for (int y = 0; y < roi.height; ++y) {
        const T* __restrict s = RowAt(src, srcStep, y);
        T* __restrict d = RowAt(dst, dstStep, y);
        const std::uint8_t* __restrict m = RowAt(mask, maskStep, y);
        for (int x = 0; x < roi.width; ++x) {
            // As in BlendImageMasked, a nonzero mask byte means the full effect of t, and the
            // other pixels are rewritten unchanged.
            const bool on = m[x] != 0;
            for (int c = 0; c < N; ++c) {
                const T v = tt * s[x * N + c] + it * d[x * N + c];
                d[x * N + c] = on ? v : d[x * N + c];
            }
        }
    }
}

namespace {
// r = min(255, (A * wA + B * wB) / 2^15 rounded), A and B bytes, wA and wB <= 2^15. The products
// are taken as the high halves of (byte << 8) * weight, which keeps every lane at 16 bits.
QUEN_KERNEL_CLONES void ComposeRow(const std::uint8_t* s1, const std::uint8_t* s2, std::uint8_t* d, int n,
                                   std::uint16_t wA, std::uint16_t wB)
{
    // For A = 100 and B = 200, both weighted 16384, the high halves are 6400 and 12800, and (19200
    // + 65) >> 7 = 150. Even two full weights give 32640 + 32640 + 65 = 65345, which still fits 16
    // bits.
    for (int i = 0; i < n; ++i) {
        const std::uint16_t a = static_cast<std::uint16_t>(s1[i] << 8);
        const std::uint16_t b = static_cast<std::uint16_t>(s2[i] << 8);
        const std::uint16_t pa = static_cast<std::uint16_t>((static_cast<std::uint32_t>(a) * wA) >> 16);
        const std::uint16_t pb = static_cast<std::uint16_t>((static_cast<std::uint32_t>(b) * wB) >> 16);
        // Each high half drops under one unit of 2^-7; 65 instead of 64 centres that bias.
        const std::uint16_t r = static_cast<std::uint16_t>(static_cast<std::uint16_t>(pa + pb + 65) >> 7);
        // Two full weights, possible with kAlphaPlus, turn two bytes of 255 into 510, which is cut
        // to 255 here.
        d[i] = static_cast<std::uint8_t>(r > 255 ? 255 : r);
    }
}
}  // namespace

// Composes two images with one constant alpha each. An alpha channel inside the pixels is treated
// like the other channels and does not affect the weights. The weighted sum is not divided by the
// combined coverage.
template <int N>
void AlphaCompConst(const std::uint8_t* src1, int step1, std::uint8_t a1, const std::uint8_t* src2, int step2,
                    std::uint8_t a2, std::uint8_t* dst, int dstStep, KSize roi, int type)
{
    if (!src1 || !src2 || !dst || !HasArea(roi))
        return;
    // Every type is wA * A + wB * B with constant weights in 0..1.
    const double a = a1 / 255.0, b = a2 / 255.0;
    // Both start at 0, so types that set only wA, such as kAlphaIn and kAlphaOut, take nothing
    // from the second image beyond its alpha.
    double wA = 0, wB = 0;
    switch (type) {
    case kAlphaOver:
        wA = a;
        wB = (1 - a) * b;
        break;
    case kAlphaIn: wA = a * b; break;
    case kAlphaOut: wA = a * (1 - b); break;
    case kAlphaAtop:
        wA = a * b;
        wB = (1 - a) * b;
        break;
    case kAlphaXor:
        wA = a * (1 - b);
        wB = (1 - a) * b;
        break;
    case kAlphaPlus:
        wA = a;
        wB = b;
        break;
    // An unknown type returns before the first row, leaving dst as it was.
    default: return;
    }
    // Converts to fixed point with 32768 as 1, which fits an unsigned 16-bit value but not a
    // signed one. For kAlphaOver with alphas 128 and 255 the weights become 16448 and 16320,
    // together exactly 32768.
    const std::uint16_t qA = static_cast<std::uint16_t>(std::lround(wA * 32768.0));
    const std::uint16_t qB = static_cast<std::uint16_t>(std::lround(wB * 32768.0));
    const int n = roi.width * N;
    // dst may be one of the sources: each row is read before it is written, element by element.
    for (int y = 0; y < roi.height; ++y)
        ComposeRow(RowAt(src1, step1, y), RowAt(src2, step2, y), RowAt(dst, dstStep, y), n, qA, qB);
}

// The template bodies live in this source file, so other files can link only to the combinations
// instantiated here. A new kernel for both element types needs a line in this list.
#define QUEN_ARITH_TN(T, N)                                                                          \
    template void AddInPlace<T, N>(const T*, int, T*, int, KSize, int);                              \
    template void SubInPlace<T, N>(const T*, int, T*, int, KSize, int);                              \
    template void Mean2InPlace<T, N>(const T*, int, T*, int, KSize);                                 \
    template void Mean3InPlace<T, N>(const T*, int, const T*, int, T*, int, KSize);                  \
    template void AddConstInPlace<T, N>(const T*, T*, int, KSize, int);                              \
    template void SubConstInPlace<T, N>(const T*, T*, int, KSize, int);                              \
    template void ScaleByFactorsInPlace<T, N>(const float*, int, T*, int, KSize);                    \
    template void CompareImages<T, N>(const T*, int, const T*, int, std::uint8_t*, int, KSize, int); \
    template void CompareConst<T, N>(const T*, int, const T*, std::uint8_t*, int, KSize, int);       \
    template void ThresholdInPlace<T, N>(const T*, T*, int, KSize, int);                             \
    template void MinMax<T, N>(const T*, int, KSize, T*, T*);                                        \
    template void BlendImageWeighted<T, N>(const T*, int, T*, int, KSize, const std::uint8_t*, int); \
    template void BlendColourWeighted<T, N>(const T*, T*, int, KSize, const std::uint8_t*, int);

// Adds the kernels that exist for one element type only. MulInPlace is listed for float alone,
// since a byte instantiation would stop at its static_assert.
#define QUEN_ARITH_N(N)                                                                                  \
    QUEN_ARITH_TN(std::uint8_t, N)                                                                       \
    QUEN_ARITH_TN(float, N)                                                                              \
    template void MulInPlace<float, N>(const float*, int, float*, int, KSize);                           \
    template void MulConstInPlace<float, N>(const float*, float*, int, KSize);                           \
    template void LerpImage<float, N>(const float*, int, float*, int, KSize, float);                     \
    template void LerpImageMasked<float, N>(const float*, int, float*, int, KSize, float,                \
                                            const std::uint8_t*, int);                                   \
    template void MulScaleInPlace<N>(const std::uint8_t*, int, std::uint8_t*, int, KSize);               \
    template void MulConstScaleInPlace<N>(const std::uint8_t*, std::uint8_t*, int, KSize);               \
    template void NotInPlace<N>(std::uint8_t*, int, KSize);                                              \
    template void AndInPlace<N>(const std::uint8_t*, int, std::uint8_t*, int, KSize);                    \
    template void ApplyLutInPlace<N>(const std::uint8_t*, std::uint8_t*, int, KSize);                    \
    template void HistogramEven<N>(const std::uint8_t*, int, KSize, std::int32_t* const*,                \
                                   std::int32_t* const*, const int*, const int*, const int*);            \
    template void BlendImage<N>(const std::uint8_t*, int, std::uint8_t*, int, KSize, std::uint8_t);      \
    template void BlendImageMasked<N>(const std::uint8_t*, int, std::uint8_t*, int, KSize, std::uint8_t, \
                                      const std::uint8_t*, int);                                         \
    template void BlendColour<N>(const std::uint8_t*, std::uint8_t*, int, KSize, std::uint8_t);          \
    template void BlendColourMasked<N>(const std::uint8_t*, std::uint8_t*, int, KSize, std::uint8_t,     \
                                       const std::uint8_t*, int);                                        \
    template void AlphaCompConst<N>(const std::uint8_t*, int, std::uint8_t, const std::uint8_t*, int,    \
                                    std::uint8_t, std::uint8_t*, int, KSize, int);

// One to four channels are provided, each for bytes and floats; another channel count needs its
// own line here.
QUEN_ARITH_N(1)
QUEN_ARITH_N(2)
QUEN_ARITH_N(3)
QUEN_ARITH_N(4)

#undef QUEN_ARITH_N
#undef QUEN_ARITH_TN

}  // namespace Kernels
}  // namespace OrvalisSDK
