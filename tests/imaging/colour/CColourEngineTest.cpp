// The colour engine: pixel rows, canvases and colour lists through transforms, with the
// display published by no X server (so the display's profile is sRGB).

#include "imaging/colour/CColourEngine.h"

#include "CanvasTestSupport.h"
#include "ColourTestSupport.h"
#include "core/colour/Colour.h"
#include "imaging/colour/CColourProfile.h"
#include "imaging/colour/CColourTransform.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace OrvalisSDK;
using namespace CanvasTest;
using namespace ColourTest;

namespace {

// Two profiles and the transform between them, for the tests' convenience.
struct Route {
    // The transform is built from the members, not from the parameters, because from and to are
    // already empty once they have been moved.
    Route(std::unique_ptr<CColourProfile> from, std::unique_ptr<CColourProfile> to, int intent = 2)
        : source(std::move(from)),
          destination(std::move(to)),
          transform(source.get(), destination.get(), intent)
    {}
    // The order of these members matters. They are initialised from top to bottom, so both
    // profiles exist when the transform receives their pointers, and destroyed in reverse, so the
    // transform goes first.
    std::unique_ptr<CColourProfile> source;
    std::unique_ptr<CColourProfile> destination;
    CColourTransform transform;
};

// Text of the assertion as the log records it, with the leading ! and the quotes that belong to
// the asserted expression.
const char kUnrecognised[] =
    "!\"Unrecognised colour profile enum given. If you continue NULL will be returned\"";

}  // namespace

TEST(ColourEngine, SRGBRedBecomesItsLabValues)
{
    Route route(NewSRGBProfile(), LabProfile());
    ASSERT_TRUE(route.transform.IsValid());
    const uint8_t red[3] = {255, 0, 0};
    uint8_t lab[3] = {};
    // The recorder has to exist before the conversion to catch the assertion that it raises.
    LogRecorder log;
    // The arguments after the transform are source and its row stride, destination and its row
    // stride, width, height, then whether source and destination have alpha.
    EXPECT_TRUE(CColourEngine().ConvertPixels(route.transform, red, 3, lab, 3, 1, 1, false, false));
    // L 54.3, a 80.8, b 69.9 in the 8-bit Lab layout.
    EXPECT_NEAR(lab[0] * 100.0 / 255.0, 54.3, 0.5);
    // a and b are stored with an offset of 128, so 80.8 lands near byte 209. L is spread over 0 to
    // 255, where one step is about 0.39; the tolerances allow for this rounding.
    EXPECT_NEAR(lab[1] - 128.0, 80.8, 1.0);
    EXPECT_NEAR(lab[2] - 128.0, 69.9, 1.0);
    // Lab output is reported as unusual, and converted all the same.
    EXPECT_TRUE(log.Asserted("outSpc == CLR_RGB || outSpc == CLR_CMYK"));
}

TEST(ColourEngine, SRGBToPrintingCMYKAndBack)
{
    // Each direction needs its own transform, with the two profiles exchanged.
    Route toCmyk(NewSRGBProfile(), NewEmbeddedCMYKProfile());
    Route toRgb(NewEmbeddedCMYKProfile(), NewSRGBProfile());
    ASSERT_TRUE(toCmyk.transform.IsValid() && toRgb.transform.IsValid());
    const CColourEngine engine;
    const uint8_t rgb[9] = {255, 0, 0, 255, 255, 255, 0, 0, 0};
    uint8_t cmyk[12] = {};
    uint8_t back[9] = {};
    // Three pixels make a 9-byte RGB row and a 12-byte CMYK row. This has to succeed before the
    // next call, which reads the inks it wrote.
    ASSERT_TRUE(engine.ConvertPixels(toCmyk.transform, rgb, 9, cmyk, 12, 3, 1, false, false));
    ASSERT_TRUE(engine.ConvertPixels(toRgb.transform, cmyk, 12, back, 9, 3, 1, false, false));

    // Red: magenta and yellow, hardly any cyan or black; back it is still clearly red.
    EXPECT_LT(cmyk[0], 20);
    EXPECT_GT(cmyk[1], 230);
    EXPECT_GT(cmyk[2], 230);
    EXPECT_LT(cmyk[3], 20);
    EXPECT_GT(back[0], 180);
    EXPECT_LT(back[1], 70);
    EXPECT_LT(back[2], 70);
    // Paper white is no ink and comes back white.
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(cmyk[i], 0) << i;
    EXPECT_EQ(back[3], 255);
    EXPECT_EQ(back[4], 255);
    EXPECT_EQ(back[5], 255);
    // Black takes every ink and comes back as the darkest print.
    for (int i = 8; i < 12; ++i)
        EXPECT_GT(cmyk[i], 200) << i;
    EXPECT_LT(back[6], 40);
}

TEST(ColourEngine, PixelRowsCarryAlphaAndClearWhatTheyDoNotWrite)
{
    // Source and destination are both sRGB, so colours should come through unchanged to within one
    // step and any larger difference is a layout error.
    Route route(NewSRGBProfile(), NewSRGBProfile());
    const CColourEngine engine;
    // One row of two RGBA pixels in an 12-byte stride.
    const uint8_t src[12] = {10, 200, 30, 77, 250, 5, 128, 200, 1, 1, 1, 1};
    // dstPixel is the distance between destination pixels, 4 with alpha and 3 without. The 12-byte
    // row therefore ends in 4 or 6 bytes that no pixel covers, and these have to come back as
    // zero.
    struct Case {
        bool srcAlpha, dstAlpha;
        size_t srcStride;
        uint32_t dstPixel;
        int alpha0, alpha1;  // -1: no alpha byte
    };
    const Case cases[] = {
        {true, true, 12, 4, 77, 200},
        {false, true, 12, 4, 0, 0},  // no source alpha: the fourth byte stays zero
        {false, false, 12, 3, -1, -1},
    };
    for (const Case& c : cases) {
        // RGB sources are read as packed triplets from the same bytes.
        const uint8_t rgb[12] = {10, 200, 30, 250, 5, 128, 9, 9, 9, 9, 9, 9};
        const uint8_t* in = c.srcAlpha ? src : rgb;
        uint8_t dst[12];
        // Filling with 0xEE makes the later zeros meaningful: they can only come from the engine,
        // not from a buffer that was zero to begin with.
        std::fill(std::begin(dst), std::end(dst), 0xEE);
        ASSERT_TRUE(
            engine.ConvertPixels(route.transform, in, c.srcStride, dst, 12, 2, 1, c.srcAlpha, c.dstAlpha));
        EXPECT_NEAR(dst[0], 10, 1);
        EXPECT_NEAR(dst[1], 200, 1);
        EXPECT_NEAR(dst[c.dstPixel], 250, 1);
        if (c.alpha0 >= 0) {
            EXPECT_EQ(dst[3], c.alpha0);
            EXPECT_EQ(dst[7], c.alpha1);
        }
        for (uint32_t i = 2 * c.dstPixel; i < 12; ++i)
            EXPECT_EQ(dst[i], 0) << "row end byte " << i;
    }

    // A transform made from null profiles is invalid. ConvertPixels then returns false but still
    // clears the destination, here two rows of 4 bytes, including the byte after each 3-byte
    // pixel.
    const CColourTransform invalid(nullptr, nullptr, 2);
    uint8_t dst[8];
    std::fill(std::begin(dst), std::end(dst), 0xEE);
    EXPECT_FALSE(engine.ConvertPixels(invalid, src, 12, dst, 4, 1, 2, false, false));
    for (uint8_t b : dst)
        EXPECT_EQ(b, 0);
}

TEST(ColourEngine, CMYKCanvasBecomesAnRGBCanvasOfItsSize)
{
    Route route(NewEmbeddedCMYKProfile(), NewSRGBProfile());
    // Paper, full black, and full cyan.
    const auto cmyk = FromBytes(3, 1, 4, {0, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0});
    // Starts as a 1 x 1 canvas with one channel and profile tag 3, so the checks show that
    // conversion replaces size and channel count but not the tag.
    CCanvasU8 rgb(1, 1, 1, 3);
    ASSERT_TRUE(CColourEngine().ConvertCanvas(route.transform, *cmyk, rgb));
    EXPECT_EQ(rgb.Width(), 3u);
    EXPECT_EQ(rgb.Height(), 1u);
    EXPECT_EQ(rgb.Channels(), 3u);
    EXPECT_EQ(rgb.ColourProfile(), 3);  // the destination keeps its tag
    const Bytes out = RoiBytes(rgb);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), Bytes({255, 255, 255}));
    // Full black ink alone prints as a dark neutral grey, not as RGB zero, so the test asks for a
    // low value and nearly equal channels.
    EXPECT_LT(out[3], 80);
    EXPECT_NEAR(out[3], out[4], 3);
    EXPECT_LT(out[6], 100);  // cyan: little red, much blue
    EXPECT_GT(out[8], 150);
}

TEST(ColourEngine, CanvasConversionKeepsAlphaAndReadsTheRegion)
{
    Route route(NewSRGBProfile(), NewSRGBProfile());
    auto rgba = FromBytes(
        3, 2, 4, {1, 2, 3, 4, 50, 60, 70, 80, 5, 6, 7, 8, 9, 9, 9, 9, 90, 100, 110, 120, 9, 9, 9, 9});
    // Selects column 1 in both rows. Only the pixels 50, 60, 70, 80 and 90, 100, 110, 120 are
    // converted, and the result is a 1 x 2 canvas.
    rgba->SetROI(1, 0, 1, 2);
    CCanvasU8 out;
    ASSERT_TRUE(CColourEngine().ConvertCanvas(route.transform, *rgba, out));
    EXPECT_EQ(out.Width(), 1u);
    EXPECT_EQ(out.Height(), 2u);
    ASSERT_EQ(out.Channels(), 4u);
    const Bytes bytes = RoiBytes(out);
    const Bytes expected = {50, 60, 70, 80, 90, 100, 110, 120};
    for (size_t i = 0; i < bytes.size(); ++i)
        EXPECT_NEAR(bytes[i], expected[i], 1) << i;

    // The source may be its own destination.
    auto same = FromBytes(2, 1, 3, {10, 20, 30, 40, 50, 60}, 1);
    // Passing one canvas twice means that its pixels must have been read before the result
    // replaces them.
    ASSERT_TRUE(CColourEngine().ConvertCanvas(route.transform, *same, *same));
    EXPECT_EQ(same->Channels(), 3u);
    EXPECT_NEAR(RoiBytes(*same)[5], 60, 1);
}

TEST(ColourEngine, AlphaIsDroppedForPrintingOutput)
{
    Route route(NewSRGBProfile(), NewEmbeddedCMYKProfile());
    // White and black, with alpha: four bytes per pixel come out, never a fifth for alpha.
    auto rgba = FromBytes(2, 1, 4, {255, 255, 255, 10, 0, 0, 0, 200});
    CCanvasU8 out;
    ASSERT_TRUE(CColourEngine().ConvertCanvas(route.transform, *rgba, out));
    EXPECT_EQ(out.Channels(), 4u);
    EXPECT_EQ(out.Width(), 2u);
    const Bytes bytes = RoiBytes(out);
    ASSERT_EQ(bytes.size(), 8u);
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(bytes[i], 8) << "paper takes no ink, channel " << i;
    EXPECT_GT(bytes[7], 200);  // black takes black ink

    // Rows: a destination of exactly two CMYK pixels, with a guard byte after it.
    const uint8_t src[8] = {255, 255, 255, 10, 0, 0, 0, 200};
    uint8_t dst[9];
    std::fill(std::begin(dst), std::end(dst), 0xEE);
    // Both alpha flags are set although CMYK output has no alpha. Two pixels still fill 8 bytes; a
    // fifth byte per pixel would need 10 and overwrite the guard.
    ASSERT_TRUE(CColourEngine().ConvertPixels(route.transform, src, 8, dst, 8, 2, 1, true, true));
    EXPECT_EQ(dst[8], 0xEE);
    EXPECT_EQ(CColourEngine::PixelBytes(3, true), 4u);
    EXPECT_EQ(CColourEngine::PixelBytes(2, true), 4u);
}

TEST(ColourEngine, CanvasConversionRefusalsLeaveTheDestination)
{
    Route good(NewEmbeddedCMYKProfile(), NewSRGBProfile());
    const CColourTransform invalid(nullptr, nullptr, 2);
    // report names the assertion that must be logged; null means that the case makes no demand on
    // the log.
    struct Case {
        const char* what;
        const CColourTransform* transform;
        uint32_t channels;
        const char* report;
    };
    const Case cases[] = {
        {"invalid transform", &invalid, 4, nullptr},
        {"2-channel source", &good.transform, 2, "srcCanvas.Channels() == 3 || srcCanvas.Channels() == 4"},
        {"3 channels where CMYK is read", &good.transform, 3, nullptr},
    };
    for (const Case& c : cases) {
        const auto src = Flat(2, 2, c.channels, 100);
        // The destination differs from the 2 x 2 source in size, so resizing it before the refusal
        // would show up in the comparison. This is unlike ConvertPixels, which clears its output
        // when it fails.
        auto dst = FromBytes(1, 1, 3, {7, 8, 9}, 1);
        LogRecorder log;
        EXPECT_FALSE(CColourEngine().ConvertCanvas(*c.transform, *src, *dst)) << c.what;
        EXPECT_EQ(RoiBytes(*dst), Bytes({7, 8, 9})) << c.what;
        if (c.report) {
            EXPECT_TRUE(log.Asserted(c.report)) << c.what;
        }
    }
}

TEST(ColourEngine, ColourListsConvertToTheDisplay)
{
    const CColourEngine engine;
    Colour cmyk(CLR_CMYK, 4);
    const float inks[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    cmyk.Set(inks, CLR_CMYK, 4, 1.0f, 0);
    const Colour rgb(0.2f, 0.4f, 0.6f, 1.0f, 1);
    const Colour foreign(0.9f, 0.8f, 0.7f, 1.0f, 3);
    Colour lab(CLR_LAB, 3);
    const float labValues[3] = {54.29f, 80.8f, 69.89f};
    lab.Set(labValues, CLR_LAB, 3, 1.0f, 5);

    // result follows the translations: one failure makes the whole call false even if a later
    // colour succeeds. An unknown profile is reported and skipped, so it gives false only when
    // nothing else was converted. An empty list is false without a report.
    struct Case {
        const char* what;
        std::vector<Colour> colours;
        bool result;
        int reports;
    };
    const Case cases[] = {
        {"one sRGB colour", {rgb}, true, 0},
        {"only an unknown profile", {foreign}, false, 1},
        {"an unknown profile and an sRGB colour", {foreign, rgb}, true, 1},
        {"a failed translation before a good one", {cmyk, rgb}, false, 0},
        {"a Lab colour of profile 5", {lab}, true, 0},
        {"nothing", {}, false, 0},
    };
    for (const Case& c : cases) {
        // The output list needs one element for each input colour, since results are written at
        // the same index.
        std::vector<Colour> out(c.colours.size(), Colour(0.0f, 0.0f, 0.0f, 1.0f, 0));
        LogRecorder log;
        EXPECT_EQ(engine.ConvertColours(c.colours.data(), uint32_t(c.colours.size()), out.data(), 2),
                  c.result)
            << c.what;
        EXPECT_EQ(log.assertions.size(), size_t(c.reports)) << c.what;
        if (c.reports) {
            EXPECT_EQ(log.assertions[0], kUnrecognised);
        }
        for (size_t i = 0; i < c.colours.size(); ++i) {
            if (c.colours[i].Profile() == 3) {
                EXPECT_TRUE(out[i] == c.colours[i]) << c.what;  // copied unchanged
            }
        }
    }
    // Subtracting one leaves out the terminating zero that sizeof counts.
    EXPECT_EQ(sizeof kUnrecognised - 1, 80u);

    // The display is sRGB here: values come through, the result keeps its own profile code.
    Colour out(0.0f, 0.0f, 0.0f, 1.0f, 0);
    ASSERT_TRUE(engine.ConvertColours(&rgb, 1, &out, 2));
    EXPECT_NEAR(out.Red(), 0.2f, 0.002f);
    EXPECT_NEAR(out.Green(), 0.4f, 0.002f);
    EXPECT_NEAR(out.Blue(), 0.6f, 0.002f);
    EXPECT_EQ(out.Profile(), 0);
    // These Lab values are those of sRGB red from the first test, so the way back has to give
    // nearly full red and almost no green.
    ASSERT_TRUE(engine.ConvertColours(&lab, 1, &out, 2));
    EXPECT_GT(out.Red(), 0.95f);
    EXPECT_LT(out.Green(), 0.05f);
}

TEST(ColourEngine, CachedConversionsKeepOneTransformPerIntent)
{
    const CColourEngine engine;
    const Colour rgb(0.2f, 0.4f, 0.6f, 1.0f, 1);
    Colour out(0.0f, 0.0f, 0.0f, 1.0f, 0);
    // Intent 3 goes first on purpose: if one transform were shared by all intents, the call with 2
    // would get the one made for 3.
    EXPECT_TRUE(engine.ConvertColoursCached(&rgb, 1, &out, 3));
    EXPECT_TRUE(engine.ConvertColoursCached(&rgb, 1, &out, 2));
    EXPECT_NEAR(out.Blue(), 0.6f, 0.002f);
    // A later call with another intent renders with its own intent, not the first call's.
    EXPECT_EQ(CColourEngine::CachedTransform(3).RenderingIntent(), 2);
    EXPECT_EQ(CColourEngine::CachedTransform(2).RenderingIntent(), 1);
    EXPECT_EQ(&CColourEngine::CachedTransform(2), &CColourEngine::CachedTransform(2));
    // 0 and 9 resolve to the same cached object, so values outside the usual range don't each add
    // a transform.
    EXPECT_EQ(&CColourEngine::CachedTransform(0), &CColourEngine::CachedTransform(9));
    EXPECT_FALSE(engine.ConvertColoursCached(&rgb, 0, &out, 2));
}

TEST(ColourEngineThreads, SharedProfilesAndTransformsAreMadeOnce)
{
    const int kThreads = 8;
    // The vectors get their full size before any thread starts. Each thread writes only to its own
    // index, so they never reallocate and need no lock.
    std::vector<const CColourTransform*> seen(kThreads);
    std::vector<const CColourProfile*> monitors(kThreads);
    std::vector<Colour> results(kThreads, Colour(0.0f, 0.0f, 0.0f, 1.0f, 0));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while threads are running; everything
        // else is shared by reference.
        threads.emplace_back([&, t] {
            const CColourEngine engine;
            const Colour rgb(0.3f, 0.5f, 0.7f, 1.0f, 1);
            // No other test here asks the cache for intent 4, so the threads can really compete to
            // create that transform.
            engine.ConvertColoursCached(&rgb, 1, &results[t], 4);
            seen[t] = &CColourEngine::CachedTransform(4);
            monitors[t] = &CColourEngine::MonitorProfile();
            // Each thread also builds its own profiles and transform, so private conversions run
            // alongside the shared ones.
            Route route(NewSRGBProfile(), NewSRGBProfile());
            const auto canvas = Flat(4, 4, 3, uint8_t(t * 20));
            CCanvasU8 out;
            engine.ConvertCanvas(route.transform, *canvas, out);
        });
    }
    // Joining makes the threads' results visible here and keeps the vectors alive until the last
    // thread has stopped using them.
    for (std::thread& thread : threads)
        thread.join();
    // Equal addresses mean that all threads were given one transform and one monitor profile.
    // Comparing the colours as well shows that none of them used the transform half made.
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(seen[t], seen[0]);
        EXPECT_EQ(monitors[t], monitors[0]);
        EXPECT_TRUE(results[t] == results[0]);
    }
}
