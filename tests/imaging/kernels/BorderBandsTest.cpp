#include "imaging/kernels/BorderBands.h"

#include <gtest/gtest.h>

#include <vector>

#include "KernelTestImage.h"
#include "imaging/kernels/FilterKernels.h"
#include "imaging/kernels/PixelKernels.h"

namespace OrvalisSDK {
namespace {

using namespace Kernels;
using KernelTest::Image;
using u8 = std::uint8_t;

// The image is wide enough (about 48 KiB a row) that the bands are a few rows high, so a region
// spans many bands and every band boundary is crossed while filtering in place.
constexpr int kBbW = 3001, kBbH = 41, kN = 4;

struct BandCase {
    const char* name;
    KRect roi;
    KBorder border;  // read extent of the filter below: mask (left + right + 1) x (top + bottom + 1)
};

// Box filter of the case's mask, anchored so that it reads `border` around every pixel.
template <typename T>
void Box(const T* src, int srcStep, T* dst, int dstStep, KSize roi, KBorder b)
{
    BoxFilter<T, kN>(src, srcStep, dst, dstStep, roi, KSize{b.left + b.right + 1, b.top + b.bottom + 1},
                     KPoint{b.left, b.top});
}

template <typename T>
void ExpectBandsMatchAWholeBorderedCopy()
{
    const BandCase cases[] = {
        {"whole image, 5x5", KRect{0, 0, kBbW, kBbH}, KBorder{2, 2, 2, 2}},
        {"inner region, lopsided mask", KRect{7, 5, kBbW - 20, kBbH - 11}, KBorder{3, 1, 0, 4}},
        {"region at the bottom right", KRect{kBbW - 50, kBbH - 9, 50, 9}, KBorder{1, 6, 2, 0}},
        {"one row", KRect{100, 20, 900, 1}, KBorder{2, 3, 2, 3}},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.name);
        Image<T> image(kBbW, kBbH, kN);
        image.Random(7);
        // Reference: the whole image with a replicated border, filtered into a separate output.
        const KBorder b = c.border;
        const int bw = kBbW + b.left + b.right, bh = kBbH + b.top + b.bottom;
        Image<T> bordered(bw, bh, kN);
        CopyReplicateBorder<T, kN>(image.Data(), image.Step(), KSize{kBbW, kBbH}, bordered.Data(),
                                   bordered.Step(), KSize{bw, bh}, b.top, b.left);
        Image<T> expected = image;
        Box<T>(bordered.At(b.left + c.roi.x, b.top + c.roi.y), bordered.Step(), expected.At(c.roi.x, c.roi.y),
               expected.Step(), KSize{c.roi.width, c.roi.height}, b);
        // In place, band by band.
        FilterInBands(image.Data(), image.Step(), KSize{kBbW, kBbH}, kN, c.roi, b, image.At(c.roi.x, c.roi.y),
                      image.Step(), [&](const T* src, int srcStep, T* dst, KSize band) {
                          Box<T>(src, srcStep, dst, image.Step(), band, b);
                      });
        EXPECT_TRUE(image.SameContent(expected));
        EXPECT_TRUE(image.PaddingIntact());
    }
}

TEST(BorderBands, InPlaceBandsMatchAWholeBorderedCopyBytes)
{
    ExpectBandsMatchAWholeBorderedCopy<u8>();
}

TEST(BorderBands, InPlaceBandsMatchAWholeBorderedCopyFloats)
{
    ExpectBandsMatchAWholeBorderedCopy<float>();
}

TEST(BorderBands, RegionsOutsideTheImageAreRefused)
{
    Image<u8> image(8, 6, 1);
    image.Random(3);
    const Image<u8> before = image;
    int calls = 0;
    auto count = [&calls](const u8*, int, u8*, KSize) { ++calls; };
    for (const KRect roi : {KRect{-1, 0, 4, 4}, KRect{5, 0, 4, 4}, KRect{0, 3, 8, 4}, KRect{0, 0, 0, 4}})
        FilterInBands(image.Data(), image.Step(), KSize{8, 6}, 1, roi, KBorder{1, 1, 1, 1}, image.Data(),
                      image.Step(), count);
    FilterInBands(image.Data(), image.Step(), KSize{8, 6}, 1, KRect{0, 0, 8, 6}, KBorder{-1, 0, 0, 0},
                  image.Data(), image.Step(), count);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(image.SameContent(before));
}

}  // namespace
}  // namespace OrvalisSDK
