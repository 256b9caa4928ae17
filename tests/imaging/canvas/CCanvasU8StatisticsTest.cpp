// Statistics and dithering of the 8-bit canvas.

#include "imaging/canvas/CCanvasU8.h"

#include "CanvasTestSupport.h"
#include "core/system/CRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace OrvalisSDK;

using namespace CanvasTest;

namespace {

// The arguments are byte values, since the canvas reports colours as fractions of 255: an expected
// byte of 51 stands for 0.2.
void ExpectColour(const CCanvasColour& colour, int r, int g, int b, int a)
{
    EXPECT_FLOAT_EQ(colour.m_red, r / 255.0f);
    EXPECT_FLOAT_EQ(colour.m_green, g / 255.0f);
    EXPECT_FLOAT_EQ(colour.m_blue, b / 255.0f);
    EXPECT_FLOAT_EQ(colour.m_alpha, a / 255.0f);
}

}  // namespace

TEST(CCanvasU8Statistics, IsBlankNeedsEveryValueWhiteAlphaIncluded)
{
    auto canvas = FromBytes(2, 2, 4, Bytes(16, 255));
    EXPECT_TRUE(canvas->IsBlank());
    // Lowers the alpha of the bottom right pixel. The one-row region set below leaves that pixel
    // out, so the canvas counts as blank again.
    canvas->PixelU8(1, 1, 3)[0] = 254;
    EXPECT_FALSE(canvas->IsBlank());
    canvas->SetROI(0, 0, 2, 1);
    EXPECT_TRUE(canvas->IsBlank());
}

TEST(CCanvasU8Statistics, HistogramStretch)
{
    struct Case {
        const char* name;
        uint32_t channels;
        Bytes before;
        Bytes after;
    };
    // A value becomes (v - min) x 255 / (max - min) with the fraction dropped: from 50 to 100, 75
    // gives 127.5 and so 127. A constant image has no range and turns to 0, except that pure white
    // is kept. In the four-channel case the range is 20 to 120, so 30 gives 25.5 and so 25.
    const Case cases[] = {
        {"spread", 1, {50, 75, 100, 50}, {0, 127, 255, 0}},
        {"constant becomes black", 1, {7, 7, 7, 7}, {0, 0, 0, 0}},
        {"white stays", 1, {255, 255, 255, 255}, {255, 255, 255, 255}},
        {"full range untouched", 1, {0, 3, 255, 9}, {0, 3, 255, 9}},
        // One range over all channels, the fourth included.
        {"channels share the range", 4, {20, 40, 60, 120, 30, 30, 30, 30}, {0, 51, 102, 255, 25, 25, 25, 25}},
        {"constant colour becomes opaque black", 3, {9, 9, 9, 9, 9, 9}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const uint32_t pixels = uint32_t(tc.before.size()) / tc.channels;
        auto canvas = FromBytes(pixels, 1, tc.channels, tc.before);
        canvas->HistogramStretch();
        EXPECT_EQ(RoiBytes(*canvas), tc.after);
    }
}

TEST(CCanvasU8Statistics, StatisticalModeRanksPackedPixels)
{
    CCanvasColour first, second, third;
    auto grey = FromBytes(4, 1, 1, {10, 20, 10, 10});
    EXPECT_EQ(grey->StatisticalMode(first, second, third), 2u);
    // Grey is spread over red, green and blue with alpha 255. A rank left without a colour becomes
    // four zeros, as the third does here with two distinct greys.
    ExpectColour(first, 10, 10, 10, 255);
    ExpectColour(second, 20, 20, 20, 255);
    ExpectColour(third, 0, 0, 0, 0);

    // Equal counts keep the smaller packed value (channel 0 in the low byte) first.
    auto colour = FromBytes(2, 1, 4, {9, 0, 0, 1, 8, 0, 0, 2});
    // Packed, the pixels are 0x01000009 and 0x02000008: the last channel sits in the high byte, so
    // alpha 1 comes before alpha 2 although 9 is above 8.
    EXPECT_EQ(colour->StatisticalMode(first, second, third), 2u);
    ExpectColour(first, 9, 0, 0, 1);
    ExpectColour(second, 8, 0, 0, 2);

    // 2 channels: the blue byte repeats green.
    auto pair = FromBytes(1, 1, 2, {3, 4});
    EXPECT_EQ(pair->StatisticalMode(first, second, third), 1u);
    ExpectColour(first, 3, 4, 4, 255);

    grey->SetROI(0, 0, 0, 0);
    EXPECT_EQ(grey->StatisticalMode(first, second, third), 0u);
    // An empty region clears the colour that the previous call left in first.
    ExpectColour(first, 0, 0, 0, 0);
}

TEST(CCanvasU8Statistics, ExtremesPerChannelAndUnderAMask)
{
    CCanvasColour low, high;
    auto rgb = FromBytes(2, 1, 3, {10, 200, 30, 40, 50, 60});
    rgb->MinMax(low, high);
    // Channels are searched separately, so the result need not be a pixel of the image: red 10 and
    // green 50 come from different pixels.
    ExpectColour(low, 10, 50, 30, 255);
    ExpectColour(high, 40, 200, 60, 255);

    auto pair = FromBytes(2, 1, 2, {5, 6, 7, 1});
    pair->MinMax(low, high);
    ExpectColour(low, 5, 1, 0, 255);
    ExpectColour(high, 7, 6, 0, 255);

    float result = -1.0f;
    auto zeros = FromBytes(3, 1, 1, {0, 0, 9});
    zeros->Min(result, 1, true);
    EXPECT_FLOAT_EQ(result, 9 / 255.0f);
    zeros->Min(result, 1, false);
    EXPECT_FLOAT_EQ(result, 0.0f);
    // An empty mask leaves no value to compare, and the results are 1 for the minimum and 0 for
    // the maximum.
    zeros->Min(result, 0, false);
    EXPECT_FLOAT_EQ(result, 1.0f);
    zeros->Max(result, 0);
    EXPECT_FLOAT_EQ(result, 0.0f);

    // Only masked channels count: channel 1 of rgb.
    rgb->Min(result, 2, false);
    EXPECT_FLOAT_EQ(result, 50 / 255.0f);
    // The mask has one bit per channel: 5 is channels 0 and 2, so the 200 in channel 1 is passed
    // over and 60 is the largest.
    rgb->Max(result, 5);
    EXPECT_FLOAT_EQ(result, 60 / 255.0f);
}

TEST(CCanvasU8Statistics, MinMaxBytesFindsTheLastDarkestAndBrightestPixel)
{
    // 3 x 2 RGB; the darkest value (0, 0, 0) occurs at (0, 0) and (2, 1).
    auto canvas =
        FromBytes(3, 2, 3, {0, 0, 0, 90, 90, 90, 250, 250, 250, 30, 30, 30, 250, 250, 250, 0, 0, 0});
    CCanvasColour low, high;
    int minX = -1, minY = -1, maxX = -1, maxY = -1;
    canvas->MinMaxBytes(low, high, minX, minY, maxX, maxY);
    EXPECT_EQ(minX, 2);
    EXPECT_EQ(minY, 1);
    // 250 occurs at (2, 0) and at (1, 1). The later one in row order is kept, the rule that also
    // gives (2, 1) for the darkest.
    EXPECT_EQ(maxX, 1);
    EXPECT_EQ(maxY, 1);
    ExpectColour(low, 0, 0, 0, 255);
    ExpectColour(high, 250, 250, 250, 255);

    // Positions are relative to the ROI.
    canvas->SetROI(1, 0, 2, 1);
    canvas->MinMaxBytes(low, high, minX, minY, maxX, maxY);
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(maxX, 1);
    ExpectColour(low, 90, 90, 90, 255);

    LogRecorder recorder;
    auto pair = FromBytes(2, 1, 2, {9, 9, 1, 1});
    CCanvasColour untouched(0.5f, 0.5f, 0.5f, 0.5f);
    low = untouched;
    // With two channels the positions are still found, here x = 1 for the pixel of ones, but the
    // low colour is not written and an assertion is logged.
    pair->MinMaxBytes(low, high, minX, minY, maxX, maxY);
    EXPECT_TRUE(recorder.Asserted("0"));
    EXPECT_EQ(minX, 1);
    EXPECT_EQ(low, untouched);
}

TEST(CCanvasU8Statistics, RootMeanSquareError)
{
    auto zero = FromBytes(2, 1, 1, {0, 0});
    auto other = FromBytes(2, 1, 1, {3, 4});
    EXPECT_FLOAT_EQ(zero->RootMeanSquareError(*other), std::sqrt(25.0f / 2.0f));
    EXPECT_FLOAT_EQ(other->RootMeanSquareError(*other), 0.0f);

    auto rgb = FromBytes(2, 1, 3, Bytes(6, 0));
    EXPECT_FLOAT_EQ(zero->RootMeanSquareError(*rgb), -1.0f);
    auto wider = FromBytes(3, 1, 1, Bytes(3, 0));
    // A canvas of another size is refused even though it could cover the 2 x 1 region. The refusal
    // is -1, which no real error can equal, as a root is not negative.
    EXPECT_FLOAT_EQ(zero->RootMeanSquareError(*wider), -1.0f);

    // The other canvas is read from its own ROI origin; one that cannot cover this ROI there
    // is not compared.
    auto four = FromBytes(4, 1, 1, {0, 0, 3, 4});
    auto shifted = FromBytes(4, 1, 1, {3, 4, 0, 0});
    four->SetROI(2, 0, 2, 1);
    EXPECT_FLOAT_EQ(four->RootMeanSquareError(*shifted), 0.0f);
    // Two pixels from x = 3 would end at x = 5 on a canvas 4 wide.
    shifted->SetROI(3, 0, 1, 1);
    EXPECT_FLOAT_EQ(four->RootMeanSquareError(*shifted), -1.0f);
}

TEST(CCanvasU8Statistics, HistogramEvenCountsPerChannel)
{
    auto canvas = FromBytes(4, 1, 3, {0, 10, 255, 63, 10, 255, 64, 10, 0, 200, 10, 0});
    int32_t hist[3][4] = {};
    int32_t levels[3][5] = {};
    int32_t* histRows[3] = {hist[0], hist[1], hist[2]};
    int32_t* levelRows[3] = {levels[0], levels[1], levels[2]};
    // These count bin edges, one more than the bins: 5 edges from 0 to 256 make 4 bins of 64.
    // Channel 0 holds 0, 63, 64 and 200, hence 2 1 0 1; 64 belongs to the bin it starts.
    int32_t nLevels[3] = {5, 2, 3};
    int32_t lower[3] = {0, 0, 0};
    int32_t upper[3] = {256, 256, 256};
    canvas->HistogramEven(histRows, levelRows, nLevels, lower, upper);
    EXPECT_EQ(std::vector<int32_t>(levels[0], levels[0] + 5), (std::vector<int32_t>{0, 64, 128, 192, 256}));
    EXPECT_EQ(std::vector<int32_t>(hist[0], hist[0] + 4), (std::vector<int32_t>{2, 1, 0, 1}));
    EXPECT_EQ(hist[1][0], 4);
    EXPECT_EQ(std::vector<int32_t>(hist[2], hist[2] + 2), (std::vector<int32_t>{2, 2}));
}

TEST(CCanvasU8Statistics, HistogramEvenClampsLevelsToTheBins)
{
    auto canvas = FromBytes(4, 1, 1, {0, 100, 200, 255});
    // The -1 shows that the counts are set afresh: adding to the old content would give 1 instead
    // of 2.
    int32_t hist[2] = {-1, -1};
    int32_t levels[3] = {};
    int32_t* histRows[1] = {hist};
    int32_t* levelRows[1] = {levels};
    int32_t nLevels[1] = {3};
    int32_t lower[1] = {-300};
    int32_t upper[1] = {5000};
    canvas->HistogramEven(histRows, levelRows, nLevels, lower, upper);
    EXPECT_EQ(std::vector<int32_t>(levels, levels + 3), (std::vector<int32_t>{0, 128, 256}));
    EXPECT_EQ(std::vector<int32_t>(hist, hist + 2), (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(lower[0], -300);  // the caller's arrays are left as they were
}

// ---- dithering ----

TEST(CCanvasU8Statistics, DitherQuantisesToTheNearerLevel)
{
    // A single pixel carries no error in, so it shows the quantisation table.
    struct Case {
        int levels;
        uint8_t value;
        uint8_t expected;
    };
    // Levels are spread over 0 to 255 and truncated: 3 levels give 0, 127 and 255. A value halfway
    // goes up: 191 is 64 from both 127 and 255 and becomes 255. With 8 levels, 236 is 18 from both
    // 218 and 254 and becomes 254.
    const Case cases[] = {
        {2, 127, 0},
        {2, 128, 255},
        {2, 0, 0},
        {2, 255, 255},
        {3, 63, 0},
        {3, 64, 127},
        {3, 190, 127},
        {3, 191, 255},
        // Float truncation leaves the last interval of 8 levels at 254: 254 is its own level.
        {8, 235, 218},
        {8, 236, 254},
        {8, 254, 254},
        // From 256 levels on every value is a level.
        {256, 77, 77},
        {100000, 77, 77},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(testing::Message() << "levels " << tc.levels << " value " << int(tc.value));
        auto canvas = FromBytes(1, 1, 1, {tc.value});
        canvas->Dither(tc.levels);
        EXPECT_EQ(*canvas->PixelU8(0, 0, 0), tc.expected);
    }
}

TEST(CCanvasU8Statistics, DitherIsTwoValuedAndTheSameOnEveryRun)
{
    auto dither = [] {
        // Whatever else drew from the generator before, the dither starts from seed 0.
        CRandom::Seed(1234);
        CRandom::Next();
        auto canvas = FromBytes(32, 24, 1, Bytes(32 * 24, 128));
        canvas->Dither(2);
        return RoiBytes(*canvas);
    };
    const Bytes first = dither();
    size_t whites = 0;
    for (uint8_t v : first) {
        ASSERT_TRUE(v == 0 || v == 255) << int(v);
        whites += v == 255;
    }
    // 128 is about half of 255, so near half of the 768 pixels should be white; the limits work
    // out at 307 and 460.
    EXPECT_GT(whites, first.size() * 4 / 10);
    EXPECT_LT(whites, first.size() * 6 / 10);
    EXPECT_EQ(dither(), first);
}

TEST(CCanvasU8Statistics, DitherRefusesOtherChannelCountsAndTooFewLevels)
{
    struct Case {
        const char* name;
        uint32_t channels;
        int levels;
        const char* report;
    };
    const Case cases[] = {
        {"3 channels", 3, 2, "Channels() == 1"},
        {"1 level", 1, 1, "levels >= 2"},
        {"0 levels", 1, 0, "levels >= 2"},
        {"negative levels", 1, -5, "levels >= 2"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        LogRecorder recorder;
        const Bytes image(size_t(4) * 4 * tc.channels, 100);
        auto canvas = FromBytes(4, 4, tc.channels, image);
        canvas->Dither(tc.levels);
        EXPECT_TRUE(recorder.Asserted(tc.report));
        EXPECT_EQ(RoiBytes(*canvas), image);
    }
}

TEST(CCanvasU8Statistics, DitherCoversTheWholeImageWhateverTheRoi)
{
    auto canvas = FromBytes(8, 8, 1, Bytes(64, 200));
    canvas->SetROI(4, 4, 4, 4);
    canvas->Dither(2);
    // RoiBytes reads the current region, so it is widened again before the check; a pixel the
    // dither missed would still be 200.
    canvas->SetROI(0, 0, 8, 8);
    for (uint8_t v : RoiBytes(*canvas))
        ASSERT_TRUE(v == 0 || v == 255) << int(v);
}

TEST(CCanvasU8StatisticsThreads, ConcurrentDithersDrawTheirOwnSequence)
{
    // Each dither restarts the shared generator; concurrent ones must not interleave draws.
    auto dither = [] {
        auto canvas = Flat(4096, 2, 1, 100);
        canvas->Dither(3);
        return RoiBytes(*canvas);
    };
    const Bytes reference = dither();
    std::vector<std::thread> threads;
    // One element per thread, so no lock is needed to count. The threads write to it by reference,
    // hence its size is fixed before the first one starts.
    std::vector<int> mismatches(4, 0);
    for (size_t t = 0; t < mismatches.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                mismatches[t] += dither() != reference;
        });
    // The counts may be read only after the joins, which also keep dither and reference alive
    // while the threads use them.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}
