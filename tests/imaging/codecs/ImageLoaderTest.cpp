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
    JpegSpec jpegSpec;
    jpegSpec.width = 48;
    jpegSpec.height = 32;
    jpegSpec.pixels = Gradient(48, 32, 3);
    const Bytes jpeg = EncodeJpeg(jpegSpec);
    PngSpec pngSpec;
    pngSpec.width = 40;
    pngSpec.height = 30;
    pngSpec.interlaced = true;
    pngSpec.rows = Gradient(40, 30, 3);
    const Bytes png = EncodePng(pngSpec);
    const Bytes broken = Cut(jpeg, jpeg.size() / 2);

    CPtr<ImageLoader> jpegLoader(new JpegLoader);
    CPtr<ImageLoader> pngLoader(new PNGLoader);
    const Bytes jpegPixels = CanvasTest::RoiBytes(*jpegLoader->Load(jpeg));
    const Bytes pngPixels = CanvasTest::RoiBytes(*pngLoader->Load(png));
    EXPECT_EQ(pngPixels, pngSpec.rows);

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
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
}
