// The left-right mirror of four-channel byte images runs a vector loop of its own: every row
// length (blocks from both ends and the middle left between them) must come out reversed pixel
// by pixel, inside the region only.

#include <gtest/gtest.h>

#include <cstdint>

#include "../KernelTestImage.h"
#include "VectorRowsTestSupport.h"
#include "imaging/kernels/GeometryKernels.h"

namespace OrvalisSDK {
namespace {

using namespace Kernels;
using KernelTest::Image;

class MirrorU8 : public KernelTest::VectorRowsTest {};

TEST_P(MirrorU8, FourChannelRowsOfEveryLengthReverseInsideTheRegion)
{
    for (int width = 1; width <= 70; ++width) {
        const int left = width % 3, height = 3;
        Image<std::uint8_t> img(width + left + 2, height, 4);
        img.Random(static_cast<unsigned>(width));
        const Image<std::uint8_t> before = img;
        MirrorInPlace<std::uint8_t, 4>(img.At(left, 1), img.Step(), KSize{width, 1}, kMirrorLeftRight);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < img.Width(); ++x)
                for (int c = 0; c < 4; ++c) {
                    const bool inside = y == 1 && x >= left && x < left + width;
                    const int from = inside ? left + (left + width - 1 - x) : x;
                    ASSERT_EQ(img(x, y, c), before(from, y, c))
                        << "width " << width << " at " << x << "," << y;
                }
        EXPECT_TRUE(img.PaddingIntact());
    }
}

QUEN_VECTOR_ROWS_BOTH_WAYS(MirrorU8);

}  // namespace
}  // namespace OrvalisSDK
