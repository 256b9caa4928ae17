#include "imaging/codecs/PNGLoader.h"

#include "CanvasTestSupport.h"
#include "CodecTestSupport.h"

#include <gtest/gtest.h>

using namespace OrvalisSDK;
using namespace CodecTest;

TEST(PNGLoader, ChannelsFollowThePixelFormat)
{
    PngFixture palette;
    palette.width = 3;
    palette.height = 2;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{10, 20, 30}, {40, 50, 60}};
    palette.paletteAlpha = {99};
    palette.rows = {0, 1, 0, 1, 1, 0};
    PngFixture greyAlpha;
    greyAlpha.width = 2;
    greyAlpha.height = 2;
    greyAlpha.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha.rows = {1, 2, 3, 4, 5, 6, 7, 8};
    const struct {
        const char* name;
        PngFixture fixture;
        uint32_t channels;
        Bytes pixels;
    } cases[] = {
        {"palette with transparency", palette, 4, {10, 20, 30, 99,  40, 50, 60, 255, 10, 20, 30, 99,
                                                   40, 50, 60, 255, 40, 50, 60, 255, 10, 20, 30, 99}},
        {"grey with alpha", greyAlpha, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    PNGLoader loader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CPtr<CCanvasU8> canvas = loader.Load(EncodePng(c.fixture));
        ASSERT_TRUE(canvas);
        EXPECT_EQ(canvas->Width(), c.fixture.width);
        EXPECT_EQ(canvas->Height(), c.fixture.height);
        EXPECT_EQ(canvas->Channels(), c.channels);
        EXPECT_EQ(canvas->ColourProfile(), 1);
        EXPECT_EQ(CanvasTest::RoiBytes(*canvas), c.pixels);  // first file row is canvas row 0
    }
}

TEST(PNGLoader, FailuresGiveAnEmptyPointer)
{
    PngFixture fixture;
    fixture.width = 8;
    fixture.height = 8;
    fixture.rows = Gradient(8, 8, 3);
    const Bytes good = EncodePng(fixture);
    Bytes oversized = PngHeaderClaiming(70000, 70000);
    AppendChunk(oversized, "IDAT", Bytes(16, 0));
    JpegFixture jpeg;
    jpeg.pixels = {1, 2, 3};
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", Bytes()},
        {"truncated", Cut(good, good.size() - 20)},
        {"oversized header", oversized},
        {"a JPEG", EncodeJpeg(jpeg)},
    };
    PNGLoader loader;
    for (const auto& c : cases)
        EXPECT_FALSE(loader.Load(c.second)) << c.first;
}
