/*
 * Checks PNGLoader, which turns the bytes of a PNG file into a canvas and signals failure with an
 * empty pointer instead of an exception. Files are encoded in memory or assembled chunk by chunk,
 * then loaded and compared by size, channel count, profile tag and pixel bytes. The last test also
 * bounds what a failing load may cost.
 */
#include "imaging/codecs/PNGLoader.h"
#include "support/ChildCost.h"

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
    // One alpha value for two palette entries: PNG treats entries without one as opaque, so index
    // 1 expands to 40, 50, 60, 255 while index 0 takes 99.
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
        // Stops here on an empty pointer, because the checks below dereference the canvas.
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
    // Image data has to follow the header for the file to look like a PNG with an oversized
    // picture, not one that merely ends early.
    AppendChunk(oversized, "IDAT", Bytes(16, 0));
    JpegFixture jpeg;
    jpeg.pixels = {1, 2, 3};
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", Bytes()},
        {"truncated", Cut(good, good.size() - 20)},
        {"oversized header", oversized},
        {"a JPEG", EncodeJpeg(jpeg)},
    };
    // One loader takes all the cases in turn, so a failure must not disturb the next call.
    PNGLoader loader;
    for (const auto& c : cases)
        EXPECT_FALSE(loader.Load(c.second)) << c.first;
}

// Small files that make a loader ask for gigabytes: a header declaring a 2 GB grey image
// over a few bytes of rows, and a text chunk declaring 1.3 GB. Each fails, and before anything
// near the declared size is allocated.
TEST(PNGLoader, HostileFilesFailSmall)
{
    // 46000 * 46000 is 2,116,000,000 bytes, just under 2^31, so a check for signed 32-bit overflow
    // alone would let it pass.
    Bytes claimsHuge = PngHeaderClaiming(46000, 46000, PNG_COLOR_TYPE_GRAY);
    AppendChunk(claimsHuge, "IDAT", Bytes(11, 0));
    AppendChunk(claimsHuge, "IEND", Bytes());
    PngFixture fixture;
    fixture.width = 8;
    fixture.height = 8;
    fixture.rows = Gradient(8, 8, 3);
    const Bytes good = EncodePng(fixture);
    // After the signature (8 bytes) and IHDR (25): a text chunk whose length says 1.3 GB.
    Bytes hugeText(good.begin(), good.begin() + 33);
    // Chunk lengths are big-endian: 0x4D7F0000 is 1,300,168,704, which is still within PNG's limit
    // of 2^31 - 1. Only 900 bytes of text follow.
    for (uint8_t b : {0x4D, 0x7F, 0x00, 0x00})
        hugeText.push_back(b);
    hugeText.insert(hugeText.end(), {'t', 'E', 'X', 't'});
    hugeText.insert(hugeText.end(), 900, 'a');
    const std::pair<const char*, Bytes> cases[] = {
        {"header declares 46000 x 46000", claimsHuge},
        {"text chunk declares 1.3 GB", hugeText},
    };
    for (const auto& c : cases) {
        // The callback returns true when the load fails, and it builds its own loader so that
        // nothing is carried over between cases.
        TestSupport::ExpectFailsSmall(c.first, [&] { return !PNGLoader().Load(c.second); });
    }
}
