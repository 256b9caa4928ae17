// Erosion and dilation in place over full rectangles, read from the image's own rows: every
// output must be the row-major walk over its window to the bit (a later value replaces the value
// so far only when strictly smaller or larger), with the pixels beyond the image repeating its
// edge pixels. Float images mix rows holding NaNs, -0, infinities or nothing special, so that the
// vector folds meet such rows next to plain ones, at the window's top and further down.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "../KernelTestImage.h"
#include "VectorRowsTestSupport.h"
#include "imaging/kernels/FilterKernels.h"
#include "imaging/kernels/PixelKernels.h"
#include "imaging/kernels/RowBands.h"
#include "imaging/kernels/vector/MorphRectRows.h"

namespace OrvalisSDK {
namespace {

using namespace Kernels;
using KernelTest::Image;
using u8 = std::uint8_t;

// Row kinds of the float images, by row index modulo the table's size.
enum class RowKind { Plain, Nan, NegativeZero, Infinite, Mixed, AllNan };
constexpr RowKind kRowKinds[] = {RowKind::Plain, RowKind::Nan,    RowKind::Plain,    RowKind::NegativeZero,
                                 RowKind::Plain, RowKind::Plain,  RowKind::Infinite, RowKind::Mixed,
                                 RowKind::Plain, RowKind::AllNan, RowKind::Plain,    RowKind::Plain};

void MakeSpecial(Image<float>& image, unsigned seed)
{
    image.Random(seed, -3, 3);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const int rowElems = image.Width() * image.Channels();
    for (int y = 0; y < image.Height(); ++y) {
        const RowKind kind = kRowKinds[(static_cast<unsigned>(y) + seed) % std::size(kRowKinds)];
        float* row = image.At(0, y);
        for (int e = 0; e < rowElems; ++e) {
            const int h = (e * 7 + y * 3 + static_cast<int>(seed)) % 5;
            switch (kind) {
            case RowKind::Plain: break;
            case RowKind::Nan: row[e] = h == 0 ? nan : row[e]; break;
            case RowKind::NegativeZero: row[e] = h < 2 ? -0.0f : (h == 2 ? 0.0f : row[e]); break;
            case RowKind::Infinite: row[e] = h == 0 ? inf : (h == 1 ? -inf : row[e]); break;
            case RowKind::Mixed: row[e] = h == 0 ? nan : (h == 1 ? -0.0f : (h == 2 ? -inf : 0.0f)); break;
            case RowKind::AllNan: row[e] = nan; break;
            }
        }
    }
}

template <typename T>
bool SameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Bitwise equality of two images of one size (NaNs included).
template <typename T>
bool SameBytes(const Image<T>& a, const Image<T>& b)
{
    return a.Step() == b.Step() && a.Height() == b.Height() &&
           std::memcmp(a.Data(), b.Data(), static_cast<std::size_t>(a.Step()) * a.Height()) == 0;
}

// The walk over the window of (x, y) of the original image, coordinates clamped to the image.
template <typename T, bool kMin>
T Walk(const Image<T>& image, int x, int y, int c, KSize k, KPoint a)
{
    auto at = [&](int px, int py) {
        px = px < 0 ? 0 : (px >= image.Width() ? image.Width() - 1 : px);
        py = py < 0 ? 0 : (py >= image.Height() ? image.Height() - 1 : py);
        return image(px, py, c);
    };
    T v = at(x - a.x, y - a.y);
    for (int j = 0; j < k.height; ++j)
        for (int i = 0; i < k.width; ++i) {
            const T s = at(x - a.x + i, y - a.y + j);
            v = kMin ? (s < v ? s : v) : (s > v ? s : v);
        }
    return v;
}

template <typename T, int N, bool kMin>
bool RunInPlace(Image<T>& image, KRect roi, KSize k, KPoint a)
{
    const KSize size{image.Width(), image.Height()};
    if constexpr (kMin)
        return ErodeRectInPlace<T, N>(image.Data(), image.Step(), size, roi, k, a);
    else
        return DilateRectInPlace<T, N>(image.Data(), image.Step(), size, roi, k, a);
}

// The region of dst = the erosion or dilation of src (one size) through Erode / Dilate over a
// full mask, read from a copy of src with its edge pixels repeated around it.
template <typename T, int N, bool kMin>
void RunBordered(const Image<T>& src, Image<T>& dst, KRect roi, KSize k, KPoint a)
{
    const int w = src.Width(), h = src.Height();
    const int bw = w + k.width - 1, bh = h + k.height - 1;
    Image<T> bordered(bw, bh, N);
    CopyReplicateBorder<T, N>(src.Data(), src.Step(), KSize{w, h}, bordered.Data(), bordered.Step(),
                              KSize{bw, bh}, a.y, a.x);
    const std::vector<std::uint8_t> mask(static_cast<std::size_t>(k.width) * k.height, 1);
    const T* origin = bordered.At(a.x + roi.x, a.y + roi.y);
    const KSize size{roi.width, roi.height};
    if constexpr (kMin)
        Erode<T, N>(origin, bordered.Step(), dst.At(roi.x, roi.y), dst.Step(), size, mask.data(), k, a);
    else
        Dilate<T, N>(origin, bordered.Step(), dst.At(roi.x, roi.y), dst.Step(), size, mask.data(), k, a);
}

template <typename T, int N, bool kMin>
void ExpectWalks(int w, int h, KRect roi, KSize k, unsigned seed)
{
    Image<T> image(w, h, N);
    if constexpr (std::is_same_v<T, float>)
        MakeSpecial(image, seed);
    else
        image.Random(seed);
    const Image<T> original = image;
    const KPoint a{k.width / 2, k.height / 2};
    if (!RunInPlace<T, N, kMin>(image, roi, k, a)) {
        EXPECT_FALSE(Detail::MorphRectRowsAvailable());
        ASSERT_TRUE(SameBytes(image, original));
        // The route callers take then (the plain folds): the bordered entry over a copy whose
        // border repeats the edge pixels. Its outputs must be the same walks.
        RunBordered<T, N, kMin>(original, image, roi, k, a);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < N; ++c) {
                const bool inside =
                    x >= roi.x && x < roi.x + roi.width && y >= roi.y && y < roi.y + roi.height;
                const T want = inside ? Walk<T, kMin>(original, x, y, c, k, a) : original(x, y, c);
                ASSERT_TRUE(SameBits(image(x, y, c), want))
                    << (kMin ? "erode " : "dilate ") << k.width << "x" << k.height << ", " << N
                    << " channels, " << w << "x" << h << " image, at " << x << "," << y << "," << c << ": "
                    << +image(x, y, c) << " vs " << +want;
            }
    EXPECT_TRUE(image.PaddingIntact());
}

struct MorphCase {
    int w, h;
    KRect roi;  // width or height 0: the whole image
};

// Widths across the vector steps and their tails, heights odd and even (the last output row
// without a pair), regions touching every edge or none, windows with even sides and sizes not
// unrolled.
constexpr MorphCase kMorphCases[] = {
    {1, 1, {}},
    {2, 7, {}},
    {9, 2, {}},
    {17, 12, {}},
    {40, 9, {}},
    {33, 11, {3, 2, 25, 6}},
    {12, 6, {0, 1, 5, 5}},
    {70, 5, {60, 0, 10, 5}},
    {5, 30, {1, 4, 3, 20}},
};
constexpr KSize kWindows[] = {{3, 3}, {5, 5}, {4, 2}, {1, 6}, {7, 3}, {2, 1}};

template <typename T, int N>
void ExpectAllCases()
{
    unsigned seed = 1;
    for (const MorphCase& c : kMorphCases)
        for (const KSize k : kWindows) {
            const KRect roi = c.roi.width > 0 ? c.roi : KRect{0, 0, c.w, c.h};
            ExpectWalks<T, N, true>(c.w, c.h, roi, k, seed++);
            ExpectWalks<T, N, false>(c.w, c.h, roi, k, seed++);
        }
}

class MorphRectRows : public KernelTest::VectorRowsTest {};

TEST_P(MorphRectRows, FloatOutputsAreTheRowMajorWalkWithNanSignedZerosAndInfinities)
{
    ExpectAllCases<float, 1>();
    ExpectAllCases<float, 3>();
    ExpectAllCases<float, 4>();
}

TEST_P(MorphRectRows, ByteOutputsAreTheWindowsMinimumOrMaximum)
{
    ExpectAllCases<u8, 1>();
    ExpectAllCases<u8, 4>();
}

// The bordered entry (Erode / Dilate over a full mask) for bytes: every output is the minimum or
// maximum of its window inside a larger image whose pixels the windows read, for every row length,
// odd and even region heights and windows with even sides.
template <int N, bool kMin>
void ExpectWindowFolds(KSize k)
{
    const KPoint anchor{k.width / 2, k.height / 2};
    const std::vector<std::uint8_t> mask(static_cast<std::size_t>(k.width) * k.height, 1);
    for (int w = 1; w <= 40; ++w) {
        const int h = 3 + w % 2;
        const int imgW = w + k.width, imgH = h + k.height;
        Image<std::uint8_t> src(imgW, imgH, N);
        src.Random(static_cast<unsigned>(w * 13 + N + k.width * 100 + k.height));
        Image<std::uint8_t> dst(w + 1, h, N);
        const std::uint8_t* origin = src.At(anchor.x, anchor.y);
        if (kMin)
            Erode<std::uint8_t, N>(origin, src.Step(), dst.Data(), dst.Step(), KSize{w, h}, mask.data(), k,
                                   anchor);
        else
            Dilate<std::uint8_t, N>(origin, src.Step(), dst.Data(), dst.Step(), KSize{w, h}, mask.data(), k,
                                    anchor);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x <= w; ++x)
                for (int c = 0; c < N; ++c) {
                    std::uint8_t want = KernelTest::Sentinel<std::uint8_t>();
                    if (x < w) {
                        want = kMin ? 255 : 0;
                        for (int j = 0; j < k.height; ++j)
                            for (int i = 0; i < k.width; ++i) {
                                const std::uint8_t v = src(x + i, y + j, c);
                                want = kMin ? std::min(want, v) : std::max(want, v);
                            }
                    }
                    ASSERT_EQ(dst(x, y, c), want)
                        << (kMin ? "erode " : "dilate ") << k.width << "x" << k.height << ", " << N
                        << " channels, width " << w << " at " << x << "," << y << "," << c;
                }
        EXPECT_TRUE(dst.PaddingIntact());
    }
}

TEST_P(MorphRectRows, BorderedByteWindowsFoldEveryOutput)
{
    for (KSize k : {KSize{5, 5}, KSize{3, 4}, KSize{1, 6}, KSize{4, 7}, KSize{3, 3}}) {
        ExpectWindowFolds<1, true>(k);
        ExpectWindowFolds<3, false>(k);
        ExpectWindowFolds<4, true>(k);
        ExpectWindowFolds<4, false>(k);
    }
}

// The rows around the cuts between threads' chunks are read from copies made before any chunk
// writes: the output is the same as on one thread.
TEST(MorphRectRowsThreads, ChunksOnSeveralThreadsGiveTheSameBits)
{
    Image<float> one(1500, 300, 4);
    MakeSpecial(one, 5);
    Image<float> many = one;
    const KRect roi{3, 2, 1490, 295};
    SetBandThreadLimit(1);
    const bool ran = RunInPlace<float, 4, true>(one, roi, KSize{5, 5}, KPoint{2, 2});
    SetBandThreadLimit(4);
    EXPECT_GT(PlanRowBands(roi.height, 16, std::size_t(1500) * 16).bands, 1);
    RunInPlace<float, 4, true>(many, roi, KSize{5, 5}, KPoint{2, 2});
    SetBandThreadLimit(0);
    if (!ran)
        GTEST_SKIP() << "no vector instructions";
    EXPECT_TRUE(SameBytes(one, many));
}

QUEN_VECTOR_ROWS_BOTH_WAYS(MorphRectRows);

}  // namespace
}  // namespace OrvalisSDK
