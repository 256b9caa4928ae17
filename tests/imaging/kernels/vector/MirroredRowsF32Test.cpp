// The float Gaussians in place, read from the image's own rows through a ring of row sums, must
// give the bits of the one-pass correlation over a bordered copy (NaN payloads aside): for every
// row length (vector steps and tails), regions touching the image's edges or not, and values
// that expose a change in the order of operations (NaN, infinities, -0, and magnitudes whose
// sums round).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "../KernelTestImage.h"
#include "VectorRowsTestSupport.h"
#include "imaging/kernels/FilterKernels.h"
#include "imaging/kernels/PixelKernels.h"
#include "imaging/kernels/vector/MirroredRowsF32.h"

namespace OrvalisSDK {
namespace {

using namespace Kernels;
using KernelTest::Image;

// Values spread over many magnitudes, with some rows holding NaNs, infinities and -0.
void MakeValues(Image<float>& image, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-30, 30);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              -0.0f,
                              0.0f,
                              std::numeric_limits<float>::denorm_min()};
    for (int y = 0; y < image.Height(); ++y)
        for (int e = 0; e < image.Width() * image.Channels(); ++e) {
            float& v = *(image.At(0, y) + e);
            v = std::ldexp(mantissa(gen), exponent(gen));
            if (y % 4 == 1 && gen() % 5 == 0)
                v = specials[gen() % std::size(specials)];
            // A corner of -0 wide enough for whole windows of it: their sums are +0.
            if (seed % 2 == 0 && y < 6 && e < 6 * image.Channels())
                v = -0.0f;
        }
}

bool SameBytes(const Image<float>& a, const Image<float>& b)
{
    return a.Step() == b.Step() && a.Height() == b.Height() &&
           std::memcmp(a.Data(), b.Data(), static_cast<std::size_t>(a.Step()) * a.Height()) == 0;
}

// The same bits everywhere, except that a NaN matches any NaN: where two NaNs meet in a sum, the
// one kept is the compiler's choice (it may swap the operands of an addition), in the plain
// loops as in the vector ones.
bool SameValues(const Image<float>& a, const Image<float>& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Channels() != b.Channels())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int e = 0; e < a.Width() * a.Channels(); ++e) {
            const float u = *(a.At(0, y) + e), v = *(b.At(0, y) + e);
            if (std::memcmp(&u, &v, sizeof u) != 0 && !(std::isnan(u) && std::isnan(v)))
                return false;
        }
    return true;
}

template <int N>
void ExpectBorderedCopyBits(int w, int h, KRect roi, int maskCode, unsigned seed)
{
    Image<float> image(w, h, N);
    MakeValues(image, seed);
    const int a = maskCode == kGauss3x3 ? 1 : 2;
    const int bw = w + 2 * a, bh = h + 2 * a;
    Image<float> bordered(bw, bh, N);
    CopyReplicateBorder<float, N>(image.Data(), image.Step(), KSize{w, h}, bordered.Data(), bordered.Step(),
                                  KSize{bw, bh}, a, a);
    Image<float> expected = image;
    GaussFilter<float, N>(bordered.At(a + roi.x, a + roi.y), bordered.Step(), expected.At(roi.x, roi.y),
                          expected.Step(), KSize{roi.width, roi.height}, maskCode);
    const Image<float> original = image;
    if (!GaussFilterInPlace<float, N>(image.Data(), image.Step(), KSize{w, h}, roi, maskCode)) {
        EXPECT_FALSE(Detail::MirroredRowsF32Available());
        EXPECT_TRUE(SameBytes(image, original));
        return;
    }
    EXPECT_TRUE(SameValues(image, expected))
        << N << " channels, " << w << "x" << h << ", region " << roi.x << "," << roi.y << " " << roi.width
        << "x" << roi.height << ", mask " << maskCode;
    EXPECT_TRUE(image.PaddingIntact());
}

struct MirrorCase {
    int w, h;
    KRect roi;  // width 0: the whole image
};

constexpr MirrorCase kCases[] = {
    {1, 1, {}},
    {2, 3, {}},
    {9, 2, {}},
    {17, 12, {}},
    {40, 9, {}},
    {33, 11, {3, 2, 25, 6}},
    {70, 5, {60, 0, 10, 5}},
    {5, 30, {1, 4, 3, 20}},
};

template <int N>
void ExpectAllCases()
{
    unsigned seed = 3;
    for (const MirrorCase& c : kCases)
        for (const int mask : {int(kGauss3x3), int(kGauss5x5)})
            ExpectBorderedCopyBits<N>(c.w, c.h, c.roi.width > 0 ? c.roi : KRect{0, 0, c.w, c.h}, mask,
                                      seed++);
}

class MirroredRowsF32 : public KernelTest::VectorRowsTest {};

TEST_P(MirroredRowsF32, GaussiansInPlaceGiveTheBitsOfTheBorderedCopy)
{
    ExpectAllCases<1>();
    ExpectAllCases<3>();
    ExpectAllCases<4>();
}

TEST_P(MirroredRowsF32, BytesAndUnknownMasksAreDeclined)
{
    Image<float> image(8, 8, 1);
    image.Random(1);
    const Image<float> original = image;
    const bool unknown =
        GaussFilterInPlace<float, 1>(image.Data(), image.Step(), KSize{8, 8}, KRect{0, 0, 8, 8}, 44);
    EXPECT_FALSE(unknown);
    EXPECT_TRUE(SameBytes(image, original));
    Image<std::uint8_t> bytes(8, 8, 1);
    const bool declined =
        GaussFilterInPlace<std::uint8_t, 1>(bytes.Data(), bytes.Step(), KSize{8, 8}, KRect{0, 0, 8, 8}, 33);
    EXPECT_FALSE(declined);
}

QUEN_VECTOR_ROWS_BOTH_WAYS(MirroredRowsF32);

}  // namespace
}  // namespace OrvalisSDK
