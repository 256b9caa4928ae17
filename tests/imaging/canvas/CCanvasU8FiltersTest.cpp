// Filters, resampling and geometry of the 8-bit canvas.

#include "imaging/canvas/CCanvasU8.h"

#include "CanvasTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace OrvalisSDK;

using namespace CanvasTest;

namespace {

// The whole image, row by row (the ROI is widened to it first).
Bytes WholeBytes(CCanvas& canvas)
{
    // The widened region stays in place after the call, so later operations on the same canvas
    // cover the whole image.
    canvas.SetROI(0, 0, canvas.Width(), canvas.Height());
    return RoiBytes(canvas);
}

}  // namespace

// ---- geometry ----

TEST(CCanvasU8Filters, QuarterTurnsSwapPixelsAndPhysicalSize)
{
    struct Case {
        const char* name;
        std::function<void(CCanvasU8&)> turn;
        Bytes expected;  // 2 x 3 after the turn
    };
    // The source rows are 1 2 3 and 4 5 6. Rotate90 turns clockwise, so the left column read
    // upwards, 4 1, becomes the top row; Rotate270 turns the other way, and the right column read
    // downwards, 3 6, comes first.
    const Case cases[] = {
        {"Rotate90", [](CCanvasU8& c) { c.Rotate90(); }, {4, 1, 5, 2, 6, 3}},
        {"Rotate270", [](CCanvasU8& c) { c.Rotate270(); }, {3, 6, 2, 5, 1, 4}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto canvas = FromBytes(3, 2, 1, {1, 2, 3, 4, 5, 6});
        canvas->SetPhysicalSize(30.0f, 20.0f);
        canvas->SetColourProfile(1);
        canvas->SetInterpolation(CNV_INTERP_NEAREST);
        tc.turn(*canvas);
        EXPECT_EQ(canvas->Width(), 2u);
        EXPECT_EQ(canvas->Height(), 3u);
        EXPECT_EQ(canvas->ROIWidth(), 2u);
        EXPECT_EQ(canvas->ROIHeight(), 3u);
        EXPECT_EQ(WholeBytes(*canvas), tc.expected);
        // The sides in millimetres swap with the pixels: 3 pixels over 30 mm become 3 pixels down
        // 30 mm, so the resolution along the picture's own sides is kept.
        EXPECT_FLOAT_EQ(canvas->PhysicalWidth(), 20.0f);
        EXPECT_FLOAT_EQ(canvas->PhysicalHeight(), 30.0f);
        EXPECT_EQ(canvas->ColourProfile(), 1);
        EXPECT_EQ(canvas->EffectiveInterpolation(CNV_INTERP_CUBIC), CNV_INTERP_NEAREST);
    }
}

TEST(CCanvasU8Filters, QuarterTurnsKeepChannelsTogether)
{
    // 2-channel canvases turn too; each pixel moves as a whole.
    auto canvas = FromBytes(2, 1, 2, {1, 2, 3, 4});
    // The pixels (1, 2) and (3, 4) go from a row to a column in the same order, so the bytes look
    // alike before and after and only the size shows the turn. Moving single bytes instead of
    // pixels would mix up the pairs.
    canvas->Rotate90();
    ASSERT_EQ(canvas->Width(), 1u);
    ASSERT_EQ(canvas->Height(), 2u);
    EXPECT_EQ(WholeBytes(*canvas), (Bytes{1, 2, 3, 4}));
    canvas->Rotate270();
    EXPECT_EQ(WholeBytes(*canvas), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(canvas->Width(), 2u);
}

TEST(CCanvasU8Filters, QuarterTurnReadsTheWholeImageWhateverTheRoi)
{
    auto canvas = FromBytes(3, 2, 1, {1, 2, 3, 4, 5, 6});
    // If the turn followed this region, only the pixel with value 5 would be left.
    canvas->SetROI(1, 1, 1, 1);
    canvas->Rotate90();
    EXPECT_EQ(WholeBytes(*canvas), (Bytes{4, 1, 5, 2, 6, 3}));
    EXPECT_EQ(canvas->ROIWidth(), 2u);
    EXPECT_EQ(canvas->ROIX(), 0);
}

TEST(CCanvasU8Filters, MirrorsFlipTheRoi)
{
    struct Case {
        const char* name;
        std::function<void(CCanvasU8&)> flip;
        Bytes expected;
    };
    const Bytes image{1, 2, 3, 4, 5, 6};  // 3 x 2
    const Case cases[] = {
        {"MirrorX", [](CCanvasU8& c) { c.MirrorX(); }, {3, 2, 1, 6, 5, 4}},
        {"MirrorY", [](CCanvasU8& c) { c.MirrorY(); }, {4, 5, 6, 1, 2, 3}},
        {"MirrorXY", [](CCanvasU8& c) { c.MirrorXY(); }, {6, 5, 4, 3, 2, 1}},
        {"Rotate180", [](CCanvasU8& c) { c.Rotate180(); }, {6, 5, 4, 3, 2, 1}},
        {"MirrorX of ROI (1,0,2,2)",
         [](CCanvasU8& c) {
             // The region covers 2 3 and 5 6, which become 3 2 and 6 5; column 0, with 1 and 4,
             // lies outside and stays.
             c.SetROI(1, 0, 2, 2);
             c.MirrorX();
         },
         {1, 3, 2, 4, 6, 5}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto canvas = FromBytes(3, 2, 1, image);
        tc.flip(*canvas);
        EXPECT_EQ(WholeBytes(*canvas), tc.expected);
    }
}

// ---- bordered filters ----

TEST(CCanvasU8Filters, FiltersKeepAConstantImageConstantUpToTheEdges)
{
    // The border of replicated pixels must make every edge pixel see the same value.
    struct Case {
        const char* name;
        std::function<void(CCanvasU8&)> filter;
    };
    // The weights add up to 16, the divisor used below, so a constant area keeps its value: 10 *
    // 16 / 16 = 10.
    const int32_t kernel3x3[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    const Case cases[] = {
        {"BoxFilter 3x3", [](CCanvasU8& c) { c.BoxFilter(3, 3); }},
        {"BoxFilter 4x2", [](CCanvasU8& c) { c.BoxFilter(4, 2); }},
        {"GaussianFilter 33", [](CCanvasU8& c) { c.GaussianFilter(33); }},
        {"GaussianFilter 55", [](CCanvasU8& c) { c.GaussianFilter(55); }},
        {"FilterGivenKernel 3x3 / 16", [&](CCanvasU8& c) { c.FilterGivenKernel(3, 3, kernel3x3, 16); }},
        {"Erode 3x3", [](CCanvasU8& c) { c.Erode(3, 3); }},
        {"Dilate 2x3", [](CCanvasU8& c) { c.Dilate(2, 3); }},
    };
    // With a border of zeros instead, a corner of value 10 under the 3 x 3 box would see only four
    // real pixels and drop to 40 / 9, about 4.
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Thirty equal pixels fill 6 x 5. Their three channels differ, so a filter that mixed
        // neighbouring channels would be noticed too.
        auto canvas = FromBytes(6, 5, 3, [] {
            Bytes b;
            for (int i = 0; i < 30; ++i)
                b.insert(b.end(), {10, 100, 200});
            return b;
        }());
        const Bytes before = WholeBytes(*canvas);
        tc.filter(*canvas);
        EXPECT_EQ(WholeBytes(*canvas), before);
    }
}

TEST(CCanvasU8Filters, BoxFilterSeesRealNeighboursInsideAndReplicatedOnesAtTheEdge)
{
    // Two equal rows 0 0 90 0, mean over 3 x 1.
    const Bytes image{0, 0, 90, 0, 0, 0, 90, 0};
    auto whole = FromBytes(4, 2, 1, image);
    // The second pixel averages 0, 0 and 90 to 30. The last one sees 90, itself and a copy of
    // itself, (90 + 0 + 0) / 3 = 30.
    whole->BoxFilter(3, 1);
    EXPECT_EQ(WholeBytes(*whole), (Bytes{0, 30, 30, 30, 0, 30, 30, 30}));

    // Only the ROI changes, and its edge pixels read the real image beside it.
    auto narrowed = FromBytes(4, 2, 1, image);
    // The region holds columns 1 and 2. Column 2 must read the real 0 in column 3, giving (0 + 90
    // + 0) / 3 = 30; repeating the region's own edge would give (0 + 90 + 90) / 3 = 60.
    narrowed->SetROI(1, 0, 2, 2);
    narrowed->BoxFilter(3, 1);
    EXPECT_EQ(WholeBytes(*narrowed), (Bytes{0, 30, 30, 0, 0, 30, 30, 0}));
}

TEST(CCanvasU8Filters, GivenKernelIsAConvolution)
{
    // Kernel (0 0 1) with the anchor in the middle: applied as a convolution each pixel takes
    // its left neighbour (the first pixel its replicated self).
    const int32_t kernel[3] = {0, 0, 1};
    // A convolution runs through the kernel backwards, so the weight on the right picks the pixel
    // on the left. Applied without that flip, the first row would come out as 20 30 40 40 instead
    // of 10 10 20 30.
    auto canvas = FromBytes(4, 2, 1, {10, 20, 30, 40, 50, 60, 70, 80});
    canvas->FilterGivenKernel(3, 1, kernel, 1);
    EXPECT_EQ(WholeBytes(*canvas), (Bytes{10, 10, 20, 30, 50, 50, 60, 70}));
}

TEST(CCanvasU8Filters, ErodeAndDilateGrowAndShrinkABrightPixel)
{
    Bytes dot(25, 0);
    // Index 12 is row 2, column 2, the centre, far enough from the edges for the grown block to
    // fit.
    dot[12] = 255;
    auto canvas = FromBytes(5, 5, 1, dot);
    canvas->Dilate(3, 3);
    Bytes block(25, 0);
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x)
            block[size_t(y * 5 + x)] = 255;
    EXPECT_EQ(WholeBytes(*canvas), block);
    // Erosion takes the smallest value under the mask. Only the centre has nine bright pixels
    // around and including it, so the block shrinks back to the single dot.
    canvas->Erode(3, 3);
    EXPECT_EQ(WholeBytes(*canvas), dot);
}

TEST(CCanvasU8Filters, OperationsThatHaveNothingToDoLeaveTheCanvas)
{
    struct Case {
        const char* name;
        uint32_t channels;
        std::function<void(CCanvasU8&)> op;
    };
    // A factor of 5 would change the pixels visibly if a refused kernel were applied after all.
    const int32_t kernel[1] = {5};
    const Case cases[] = {
        {"BoxFilter 1x1", 1, [](CCanvasU8& c) { c.BoxFilter(1, 1); }},
        {"BoxFilter 0x7", 1, [](CCanvasU8& c) { c.BoxFilter(0, 7); }},
        {"FilterGivenKernel 0x3", 1, [&](CCanvasU8& c) { c.FilterGivenKernel(0, 3, kernel, 1); }},
        {"FilterGivenKernel divisor 0", 1, [&](CCanvasU8& c) { c.FilterGivenKernel(1, 1, kernel, 0); }},
        {"FilterGivenKernel without kernel", 1, [](CCanvasU8& c) { c.FilterGivenKernel(3, 3, nullptr, 1); }},
        {"Resize to the same size", 3,
         [](CCanvasU8& c) { c.Resize(4, 3, CNV_INTERP_CUBIC, CNV_ASPECT_NONE); }},
        {"Shear by the width", 1,
         [](CCanvasU8& c) {
             CCanvasU8 source(4, 3, 1, 0);
             source.SetWholeColour(CCanvasColour(1, 1, 1, 1));
             // The source is squeezed to width - |shift| = 4 - 4 = 0 columns, so nothing is left
             // to draw. It is white so that any pixel drawn by mistake would stand out.
             c.Shear(source, -4, CNV_INTERP_NEAREST);
         }},
        {"2-channel BoxFilter", 2, [](CCanvasU8& c) { c.BoxFilter(3, 3); }},
        {"2-channel GaussianFilter", 2, [](CCanvasU8& c) { c.GaussianFilter(33); }},
        {"2-channel MirrorX", 2, [](CCanvasU8& c) { c.MirrorX(); }},
        {"2-channel Resize", 2, [](CCanvasU8& c) { c.Resize(2, 2, CNV_INTERP_LINEAR, CNV_ASPECT_NONE); }},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Bytes image(size_t(4) * 3 * tc.channels);
        // The largest image has 4 * 3 * 3 = 36 bytes, so the values end at 35 * 7 = 245 without
        // wrapping and no two are equal.
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = uint8_t(i * 7);
        auto canvas = FromBytes(4, 3, tc.channels, image);
        // Keeping the address lets the test tell an untouched canvas from one whose pixels were
        // replaced by an equal copy.
        const uint8_t* pixels = canvas->PixelU8(0, 0, 0);
        tc.op(*canvas);
        EXPECT_EQ(canvas->Width(), 4u);
        EXPECT_EQ(canvas->Height(), 3u);
        EXPECT_EQ(canvas->PixelU8(0, 0, 0), pixels);
        EXPECT_EQ(WholeBytes(*canvas), image);
    }
}

TEST(CCanvasU8Filters, FloatKernelFilterIsRefused)
{
    LogRecorder recorder;
    auto canvas = Flat(4, 4, 1, 9);
    // Had the kernel been applied, the 9s would have become 18s.
    const float kernel[1] = {2.0f};
    canvas->FilterKernel(1, 1, kernel);
    // The recorder matches the text of the asserted expression, which here is just 0, an assertion
    // that fails whenever it is reached.
    EXPECT_TRUE(recorder.Asserted("0"));
    EXPECT_EQ(WholeBytes(*canvas), Bytes(16, 9));
}

// ---- resampling ----

TEST(CCanvasU8Filters, ResizeResamplesPerInterpolation)
{
    struct Case {
        const char* name;
        uint32_t width, height;
        Bytes image;
        uint32_t newWidth, newHeight;
        int interpolation;
        Bytes expected;
    };
    const Bytes quarters{0,  10, 100, 110,  //
                         20, 30, 120, 130,  //
                         40, 50, 200, 210,  //
                         60, 70, 220, 230};
    // Pixel centres are mapped: growing 2 to 4, new pixel 1 lies at 1.5 / 2 - 0.5 = 0.25, so
    // linear gives 0.25 * 200 = 50, and pixel 3 at 1.25 is held at the edge value 200. Cubic
    // overshoots there to 214, and its undershoot at the other end stops at 0. Shrinking to half,
    // supersampling averages 0, 10, 20 and 30 to 15, while nearest takes the lower right pixel of
    // the block, 30.
    const Case cases[] = {
        {"nearest", 2, 1, {10, 200}, 4, 1, CNV_INTERP_NEAREST, {10, 10, 200, 200}},
        {"linear", 2, 1, {0, 200}, 4, 1, CNV_INTERP_LINEAR, {0, 50, 150, 200}},
        {"cubic", 2, 1, {0, 200}, 4, 1, CNV_INTERP_CUBIC, {0, 41, 159, 214}},
        // Supersampling only pays when shrinking both ways; growing it is cubic.
        {"supersampling grows as cubic", 2, 1, {0, 200}, 4, 1, CNV_INTERP_SUPER, {0, 41, 159, 214}},
        {"supersampling averages blocks", 4, 4, quarters, 2, 2, CNV_INTERP_SUPER, {15, 115, 55, 215}},
        {"nearest shrink", 4, 4, quarters, 2, 2, CNV_INTERP_NEAREST, {30, 130, 70, 230}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto canvas = FromBytes(tc.width, tc.height, 1, tc.image, 1);
        canvas->SetPhysicalSize(40.0f, 20.0f);
        canvas->Resize(tc.newWidth, tc.newHeight, tc.interpolation, CNV_ASPECT_NONE);
        ASSERT_EQ(canvas->Width(), tc.newWidth);
        ASSERT_EQ(canvas->Height(), tc.newHeight);
        EXPECT_EQ(WholeBytes(*canvas), tc.expected);
        // Tag and size in millimetres stay; the pixels per millimetre change.
        EXPECT_EQ(canvas->ColourProfile(), 1);
        // Going from 2 to 4 pixels over the same 40 mm raises the resolution from 0.05 to 0.1
        // pixels per millimetre.
        EXPECT_FLOAT_EQ(canvas->PhysicalWidth(), 40.0f);
    }
}

TEST(CCanvasU8Filters, ResizeFitsTheAspectAndHonoursTheOverride)
{
    auto square = Flat(100, 100, 3, 60);
    // The source has aspect 1, so the tighter side, 50, sets both and the requested height of 80
    // is not reached.
    square->Resize(50, 80, CNV_INTERP_LINEAR, CNV_ASPECT_FIT);
    EXPECT_EQ(square->Width(), 50u);
    EXPECT_EQ(square->Height(), 50u);
    EXPECT_EQ(RoiBytes(*square), Bytes(50 * 50 * 3, 60));

    // The canvas's interpolation override wins over the argument.
    auto canvas = FromBytes(2, 1, 1, {10, 200});
    // Linear, which the call asks for, would give 10, 58, 153, 200; the repeated values below show
    // that nearest was used.
    canvas->SetInterpolation(CNV_INTERP_NEAREST);
    canvas->Resize(4, 1, CNV_INTERP_LINEAR, CNV_ASPECT_NONE);
    EXPECT_EQ(WholeBytes(*canvas), (Bytes{10, 10, 200, 200}));

    // A zero side becomes 1.
    canvas->Resize(0, 0, CNV_INTERP_NEAREST, CNV_ASPECT_NONE);
    EXPECT_EQ(canvas->Width(), 1u);
    EXPECT_EQ(canvas->Height(), 1u);
}

TEST(CCanvasU8Filters, ResizeWithAnUnknownInterpolationLeavesTheCanvas)
{
    LogRecorder recorder;
    auto canvas = FromBytes(2, 1, 1, {10, 200});
    // The mode 3 is not one that Resize accepts. It has to be refused before the canvas takes on
    // the new width, or size and pixels would no longer agree.
    canvas->Resize(4, 1, 3, CNV_ASPECT_NONE);
    EXPECT_FALSE(recorder.assertions.empty());
    EXPECT_EQ(canvas->Width(), 2u);
    EXPECT_EQ(WholeBytes(*canvas), (Bytes{10, 200}));
}

TEST(CCanvasU8Filters, ResizeIntoMakesANewCanvasAndLeavesThisOne)
{
    auto canvas = FromBytes(2, 1, 1, {0, 200}, 1);
    canvas->SetPhysicalSize(40.0f, 20.0f);
    CCanvas* raw = nullptr;
    canvas->ResizeInto(&raw, 4, 1, CNV_INTERP_LINEAR, CNV_ASPECT_NONE);
    // ResizeInto stores a new canvas in the pointer and leaves it to the caller to delete, so it
    // is put into a unique_ptr at once.
    std::unique_ptr<CCanvas> result(raw);
    ASSERT_TRUE(result);
    EXPECT_EQ(WholeBytes(*result), (Bytes{0, 50, 150, 200}));
    EXPECT_EQ(result->ColourProfile(), 1);
    EXPECT_FLOAT_EQ(result->PhysicalWidth(), 40.0f);
    EXPECT_FLOAT_EQ(result->PhysicalHeight(), 20.0f);
    EXPECT_EQ(WholeBytes(*canvas), (Bytes{0, 200}));

    // The same size gives a clone.
    raw = nullptr;
    // The pointer has to be null again before it can be reused. Even with nothing to resample, the
    // caller gets a separate canvas to own, not a pointer to this one.
    canvas->ResizeInto(&raw, 2, 1, CNV_INTERP_LINEAR, CNV_ASPECT_NONE);
    std::unique_ptr<CCanvas> clone(raw);
    ASSERT_TRUE(clone);
    EXPECT_NE(clone.get(), canvas.get());
    EXPECT_EQ(WholeBytes(*clone), (Bytes{0, 200}));
}

TEST(CCanvasU8Filters, ResizeIntoRefusesAnOccupiedDestination)
{
    LogRecorder recorder;
    auto canvas = Flat(4, 4, 3, 7);
    auto occupant = std::make_unique<CCanvasU8>(1, 1, 1, 0);
    // dest only borrows the canvas that occupant owns. ResizeInto insists on a null pointer at the
    // destination, since overwriting one in use would lose track of the canvas behind it.
    CCanvas* dest = occupant.get();
    canvas->ResizeInto(&dest, 2, 2, CNV_INTERP_LINEAR, CNV_ASPECT_NONE);
    EXPECT_TRUE(recorder.Asserted("*dest == NULL"));
    EXPECT_EQ(dest, occupant.get());

    // A missing destination is a different case from an occupied one and has its own assertion,
    // checked before the pointer is followed.
    canvas->ResizeInto(nullptr, 2, 2, CNV_INTERP_LINEAR, CNV_ASPECT_NONE);
    EXPECT_TRUE(recorder.Asserted("dest != NULL"));
}

TEST(CCanvasU8Filters, ResizeIntoResamplesTwoChannelsPlaneByPlane)
{
    // The planes are 10 200 and 0 200. Resampled singly they give 10 58 153 200, with 57.5 and
    // 152.5 rounded up, and 0 50 150 200; the result interleaves them again. Resize leaves a
    // 2-channel canvas alone, so this route is the one that handles it.
    auto canvas = FromBytes(2, 1, 2, {10, 0, 200, 200}, 3);
    canvas->SetPhysicalSize(40.0f, 20.0f);
    CCanvas* raw = nullptr;
    canvas->ResizeInto(&raw, 4, 1, CNV_INTERP_LINEAR, CNV_ASPECT_NONE);
    std::unique_ptr<CCanvas> result(raw);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Channels(), 2u);
    EXPECT_EQ(result->Width(), 4u);
    EXPECT_EQ(WholeBytes(*result), (Bytes{10, 0, 58, 50, 153, 150, 200, 200}));
    EXPECT_EQ(result->ColourProfile(), 3);
    EXPECT_FLOAT_EQ(result->PhysicalWidth(), 40.0f);
    EXPECT_EQ(WholeBytes(*canvas), (Bytes{10, 0, 200, 200}));
}

// ---- shear ----

TEST(CCanvasU8Filters, ShearSqueezesTheSourceAndSlantsItsRows)
{
    // The source is squeezed to width - |shift| = 2 by nearest neighbour: rows (20 40), (60 80).
    // Row y then moves right by y * shift / height; the rest of the canvas keeps its values.
    struct Case {
        int shift;
        Bytes expected;
    };
    // Nearest takes columns 1 and 3 of the source, hence 20 40 and 60 80. With shift 2, row 0
    // starts at column 0 and row 1 at 1 * 2 / 2 = 1. With shift -2 the rows start from column 2 so
    // that none leaves the canvas: row 0 at 2, row 1 at 2 - 1 = 1.
    const Case cases[] = {
        {2, {20, 40, 99, 99, 99, 60, 80, 99}},
        {-2, {99, 99, 20, 40, 99, 60, 80, 99}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.shift);
        auto source = FromBytes(4, 2, 1, {10, 20, 30, 40, 50, 60, 70, 80});
        // The fill of 99 occurs nowhere in the source, so it marks the pixels that the shear did
        // not write.
        auto canvas = Flat(4, 2, 1, 99);
        canvas->Shear(*source, tc.shift, CNV_INTERP_NEAREST);
        EXPECT_EQ(WholeBytes(*canvas), tc.expected);
    }
}

TEST(CCanvasU8Filters, ShearRefusesASourceWithOtherChannels)
{
    LogRecorder recorder;
    auto source = Flat(4, 2, 3, 10);
    auto canvas = Flat(4, 2, 1, 99);
    // Three source channels cannot be laid into one, so the call stops before writing and the
    // eight pixels stay at 99.
    canvas->Shear(*source, 1, CNV_INTERP_NEAREST);
    EXPECT_TRUE(recorder.Asserted("source.Channels() == Channels()"));
    EXPECT_EQ(WholeBytes(*canvas), Bytes(8, 99));
}
