// The byte canvas's planar hand-overs: YUV export of an RGB region and one channel imported
// from a caller's plane.

#include "imaging/canvas/CCanvasU8.h"

#include "CanvasTestSupport.h"
#include "imaging/kernels/YuvKernels.h"

#include <gtest/gtest.h>

#include <vector>

using namespace OrvalisSDK;
using namespace CanvasTest;

// The expected bytes come from running the kernel directly on the region, so the test checks where
// the canvas puts the planes, not the colour arithmetic. For 4 x 2 pixels Y takes bytes 0 to 7, U
// bytes 8 and 9, V bytes 10 and 11.
TEST(CanvasU8Planar, YuvExportOfTheRegionIsPackedYThenUThenV)
{
    // A 6 x 4 canvas whose region is the 4 x 2 block at (1, 1).
    Bytes pixels(6 * 4 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 37 + 11);
    auto canvas = FromBytes(6, 4, 3, pixels);
    canvas->SetROI(1, 1, 4, 2);

    // The reference: the kernel over the region's bytes.
    const Bytes region = RoiBytes(*canvas);
    Kernels::RgbSource source;
    for (int c = 0; c < 3; ++c)
        source.rgb[c] = region.data() + c;
    source.pixelStride = 3;
    // RoiBytes returns the region without gaps, so a row here is 4 x 3 = 12 bytes, not the 18 of a
    // whole canvas row.
    source.srcStep = 4 * 3;
    Bytes expected(12, 0xAA);
    Kernels::RgbToYuv420(source, {4, 2}, expected.data(), 4, expected.data() + 8, expected.data() + 10, 2);

    Bytes out(13, 0xAA);  // 1.5 x 8 pixels, and a guard byte
    canvas->ExportYUVData(out.data(), 12);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 12), expected);
    EXPECT_EQ(out[12], 0xAA);
}

TEST(CanvasU8Planar, YuvExportRefusalsWriteNothing)
{
    struct Case {
        const char* what;
        uint32_t channels;
        size_t size;
        const char* report;
    };
    // 600 bytes are plenty for 4 x 4 pixels, so the first two cases can fail on the channel count
    // alone. The third is one short of 16 x 3 / 2 = 24.
    const Case cases[] = {
        {"two channels", 2, 600, "Channels() == 3"},
        {"four channels", 4, 600, "Channels() == 3"},
        {"buffer below 1.5 x the pixels", 3, 23, "destYUVdataSize >= (YplaneBytes * 3) / 2"},
    };
    for (const Case& c : cases) {
        auto canvas = Flat(4, 4, c.channels, 90);
        Bytes out(600, 0xAA);
        LogRecorder log;
        canvas->ExportYUVData(out.data(), c.size);
        EXPECT_TRUE(log.Asserted(c.report)) << c.what;
        EXPECT_EQ(out, Bytes(600, 0xAA)) << c.what;
    }
}

TEST(CanvasU8Planar, PlanarImportFillsOneChannelOfTheRegion)
{
    auto canvas = Flat(4, 3, 3, 5);
    canvas->SetROI(1, 1, 2, 2);
    // Rows of 2 bytes, 3 bytes apart: the last row needs only its own 2.
    const Bytes plane = {10, 20, 99, 30, 40};
    LogRecorder log;
    // The 640 x 480 passed here fits neither the canvas nor the region, and the import still
    // succeeds: the region's 2 x 2 sets how much is read, which is 3 + 2 = 5 bytes.
    canvas->ImportRawDataPlanarChannel(640, 480, 1, plane.data(), 3, plane.size());
    EXPECT_TRUE(log.assertions.empty());
    // Channel 1 is the middle byte of a pixel, and the gap byte 99 must not turn up.
    EXPECT_EQ(RoiBytes(*canvas), Bytes({5, 10, 5, 5, 20, 5, 5, 30, 5, 5, 40, 5}));
    canvas->SetROI(0, 0, 4, 3);
    const Bytes whole = RoiBytes(*canvas);
    EXPECT_EQ(whole[0 * 12 + 0 * 3 + 1], 5);  // outside the region: untouched
    EXPECT_EQ(whole[1 * 12 + 1 * 3 + 1], 10);
}

TEST(CanvasU8Planar, PlanarImportChecksTheBufferBeforeItCopies)
{
    const Bytes plane(100, 77);
    struct Case {
        const char* what;
        uint32_t channel;
        const uint8_t* src;
        size_t step, size;
        const char* report;
    };
    // A 4 x 3 region at step 4 needs 4 x 2 + 4 = 12 bytes, so 11 is one short; at step 50 it needs
    // 50 x 2 + 4 = 104, more than the 100 given.
    const Case cases[] = {
        {"channel beyond the canvas", 3, plane.data(), 4, 100, "channel < Channels()"},
        {"buffer one byte short", 0, plane.data(), 4, 4 * 2 + 3, "srcSize >= rows the region needs"},
        {"step shorter than a row", 0, plane.data(), 3, 100, "step >= ROIWidth()"},
        {"step so large the rows pass the buffer", 0, plane.data(), 50, 100,
         "srcSize >= rows the region needs"},
        {"no bytes", 0, nullptr, 4, 100, "buffer != NULL"},
    };
    for (const Case& c : cases) {
        auto canvas = Flat(4, 3, 3, 5);
        LogRecorder log;
        canvas->ImportRawDataPlanarChannel(4, 3, c.channel, c.src, c.step, c.size);
        EXPECT_TRUE(log.Asserted(c.report)) << c.what;
        EXPECT_EQ(RoiBytes(*canvas), Bytes(36, 5)) << c.what;
    }
}

TEST(CanvasU8Planar, PlanarCopyOutIsBoundedByItsBuffer)
{
    auto canvas = FromBytes(3, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    Bytes plane(7, 0xAA);  // rows of 3, 4 bytes apart: 4 + 3 bytes
    LogRecorder log;
    canvas->CopyRawDataPlanarChannel(plane.data(), 4, 1, plane.size());
    EXPECT_TRUE(log.assertions.empty());
    // The gap byte at index 3 keeps its 0xAA, since the copy writes three bytes per row and skips
    // the rest of the step.
    EXPECT_EQ(plane, Bytes({2, 4, 6, 0xAA, 8, 10, 12}));

    // Back in through the import, into the other channel.
    canvas->ImportRawDataPlanarChannel(3, 2, 0, plane.data(), 4, plane.size());
    EXPECT_EQ(RoiBytes(*canvas), Bytes({2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12}));

    Bytes small(6, 0xAA);
    canvas->CopyRawDataPlanarChannel(small.data(), 4, 1, small.size());
    EXPECT_TRUE(log.Asserted("destSize >= rows the region needs"));
    // Two rows of 3 at step 3 fit these six bytes exactly, so this call fails on the channel
    // alone; the call before needed 7.
    canvas->CopyRawDataPlanarChannel(small.data(), 3, 2, small.size());
    EXPECT_TRUE(log.Asserted("channel < Channels()"));
    EXPECT_EQ(small, Bytes(6, 0xAA));
}
