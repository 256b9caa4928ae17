// The canvas model shared by every canvas class: colours, geometry and ROI, aspect fitting,
// size limits, the hand-over of pixels, and the trace being off.

#include "imaging/canvas/CCanvas.h"

#include "CanvasTestSupport.h"
#include "core/colour/Colour.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <thread>

using namespace OrvalisSDK;
using namespace CanvasTest;

// Pins down the behaviour that canvases share, mostly through small 8-bit canvases whose bytes are
// read back and compared. Colours and aspect fitting are checked as plain calculations; the other
// tests build a canvas, change its region, storage or lock, and look at what is left. Where a call
// must be refused, a LogRecorder created beforehand counts the assertions, and the canvas is then
// checked for being unchanged or empty.
TEST(CanvasColour, ConvertsBytesAndFloatsWithPadding)
{
    CCanvasColour fromOne;
    const uint8_t white = 255;
    fromOne.FromU8Pixel(&white, 1);
    EXPECT_EQ(fromOne, CCanvasColour(1.0f, 0.0f, 0.0f, 1.0f));

    const float values[3] = {0.25f, 0.5f, 0.75f};
    CCanvasColour fromThree;
    fromThree.FromF32Pixel(values, 3);
    EXPECT_EQ(fromThree, CCanvasColour(0.25f, 0.5f, 0.75f, 1.0f));

    // Rounded to nearest; components outside 0..1 saturate instead of wrapping.
    uint8_t bytes[4] = {};
    // 0.5 * 255 is 127.5, which rounds up to 128; 1.5 and -0.2 end at the limits 255 and 0.
    CCanvasColour(0.5f, 1.5f, -0.2f, 1.0f).ToU8Pixel(bytes, 4);
    EXPECT_EQ(bytes[0], 128);
    EXPECT_EQ(bytes[1], 255);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 255);

    EXPECT_NE(CCanvasColour(0.1f, 0.2f, 0.3f, 1.0f), CCanvasColour(0.1f, 0.2f, 0.3f, 0.9f));
    EXPECT_EQ(CCanvasColour::FromBytes(0, 51, 255, 255), CCanvasColour(0.0f, 0.2f, 1.0f, 1.0f));
    EXPECT_EQ(CCanvasColour(), CCanvasColour(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST(CanvasFitAspect, AdaptsSizesByMode)
{
    struct Case {
        uint32_t w0, h0, width, height;
        int mode;
        uint32_t wantWidth, wantHeight;
    };
    const uint32_t huge = std::numeric_limits<uint32_t>::max();
    // 400 x 200 has aspect 2. Fitted into 300 x 300 the width is the tighter side, so the height
    // becomes 300 / 2 = 150; taking the width from the height gives 300 * 2 = 600 and may exceed
    // the box. 200 x 400 has aspect 0.5, so there the height stays and the width becomes 150.
    const Case cases[] = {
        {400, 200, 300, 300, CNV_ASPECT_FIT, 300, 150},
        {200, 400, 300, 300, CNV_ASPECT_FIT, 150, 300},
        {400, 200, 300, 300, CNV_ASPECT_HEIGHT_FROM_WIDTH, 300, 150},
        {400, 200, 300, 300, CNV_ASPECT_WIDTH_FROM_HEIGHT, 600, 300},
        {400, 200, 300, 300, CNV_ASPECT_NONE, 300, 300},
        {400, 0, 300, 300, CNV_ASPECT_WIDTH_FROM_HEIGHT, 300, 300},  // no height: aspect 1
        // A source without width has no aspect: the sizes stay as asked.
        {0, 200, 300, 300, CNV_ASPECT_HEIGHT_FROM_WIDTH, 300, 300},
        {0, 200, 300, 300, CNV_ASPECT_FIT, 300, 300},
        {0, 0, 300, 300, CNV_ASPECT_HEIGHT_FROM_WIDTH, 300, 300},
        // A result beyond 32 bits saturates rather than wrapping.
        {huge, 1, 0, 1000, CNV_ASPECT_WIDTH_FROM_HEIGHT, huge, 1000},
    };
    for (const Case& c : cases) {
        uint32_t width = c.width;
        uint32_t height = c.height;
        CCanvas::FitAspect(c.w0, c.h0, &width, &height, c.mode);
        EXPECT_EQ(width, c.wantWidth) << c.w0 << "x" << c.h0 << " mode " << c.mode;
        EXPECT_EQ(height, c.wantHeight) << c.w0 << "x" << c.h0 << " mode " << c.mode;
    }
    uint32_t width = 10;
    // With one of the two sizes missing there is nothing to fit, so the other keeps its value.
    CCanvas::FitAspect(400, 200, &width, nullptr, CNV_ASPECT_FIT);
    EXPECT_EQ(width, 10u);
}

TEST(CanvasGeometry, NewCanvasDefaultsAndInterpolationOverride)
{
    CCanvasU8 canvas(100, 50, 3, 0);
    EXPECT_EQ(canvas.ROIX(), 0);
    EXPECT_EQ(canvas.ROIY(), 0);
    EXPECT_EQ(canvas.ROIWidth(), 100u);
    EXPECT_EQ(canvas.ROIHeight(), 50u);
    EXPECT_FLOAT_EQ(canvas.PhysicalWidth(), 1.0f);
    float x = 0, y = 0;
    // The physical size starts at 1 x 1, so the pixels per millimetre equal the pixel counts until
    // a real size is set.
    canvas.PixelsPerMm(x, y);
    EXPECT_FLOAT_EQ(x, 100.0f);
    EXPECT_FLOAT_EQ(y, 50.0f);

    EXPECT_EQ(canvas.EffectiveInterpolation(4), 4);
    // The override replaces whatever mode the caller passes in, until it is cleared.
    canvas.SetInterpolation(CNV_INTERP_NEAREST);
    EXPECT_EQ(canvas.EffectiveInterpolation(4), 1);
    canvas.ClearInterpolation();
    EXPECT_EQ(canvas.EffectiveInterpolation(4), 4);
}

TEST(CanvasGeometry, RoiAddressesOperationsAndMustStayInside)
{
    auto canvas = Flat(40, 40, 1, 0);
    canvas->SetROI(10, 20, 5, 5);
    canvas->SetWholeColour(CCanvasColour(1, 1, 1, 1));
    canvas->SetPixel(0, 0, CCanvasColour(0.5f, 0, 0, 1));
    canvas->SetROI(0, 0, 40, 40);
    const Bytes all = RoiBytes(*canvas);
    // The fill reaches only the 5 x 5 region, 25 pixels; SetPixel then turns one of them to 128,
    // which leaves 24 at 255.
    EXPECT_EQ(std::count(all.begin(), all.end(), 255), 24);
    EXPECT_EQ(all[20 * 40 + 10], 128);  // ROI pixel (0, 0) is image pixel (10, 20)

    LogRecorder log;
    // 38 + 5 = 43 passes the right edge at 40, and -1 lies before the left one. A refused region
    // raises one assertion and leaves the former region in force.
    canvas->SetROI(38, 0, 5, 5);
    canvas->SetROI(-1, 0, 5, 5);
    canvas->SetROIOrigin(36, 36);  // the 40 x 40 region would leave the image
    EXPECT_EQ(log.assertions.size(), 3u);
    EXPECT_TRUE(canvas->ROIIsWholeImage());
}

TEST(CanvasStorage, SizesBeyondTheLimitsAreRefusedCleanly)
{
    LogRecorder log;
    struct Case {
        uint32_t width, height, channels;
    };
    const Case refused[] = {
        {CCanvas::kMaxDimension + 1, 1, 1},
        {1, CCanvas::kMaxDimension + 1, 1},
        {60000, 60000, 4},              // 14.4 GB
        {0xFFFFFFFFu, 0xFFFFFFFFu, 4},  // would wrap in 32 bits
        {4, 4, 0},
        {4, 4, 5},
    };
    for (const Case& c : refused) {
        CCanvasU8 canvas(c.width, c.height, c.channels, 0);
        EXPECT_FALSE(canvas.HasPixels());
        EXPECT_EQ(canvas.Width(), 0u);
        EXPECT_EQ(canvas.Channels(), 0u);
        EXPECT_EQ(canvas.State(), CDataProxy::kNoData);
        EXPECT_EQ(canvas.DataSize(), 0u);
        // Operations on the refused canvas touch nothing.
        canvas.SetWholeColour(CCanvasColour());
        canvas.Scale(0.5f);
        canvas.ZeroPadBytes();
    }
    // The exact count also shows that the three operations on the emptied canvas raise no
    // assertion of their own.
    EXPECT_EQ(log.assertions.size(), std::size(refused));

    size_t step = 0, bytes = 0;
    EXPECT_TRUE(CCanvas::CheckedLayout(CCanvas::kMaxDimension, 1, 4, 4, step, bytes));
    // Four channels of 4 bytes make 16 bytes a pixel. The widest single row is still accepted; the
    // largest square is not, even at 1 byte a pixel, and its byte count comes back as 0.
    EXPECT_EQ(step, size_t(CCanvas::kMaxDimension) * 16);
    EXPECT_FALSE(CCanvas::CheckedLayout(CCanvas::kMaxDimension, CCanvas::kMaxDimension, 1, 1, step, bytes));
    EXPECT_EQ(bytes, 0u);
}

TEST(CanvasStorage, TakeDataMovesPixelsAndGeometryButNotPhysicalSize)
{
    CCanvasU8 canvas(4, 4, 3, 1);
    canvas.SetPhysicalSize(10.0f, 20.0f);
    // The donor differs from the canvas in size, channels, tag and physical size, so each value
    // checked below shows which of the two it came from.
    auto donor = FromBytes(2, 1, 1, {7, 9}, 0);
    donor->SetPhysicalSize(3.0f, 3.0f);
    canvas.TakeData(*donor);
    EXPECT_EQ(canvas.Width(), 2u);
    EXPECT_EQ(canvas.Channels(), 1u);
    EXPECT_EQ(canvas.ColourProfile(), 0);
    EXPECT_TRUE(canvas.ROIIsWholeImage());
    EXPECT_FLOAT_EQ(canvas.PhysicalWidth(), 10.0f);
    EXPECT_EQ(RoiBytes(canvas), (Bytes{7, 9}));
    // The donor keeps nothing it could read through or free twice.
    EXPECT_FALSE(donor->OwnsData());
    EXPECT_FALSE(donor->HasPixels());
    // Taking from itself must not release the pixels it is about to keep.
    canvas.TakeData(canvas);
    EXPECT_EQ(RoiBytes(canvas), (Bytes{7, 9}));
}

TEST(CanvasStorage, DarkenCheckerboardHalvesOddCells)
{
    auto canvas = Flat(16, 16, 4, 255);
    canvas->DarkenCheckerboard(0.5f, 8);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            // Cells are 8 pixels wide and high: pixel (8, 0) is in cell (1, 0), sum 1, and is
            // darkened; (8, 8) is in cell (1, 1), sum 2, and is not. 255 * 0.5 = 127.5 is cut to
            // 127 here, not rounded to 128 as in ToU8Pixel.
            const bool odd = ((x / 8 + y / 8) & 1u) != 0;
            const uint8_t* p = canvas->PixelU8(x, y, 0);
            ASSERT_EQ(p[0], odd ? 127 : 255) << x << "," << y;
            ASSERT_EQ(p[2], odd ? 127 : 255);
            ASSERT_EQ(p[3], 255);  // alpha untouched
        }
    }
    // The odd cells hold 127 by now, and 127 * 4 = 508 does not fit a byte.
    canvas->DarkenCheckerboard(4.0f, 8);  // saturates, never wraps
    EXPECT_EQ(*canvas->PixelU8(8, 0, 0), 255);
    // A cell size of 0 cannot be divided by, so the call has to cope with it before numbering any
    // cells.
    canvas->DarkenCheckerboard(0.0f, 0);
    EXPECT_EQ(*canvas->PixelU8(0, 0, 0), 255);
}

TEST(CanvasTrace, SwitchedOffSoNothingIsTraced)
{
    LogRecorder log;
    CCanvasU8 canvas(8, 8, 3, 0);
    canvas.SetWholeColour(CCanvasColour(0.2f, 0.4f, 0.6f, 1.0f));
    canvas.Scale(0.5f);
    // Even a direct call to Trace stays silent, not just the tracing inside operations.
    canvas.Trace("Explicit", 1.0f);
    EXPECT_EQ(log.traces, 0);
}

TEST(CanvasAccessor, HoldsTheCanvasLockWhileItLives)
{
    CCanvasU8 canvas(2, 2, 1, 0);
    CPtr<CCanvasDataAccessor> accessor = canvas.WriteAccessor();
    EXPECT_EQ(accessor->m_writable, &canvas);
    // Another thread cannot take the lock while the accessor lives.
    bool tookLock = true;
    // The attempt is made from a second thread because the lock is meant to keep other threads
    // out. tookLock starts as true, so the false below can only come from TryLock, and join makes
    // sure it has been written before it is read.
    std::thread([&] {
        tookLock = canvas.TryLock();
        if (tookLock)
            canvas.Unlock();
    }).join();
    EXPECT_FALSE(tookLock);
    // This drops the only reference to the accessor, whose end releases the canvas lock.
    accessor.ResetNull();
    std::thread([&] {
        tookLock = canvas.TryLock();
        if (tookLock)
            canvas.Unlock();
    }).join();
    EXPECT_TRUE(tookLock);
    // A read accessor offers no writable canvas. It is a temporary, so it is gone at the end of
    // this statement.
    EXPECT_EQ(canvas.ReadAccessor()->m_writable, nullptr);
}
