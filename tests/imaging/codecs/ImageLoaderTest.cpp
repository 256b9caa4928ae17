/*
 * Decodes one JPEG and one PNG once on the main thread, then has four threads repeat both decodes
 * through the same two loader objects and compare every result with those first pixels. Each round
 * also feeds both loaders bytes they must refuse, so failing decodes overlap with succeeding ones.
 */
#include "imaging/codecs/ImageLoader.h"
#include "imaging/codecs/JpegLoader.h"
#include "imaging/codecs/PNGLoader.h"

#include "CanvasTestSupport.h"
#include "CodecTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace OrvalisSDK;
using namespace CodecTest;

// Loaders keep no state and every codec jump is per decoder: one loader of each kind shared
// by several threads decodes, and fails, independently.
TEST(ImageLoaderThreads, SharedLoadersDecodeConcurrently)
{
    JpegFixture jpegFixture;
    jpegFixture.width = 48;
    jpegFixture.height = 32;
    jpegFixture.pixels = Gradient(48, 32, 3);
    const Bytes jpeg = EncodeJpeg(jpegFixture);
    PngFixture pngFixture;
    pngFixture.width = 40;
    pngFixture.height = 30;
    pngFixture.interlaced = true;
    pngFixture.rows = Gradient(40, 30, 3);
    const Bytes png = EncodePng(pngFixture);
    // The first half of the JPEG is truncated input for the JPEG loader and a foreign format for
    // the PNG loader, so both must return an empty pointer.
    const Bytes broken = Cut(jpeg, jpeg.size() / 2);

    CPtr<ImageLoader> jpegLoader(new JpegLoader);
    CPtr<ImageLoader> pngLoader(new PNGLoader);
    const Bytes jpegPixels = CanvasTest::RoiBytes(*jpegLoader->Load(jpeg));
    const Bytes pngPixels = CanvasTest::RoiBytes(*pngLoader->Load(png));
    // PNG is lossless, so even the interlaced file must return its source rows exactly; the JPEG
    // can only be compared with its own earlier decode.
    EXPECT_EQ(pngPixels, pngFixture.rows);

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                const CPtr<CCanvasU8> a = jpegLoader->Load(jpeg);
                const CPtr<CCanvasU8> b = pngLoader->Load(png);
                if (!a || CanvasTest::RoiBytes(*a) != jpegPixels || !b ||
                    CanvasTest::RoiBytes(*b) != pngPixels || jpegLoader->Load(broken) ||
                    pngLoader->Load(broken))
                    ++mismatches;
            }
        });
    }
    // Joining comes before the count is read and before the locals captured by reference go away.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
}
