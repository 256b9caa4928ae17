// Erosion and dilation of bytes over full rectangles fold two output rows per pass in vector
// loops: every output must be the minimum or maximum of its window, for every row length (vector
// steps and tails), odd and even region heights (the last row without a pair), window sizes with
// even sides (anchors off centre), inside a larger image whose pixels the windows read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "../KernelTestImage.h"
#include "imaging/kernels/FilterKernels.h"

namespace OrvalisSDK {
namespace {

using namespace Kernels;
using KernelTest::Image;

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

TEST(MorphRectU8, EveryOutputIsTheFoldOfItsWindow)
{
    for (KSize k : {KSize{5, 5}, KSize{3, 4}, KSize{1, 6}, KSize{4, 7}, KSize{3, 3}}) {
        ExpectWindowFolds<1, true>(k);
        ExpectWindowFolds<3, false>(k);
        ExpectWindowFolds<4, true>(k);
        ExpectWindowFolds<4, false>(k);
    }
}

}  // namespace
}  // namespace OrvalisSDK
