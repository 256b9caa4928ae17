// The float canvas: storage and copying, and its operations checked against plain
// per-value references.

#include "imaging/canvas/CCanvasF32.h"

#include "CCanvasF32TestSupport.h"
#include "CanvasTestSupport.h"
#include "core/system/CRandom.h"
#include "imaging/canvas/CCanvasLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace OrvalisSDK;
using namespace CanvasF32Test;
using CanvasTest::LogRecorder;

namespace {

// Some values that differ everywhere, so a misplaced read shows.
Floats Varied(size_t count, uint32_t salt = 1)
{
    // The salt seeds the generator, so equal salts repeat a sequence and different salts give
    // unlike data for several operands. A step of 0 maps to -1.5 and one of 32767 to 2.5, so
    // negative values and values above 1 can turn up.
    Floats v(count);
    uint32_t state = salt;
    for (float& x : v)
        x = float(CRandom::Step(state)) / 32767.0f * 4.0f - 1.5f;
    return v;
}

// A failed size check leaves this helper only, not the calling test; it is there to keep the loop
// from reading past the shorter vector. A tolerance of 0 demands equal values but still accepts -0
// for 0.
void ExpectFloatsNear(const Floats& got, const Floats& want, float tolerance, const std::string& what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << what << " at " << i;
}

// Uniform noise values as the canvas draws them, from a generator state.
Floats ExpectedNoise(uint32_t state, size_t count, float lo, float hi)
{
    // The state is taken by value, so the caller's copy does not advance. Some tests compare these
    // values with exact equality, so the order of the float operations matters: a rearranged but
    // mathematically equal formula could differ in the last bit.
    Floats v(count);
    for (float& x : v)
        x = float(CRandom::Step(state)) / 32767.0f * (hi - lo) + lo;
    return v;
}

}  // namespace

// ---------------------------------------------------------------- storage and copying

TEST(CanvasF32Storage, LayoutOfNewCanvases)
{
    struct Case {
        uint32_t width, height, channels;
        size_t step;
        bool pixels;
    };
    // Rows are padded to multiples of 32 bytes: 100 floats take 400 bytes and get 416, 9 x 4
    // channels take 144 and get 160, while 8 x 3 channels fill 96 exactly. If either dimension is
    // zero, the step is 0 too, even at width 5.
    const Case cases[] = {
        {100, 2, 1, 416, true}, {8, 3, 3, 96, true}, {3, 2, 2, 32, true},
        {9, 1, 4, 160, true},   {0, 5, 1, 0, false}, {5, 0, 4, 0, false},
    };
    for (const Case& c : cases) {
        CCanvasF32 canvas(c.width, c.height, c.channels);
        EXPECT_EQ(canvas.Step(), c.step) << c.width << "x" << c.height << "x" << c.channels;
        EXPECT_EQ(canvas.HasPixels(), c.pixels);
        EXPECT_EQ(canvas.ElemSize(), 4u);
        EXPECT_EQ(canvas.DataSize(), c.step * c.height);
        // Counts the pixels without row padding, plus 40 bytes. The 100 x 2 case gives 800 + 40 =
        // 840, against a padded DataSize of 832, and an empty canvas still reports 40.
        EXPECT_EQ(canvas.AllocationSize(), size_t(c.width) * c.height * c.channels * 4 + 40);
        EXPECT_EQ(canvas.State(), c.pixels ? int(CDataProxy::kResident) : int(CDataProxy::kNoData));
    }
    // The recorder has to exist before the constructor runs, since the assertion is raised in
    // there.
    LogRecorder log;
    CCanvasF32 five(2, 2, 5);
    EXPECT_FALSE(five.HasPixels());
    // The refused channel count is not kept: the canvas ends up with 0 channels, not 5.
    EXPECT_EQ(five.Channels(), 0u);
    EXPECT_TRUE(log.Asserted("channels >= 1 && channels <= 4"));
}

TEST(CanvasF32Storage, CopiesTakeValuesButNotThePhysicalSize)
{
    auto source = FromFloats(3, 2, 2, Varied(12));
    source->SetPhysicalSize(30.0f, 20.0f);
    source->SetROI(1, 1, 1, 1);  // a clone is the whole image all the same
    std::unique_ptr<CCanvas> clone(source->Clone());
    EXPECT_TRUE(clone->ROIIsWholeImage());
    EXPECT_EQ(AllFloats(*clone), AllFloats(*source));
    // The clone reports 1.0 both ways and not the source's 30 x 20, so a caller that needs the
    // physical size must set it again.
    EXPECT_EQ(clone->PhysicalWidth(), 1.0f);
    EXPECT_EQ(clone->PhysicalHeight(), 1.0f);
    // Opens the region up again so that the Copy below has the whole source image to take.
    source->SetROI(0, 0, 3, 2);

    // Bytes b become 2b / 255 - 1, for every channel count.
    auto bytes = CanvasTest::FromBytes(2, 1, 2, {0, 128, 255, 51});
    CCanvasF32 fromBytes(*bytes);
    // Byte 128 gives 256 / 255 - 1 = 0.0039216, so no byte maps exactly to zero; 51 gives 102 /
    // 255 - 1 = -0.6.
    ExpectFloatsNear(AllFloats(fromBytes), {-1.0f, 0.0039216f, 1.0f, -0.6f}, 1e-6f, "bytes");

    // Copy reshapes a whole-image destination to the source.
    CCanvasF32 target(1, 1, 3);
    // The 1 x 1 x 3 target takes on 3 x 2 x 2 here, channel count included.
    target.Copy(*source);
    EXPECT_EQ(target.Width(), 3u);
    EXPECT_EQ(target.Channels(), 2u);
    EXPECT_EQ(AllFloats(target), AllFloats(*source));
}

TEST(CanvasF32Storage, CopyRefusesSourcesThatDoNotCoverTheRegion)
{
    LogRecorder log;
    auto target = FlatF32(4, 4, 1, 7.0f);
    target->SetROI(0, 0, 4, 3);  // not the whole image: no reshape
    // 2 x 2 pixels cannot fill the 4 x 3 region, and nothing is copied in part.
    auto small = FlatF32(2, 2, 1, 1.0f);
    target->Copy(*small);
    // Large enough for the region, which leaves the channel count as the reason for refusal.
    auto threeChannels = FlatF32(4, 4, 3, 1.0f);
    target->Copy(*threeChannels);
    EXPECT_EQ(AllFloats(*target), Floats(16, 7.0f));
    EXPECT_TRUE(log.Asserted("source covers ROI"));
    EXPECT_TRUE(log.Asserted("Channels() == source.Channels()"));
}

TEST(CanvasF32Storage, ZeroPadBytesClearsOnlyThePadding)
{
    auto canvas = FlatF32(100, 3, 1, 2.5f);
    // Asserted, not merely expected: the writes below go to bytes 400 to 415 of each row and would
    // run past the row if the step were smaller.
    ASSERT_EQ(canvas->Step(), 416u);
    // Dirties the 16 padding bytes so that zeros found later can only come from ZeroPadBytes, not
    // from a fresh allocation.
    for (uint32_t y = 0; y < 3; ++y)
        std::memset(reinterpret_cast<uint8_t*>(canvas->PixelF32(0, y, 0)) + 400, 0xAB, 16);
    canvas->ZeroPadBytes();
    for (uint32_t y = 0; y < 3; ++y) {
        const uint8_t* row = reinterpret_cast<const uint8_t*>(canvas->PixelF32(0, y, 0));
        EXPECT_TRUE(std::all_of(row + 400, row + 416, [](uint8_t b) { return b == 0; })) << y;
    }
    // The 100 floats of each row end right where the padding starts, so clearing too much would
    // show up here.
    EXPECT_EQ(AllFloats(*canvas), Floats(300, 2.5f));
}

TEST(CanvasF32Storage, PagedOutCanvasComesBackOnUse)
{
    auto canvas = FromFloats(5, 3, 3, Varied(45));
    const Floats before = AllFloats(*canvas);
    ASSERT_TRUE(canvas->Compress());
    EXPECT_EQ(canvas->State(), CDataProxy::kCompressed);
    // Varied data may hardly shrink, so the bound leaves 64 bytes of slack over the padded size:
    // rows of 60 bytes become 64, and three of them plus the slack make 256.
    EXPECT_LT(canvas->MemorySize(), canvas->DataSize() + 64);
    // Pixel (1, 1) starts at float (1 * 5 + 1) * 3 = 18. The state and memory checks have to come
    // before this call, because the read itself makes the canvas resident.
    EXPECT_EQ(canvas->GetPixel(1, 1).m_red, before[18]);  // the lock pages it back in
    EXPECT_EQ(canvas->State(), CDataProxy::kResident);
    EXPECT_EQ(AllFloats(*canvas), before);
}

// ---------------------------------------------------------------- operations on values

TEST(CanvasF32Ops, CanvasArithmeticOverANarrowedRegion)
{
    const uint32_t w = 5, h = 4, n = 3;
    const Floats a = Varied(w * h * n, 3);
    const Floats b = Varied(w * h * n, 4);
    const Floats c = Varied(w * h * n, 5);
    // Pairs a canvas call with its per-value formula. Both take the same three inputs, and entries
    // that need one operand ignore the third.
    struct Case {
        const char* name;
        std::function<void(CCanvasF32&, const CCanvasF32&, const CCanvasF32&)> run;
        std::function<float(float, float, float)> value;  // (this, b, c)
    };
    // Mean2 counts the target as one of three values to average. The LerpToCanvas factor is the
    // weight of the operand: 0.25 keeps three quarters of the target.
    const Case cases[] = {
        {"AddCanvas", [](CCanvasF32& d, const CCanvasF32& s, const CCanvasF32&) { d.AddCanvas(s); },
         [](float d, float s, float) { return d + s; }},
        {"SubCanvas", [](CCanvasF32& d, const CCanvasF32& s, const CCanvasF32&) { d.SubCanvas(s); },
         [](float d, float s, float) { return d - s; }},
        {"MultiplyCanvas", [](CCanvasF32& d, const CCanvasF32& s, const CCanvasF32&) { d.MultiplyCanvas(s); },
         [](float d, float s, float) { return d * s; }},
        {"Mean2", [](CCanvasF32& d, const CCanvasF32& s, const CCanvasF32& t) { d.Mean2(s, t); },
         [](float d, float s, float t) { return (s + d + t) / 3.0f; }},
        {"LerpToCanvas",
         [](CCanvasF32& d, const CCanvasF32& s, const CCanvasF32&) { d.LerpToCanvas(s, 0.25f); },
         [](float d, float s, float) { return 0.25f * s + 0.75f * d; }},
    };
    for (const Case& k : cases) {
        auto target = FromFloats(w, h, n, a);
        auto other = FromFloats(w, h, n, b);
        auto third = FromFloats(w, h, n, c);
        // Only the target is narrowed; the operands keep their whole-image regions, so the two
        // sides start at different pixels.
        target->SetROI(1, 1, 3, 2);
        k.run(*target, *other, *third);
        // Starting from the original values means that pixels outside the region are checked for
        // being left alone.
        Floats want = a;
        // Operands are read from their own region origins over this region's extent.
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 3; ++x)
                for (uint32_t ch = 0; ch < n; ++ch) {
                    // The first target value is at (1 * 5 + 1) * 3 = 18, pixel (1, 1), and is
                    // combined with operand value 0, pixel (0, 0). Operands are not read at the
                    // target's coordinates.
                    const size_t at = ((y + 1) * w + (x + 1)) * n + ch;
                    const size_t from = (y * w + x) * n + ch;
                    want[at] = k.value(a[at], b[from], c[from]);
                }
        ExpectFloatsNear(AllFloats(*target), want, 1e-6f, k.name);
    }
}

TEST(CanvasF32Ops, OperandsOfAnotherShapeAreRefused)
{
    LogRecorder log;
    auto target = FlatF32(4, 4, 3, 1.0f);
    auto oneChannel = FlatF32(4, 4, 1, 5.0f);
    auto smaller = FlatF32(2, 2, 3, 5.0f);
    // Same 4 x 4 x 3 shape as the target, so its byte elements are what rules it out.
    auto bytes = CanvasTest::Flat(4, 4, 3, 9);
    target->AddCanvas(*oneChannel);
    target->SubCanvas(*smaller);
    target->MultiplyCanvas(*bytes);
    target->LerpToCanvas(*smaller, 0.5f);
    // All 48 floats are still 1: a refused operand leaves no partly updated rows.
    EXPECT_EQ(AllFloats(*target), Floats(48, 1.0f));
    EXPECT_TRUE(log.Asserted("operand covers ROI"));
}

TEST(CanvasF32Ops, ColourArithmeticUsesPlainFloats)
{
    // Results accumulate from here on, so each expected list builds on the one before it. Values
    // below 0 and above 1 stay as they are: the second pixel's blue goes from 10 to 11 without
    // clamping.
    auto canvas = FromFloats(2, 1, 4, {0.5f, -2.0f, 3.0f, 1.0f, 0.0f, 0.25f, 10.0f, 2.0f});
    canvas->AddColour(CCanvasColour(1.0f, 1.0f, 1.0f, 1.0f));
    ExpectFloatsNear(AllFloats(*canvas), {1.5f, -1.0f, 4.0f, 2.0f, 1.0f, 1.25f, 11.0f, 3.0f}, 0, "add");
    canvas->SubColour(CCanvasColour(0.5f, 0.0f, 1.0f, 2.0f));
    ExpectFloatsNear(AllFloats(*canvas), {1.0f, -1.0f, 3.0f, 0.0f, 0.5f, 1.25f, 10.0f, 1.0f}, 0, "sub");
    // The first pixel's alpha is 0 by now and becomes -0, which compares equal to 0, so a
    // tolerance of 0 still holds.
    canvas->Scale(-1.0f);
    ExpectFloatsNear(AllFloats(*canvas), {-1.0f, 1.0f, -3.0f, -0.0f, -0.5f, -1.25f, -10.0f, -1.0f}, 0,
                     "negate");
    canvas->MultiplyColour(CCanvasColour(2.0f, 0.5f, 1.0f, 3.0f));
    ExpectFloatsNear(AllFloats(*canvas), {-2.0f, 0.5f, -3.0f, 0.0f, -1.0f, -0.625f, -10.0f, -3.0f}, 0,
                     "multiply");
    canvas->Scale(0.0f);
    EXPECT_EQ(AllFloats(*canvas), Floats(8, 0.0f));

    // No constant kernels for two channels: nothing changes.
    auto two = FlatF32(2, 2, 2, 3.0f);
    two->Scale(0.0f);
    two->AddColour(CCanvasColour(1.0f, 1.0f, 1.0f, 1.0f));
    two->SetWholeColour(CCanvasColour());
    EXPECT_EQ(AllFloats(*two), Floats(8, 3.0f));
}

TEST(CanvasF32Ops, FillsAndMaskedCopies)
{
    auto canvas = FlatF32(3, 2, 3, 0.0f);
    // Any nonzero byte selects its pixel, so 1 counts as fully as 255. The selected pixels are (1,
    // 0) and (0, 1).
    auto mask = CanvasTest::FromBytes(3, 2, 1, {0, 1, 0, 255, 0, 0});
    canvas->SetMaskedColour(CCanvasColour(2.0f, -1.0f, 0.5f, 1.0f), *mask);
    EXPECT_EQ(canvas->GetPixel(1, 0), CCanvasColour(2.0f, -1.0f, 0.5f, 1.0f));
    EXPECT_EQ(canvas->GetPixel(0, 1), CCanvasColour(2.0f, -1.0f, 0.5f, 1.0f));
    // An unselected pixel keeps its zeros. The alpha of 1 is what GetPixel supplies for a canvas
    // without an alpha channel.
    EXPECT_EQ(canvas->GetPixel(0, 0), CCanvasColour(0.0f, 0.0f, 0.0f, 1.0f));

    auto source = FromFloats(3, 2, 3, Varied(18));
    auto target = FlatF32(3, 2, 3, 9.0f);
    target->CopyWithMask(*source, *mask);
    const Floats s = AllFloats(*source);
    const Floats t = AllFloats(*target);
    // Pixels 1 and 3 are the two the mask selects; the rest must keep the 9 they were filled with.
    for (size_t p = 0; p < 6; ++p)
        for (size_t c = 0; c < 3; ++c)
            EXPECT_EQ(t[p * 3 + c], (p == 1 || p == 3) ? s[p * 3 + c] : 9.0f) << p;
}

TEST(CanvasF32Ops, WeightedBlendsTakeByteWeights)
{
    auto target = FromFloats(2, 1, 1, {1.0f, 1.0f});
    auto source = FromFloats(2, 1, 1, {-3.0f, 5.0f});
    // Weights count in 255ths: 51 is 0.2, so the first pixel becomes 0.2 * -3 + 0.8 * 1 = 0.2, and
    // 255 replaces the second with 5 outright.
    auto weights = CanvasTest::FromBytes(2, 1, 1, {51, 255});
    EXPECT_TRUE(target->LerpToCanvasWeighted(*source, *weights));
    ExpectFloatsNear(AllFloats(*target), {(51.0f * -3.0f + 204.0f) / 255.0f, 5.0f}, 1e-6f, "canvas");
    // Blends over the result of the previous call; the second pixel, at full weight, goes from 5
    // to the colour's red.
    EXPECT_TRUE(target->LerpToColourWeighted(CCanvasColour(2.0f, 0, 0, 1), *weights));
    EXPECT_NEAR(AllFloats(*target)[1], 2.0f, 1e-6f);

    // Float weights are refused through the return value as well as an assertion. The recorder
    // matches the text of the failed expression, which here is a literal 0.
    LogRecorder log;
    auto floatWeights = FlatF32(2, 1, 1, 0.5f);
    EXPECT_FALSE(target->LerpToCanvasWeighted(*source, *floatWeights));
    EXPECT_FALSE(target->LerpToColourWeighted(CCanvasColour(), *floatWeights));
    EXPECT_TRUE(log.Asserted("0"));
}

TEST(CanvasF32Ops, ChannelsMoveBetweenCanvases)
{
    const Floats values = Varied(12);
    auto canvas = FromFloats(2, 2, 3, values);
    // ExtractChannel hands back a new canvas that the caller owns, hence the unique_ptr.
    std::unique_ptr<CCanvas> blue(canvas->ExtractChannel(2));
    ASSERT_TRUE(blue);
    // Channels are interleaved, so channel 2 of pixel p sits at p * 3 + 2.
    EXPECT_EQ(AllFloats(*blue), (Floats{values[2], values[5], values[8], values[11]}));
    // Channel numbers start at 0, so 3 is one past the end and gives null instead of a canvas.
    EXPECT_EQ(canvas->ExtractChannel(3), nullptr);

    // Channel 2 of a 3-channel canvas into channel 0 of another: only that channel changes.
    auto other = FlatF32(2, 2, 3, 4.0f);
    other->CopyChannel(*canvas, 2, 0);
    const Floats o = AllFloats(*other);
    for (size_t p = 0; p < 4; ++p)
        EXPECT_EQ((Floats{o[p * 3], o[p * 3 + 1], o[p * 3 + 2]}), (Floats{values[p * 3 + 2], 4.0f, 4.0f}));

    auto two = FlatF32(2, 2, 2, 0.0f);
    // The plane extracted above has one float channel and the same 2 x 2 size, which lets it go
    // into a canvas with a different channel count.
    two->InsertChannel(*blue, 1);
    std::unique_ptr<CCanvas> back(two->ExtractChannel(1));
    EXPECT_EQ(AllFloats(*back), AllFloats(*blue));
    EXPECT_EQ(AllFloats(*two)[0], 0.0f);

    LogRecorder log;
    // The plane fits in size and channels but has 1-byte elements against 4-byte ones, and values
    // are not converted on insertion.
    auto bytePlane = CanvasTest::Flat(2, 2, 1, 3);
    two->InsertChannel(*bytePlane, 0);
    EXPECT_TRUE(log.Asserted("m_elemSize == oneChannel.ElemSize()"));
    EXPECT_EQ(AllFloats(*two)[0], 0.0f);
}

TEST(CanvasF32Ops, MergeSubBlockPlacesOnlyBlocksThatFit)
{
    struct Case {
        int32_t x, y;
        bool placed;
    };
    // A block 10 wide at x = 90 ends exactly at 100 and fits; at 95 it would reach 105, and at y =
    // 91 it would reach 101. Such blocks are refused whole, not clipped.
    const Case cases[] = {{90, 90, true}, {95, 0, false}, {-1, 0, false}, {0, 91, false}};
    for (const Case& c : cases) {
        auto canvas = FlatF32(100, 100, 1, 0.0f);
        auto block = FlatF32(10, 10, 1, 1.5f);
        EXPECT_EQ(canvas->MergeSubBlock(*block, c.x, c.y), c.placed) << c.x << "," << c.y;
        const Floats v = AllFloats(*canvas);
        // Either the full 10 x 10 = 100 values arrive or none do.
        EXPECT_EQ(std::count(v.begin(), v.end(), 1.5f), c.placed ? 100 : 0);
        if (c.placed) {
            EXPECT_EQ(canvas->GetPixel(99, 99).m_red, 1.5f);
            // Column 89 is just left of the placed block, so this catches a block that lands one
            // pixel early.
            EXPECT_EQ(canvas->GetPixel(89, 99).m_red, 0.0f);
        }
    }
}

TEST(CanvasF32Ops, ComparisonsWriteByteMasks)
{
    // Four channels compare all four: the pixels differ only in alpha.
    auto canvas = FromFloats(2, 1, 4, {0.1f, 0.2f, 0.3f, 1.0f, 0.1f, 0.2f, 0.3f, 0.5f});
    // Filled with 7, which is neither mask value, so a pixel the comparison failed to write would
    // stand out.
    auto result = CanvasTest::Flat(2, 1, 1, 7);
    canvas->CompareWithColour(*result, CCanvasColour(0.1f, 0.2f, 0.3f, 1.0f), CNV_CMPOP_EQ);
    EXPECT_EQ(CanvasTest::RoiBytes(*result), (CanvasTest::Bytes{255, 0}));
    // With four channels, not equal means that at least one channel differs, the exact inverse of
    // the mask above.
    canvas->CompareWithColour(*result, CCanvasColour(0.1f, 0.2f, 0.3f, 1.0f), CNV_CMPOP_NEQ);
    EXPECT_EQ(CanvasTest::RoiBytes(*result), (CanvasTest::Bytes{0, 255}));

    // With one channel, only the colour's red is compared: 10 matches and 20 does not, whatever
    // the other components hold.
    auto grey = FromFloats(2, 1, 1, {10.0f, 20.0f});
    grey->CompareWithColour(*result, CCanvasColour(10.0f, 0, 0, 1), CNV_CMPOP_NEQ);
    EXPECT_EQ(CanvasTest::RoiBytes(*result), (CanvasTest::Bytes{0, 255}));

    // A wider result is reduced to one channel first.
    auto other = FromFloats(2, 1, 1, {15.0f, 15.0f});
    auto wide = CanvasTest::Flat(2, 1, 3, 7);
    // 10 < 15 holds and 20 < 15 does not, giving 255 and 0. The same canvas, now one channel wide,
    // is reused for the next comparison.
    grey->CompareWithCanvas(*wide, *other, CNV_CMPOP_LT);
    ASSERT_EQ(wide->Channels(), 1u);
    EXPECT_EQ(CanvasTest::RoiBytes(*wide), (CanvasTest::Bytes{255, 0}));
    grey->CompareWithCanvas(*wide, *other, CNV_CMPOP_NEQ);
    EXPECT_EQ(CanvasTest::RoiBytes(*wide), (CanvasTest::Bytes{255, 255}));

    LogRecorder log;
    // A 1 x 1 result cannot hold a mask for two pixels, so it keeps its 7; unlike a surplus of
    // channels, a lack of size is not adjusted.
    auto small = CanvasTest::Flat(1, 1, 1, 7);
    grey->CompareWithCanvas(*small, *other, CNV_CMPOP_LT);
    EXPECT_EQ(CanvasTest::RoiBytes(*small), CanvasTest::Bytes{7});
    EXPECT_TRUE(log.Asserted("result covers ROI"));
}

TEST(CanvasF32Ops, ThresholdsRaiseOrLowerColourChannels)
{
    struct Case {
        int op;
        Floats want;
    };
    // Op 0 raises values under the threshold (0.2 becomes 0.5), and op 4 lowers those over it (0.9
    // and 0.7 become 0.5). Op 2 changes nothing, and neither does op 5. Alpha stays at 0.1 and 0.9
    // throughout, although the threshold colour has an alpha of 0.5.
    const Case cases[] = {
        {0, {0.5f, 0.5f, 0.5f, 0.1f, 0.9f, 0.5f, 0.7f, 0.9f}},
        {4, {0.2f, 0.5f, 0.5f, 0.1f, 0.5f, 0.5f, 0.5f, 0.9f}},
        {2, {0.2f, 0.5f, 0.5f, 0.1f, 0.9f, 0.5f, 0.7f, 0.9f}},
        {5, {0.2f, 0.5f, 0.5f, 0.1f, 0.9f, 0.5f, 0.7f, 0.9f}},
    };
    for (const Case& c : cases) {
        // A new recorder for each case keeps an assertion from one op from being counted against
        // the next.
        LogRecorder log;
        auto canvas = FromFloats(2, 1, 4, {0.2f, 0.5f, 0.5f, 0.1f, 0.9f, 0.5f, 0.7f, 0.9f});
        canvas->Threshold(CCanvasColour(0.5f, 0.5f, 0.5f, 0.5f), c.op);
        EXPECT_EQ(AllFloats(*canvas), c.want) << c.op;
        // Op 2 is a silent no-op, while op 5 is refused with an assertion; the unchanged pixels
        // alone would not tell them apart.
        EXPECT_EQ(log.Asserted("op != CNV_CMPOP_NEQ"), c.op == 5);
    }
}

TEST(CanvasF32Ops, ColourToGreyWeighsTheColourChannels)
{
    auto red = FlatF32(2, 2, 3, 0.0f);
    red->SetWholeColour(CCanvasColour(1.0f, 0.0f, 0.0f, 1.0f));
    // Null selects the default weights, of which red's is 0.299. The canvas itself is converted
    // and drops to one channel.
    red->ColourToGrey(nullptr);
    ASSERT_EQ(red->Channels(), 1u);
    ExpectFloatsNear(AllFloats(*red), Floats(4, 0.299f), 1e-7f, "default");

    auto rgba = FromFloats(1, 1, 4, {1.0f, 2.0f, 4.0f, 100.0f});
    // The weights need not sum to 1: 1 * 0.5 + 2 * 0.25 + 4 * 2 = 9. An alpha of 100 would show at
    // once if it were mixed in.
    const float coefs[3] = {0.5f, 0.25f, 2.0f};
    rgba->ColourToGrey(coefs);
    EXPECT_FLOAT_EQ(AllFloats(*rgba)[0], 0.5f + 0.5f + 8.0f);

    // A canvas that already has one channel keeps its values; scaling by a weight would have
    // turned 3 into something else.
    auto single = FlatF32(2, 1, 1, 3.0f);
    single->ColourToGrey(nullptr);
    EXPECT_EQ(AllFloats(*single), Floats(2, 3.0f));
}

TEST(CanvasF32Ops, ExtremesAndDifferences)
{
    auto canvas = FromFloats(3, 1, 1, {0.0f, 0.000005f, 0.25f});
    float result = 0.0f;
    // With the flag set, zero and values very near it are skipped: both 0 and 0.000005 are passed
    // over, leaving 0.25.
    canvas->Min(result, 1, true);
    EXPECT_EQ(result, 0.25f);
    canvas->Min(result, 1, false);
    EXPECT_EQ(result, 0.0f);
    // With 0 as the second argument no pixel value takes part, and Max reports -1e10 instead of
    // keeping the previous result.
    canvas->Max(result, 0);
    EXPECT_EQ(result, -1e10f);
    canvas->Max(result, 1);
    EXPECT_EQ(result, 0.25f);

    // Range looks at the colour channels only.
    auto rgba = FromFloats(2, 1, 4, {0.1f, 0.2f, 0.9f, 2.0f, -0.5f, 0.3f, 0.4f, 2.0f});
    float lo = 0.0f, hi = 0.0f;
    rgba->Range(lo, hi);
    EXPECT_EQ(lo, -0.5f);
    EXPECT_EQ(hi, 0.9f);
    CCanvasColour mn, mx;
    // Unlike Range, MinMax works channel by channel and includes alpha, so the minimum colour can
    // combine values from different pixels: red from the second, green from the first.
    rgba->MinMax(mn, mx);
    EXPECT_EQ(mn, CCanvasColour(-0.5f, 0.2f, 0.4f, 2.0f));
    EXPECT_EQ(mx, CCanvasColour(0.1f, 0.3f, 0.9f, 2.0f));

    auto two = FromFloats(2, 1, 2, {1.0f, -4.0f, 3.0f, 8.0f});
    // Components that a two-channel canvas lacks come back as blue 0 and alpha 1 in both colours.
    two->MinMax(mn, mx);
    EXPECT_EQ(mn, CCanvasColour(1.0f, -4.0f, 0.0f, 1.0f));
    EXPECT_EQ(mx, CCanvasColour(3.0f, 8.0f, 0.0f, 1.0f));

    auto a = FromFloats(2, 1, 2, {1.0f, 2.0f, 3.0f, 4.0f});
    auto b = FromFloats(2, 1, 2, {1.0f, 0.0f, 3.0f, 7.0f});
    // The squared differences are 4 and 9, and their sum is divided by the 2 pixels, not by the 4
    // values.
    EXPECT_FLOAT_EQ(a->RootMeanSquareError(*b), std::sqrt((4.0f + 9.0f) / 2.0f));
    auto c = FlatF32(2, 1, 1, 0.0f);
    // Canvases with different channel counts give -1, a value that no real error can take.
    EXPECT_EQ(a->RootMeanSquareError(*c), -1.0f);
}

TEST(CanvasF32Ops, OperationsAFloatCanvasLacksReportAndChangeNothing)
{
    LogRecorder log;
    auto canvas = FlatF32(2, 2, 1, 1.0f);
    auto other = FlatF32(2, 2, 1, 2.0f);
    canvas->Not();
    canvas->And(*other);
    canvas->Mean1(*other);
    canvas->LerpToColour(CCanvasColour(), 0.5f);
    canvas->RepChannel(3, 7);
    canvas->GetChannel(0);
    canvas->HistogramStretch();
    canvas->Dither(2);
    CCanvasColour a, b, c;
    EXPECT_EQ(canvas->StatisticalMode(a, b, c), 0u);
    EXPECT_EQ(AllFloats(*canvas), Floats(4, 1.0f));
    // Nine calls were made above, StatisticalMode included, so at least nine assertions are due;
    // more are tolerated.
    EXPECT_GE(std::count(log.assertions.begin(), log.assertions.end(), "0"), 9);
}

// ---------------------------------------------------------------- noise

TEST(CanvasF32Noise, LibrarySeedReadsTheRandomTableFromItsStart)
{
    auto first = FlatF32(4, 3, 3, 1.0f);
    auto second = FlatF32(4, 3, 3, 1.0f);
    uint32_t seed = 0;
    // Only the red components of the two colours bound the noise. Green and blue are 0 in both,
    // yet the expected values span 0 to 1 in all three channels.
    first->AddUniformNoise(CCanvasColour(0, 0, 0, 1), CCanvasColour(1, 0, 0, 1), &seed);
    second->AddUniformNoise(CCanvasColour(0, 0, 0, 1), CCanvasColour(1, 0, 0, 1), &seed);
    // A seed of 0 is left at 0, which is why the second canvas gets the same noise as the first.
    EXPECT_EQ(seed, 0u);
    EXPECT_EQ(AllFloats(*first), AllFloats(*second));
    // The table holds the generator's sequence after seeding with 0.
    Floats want = ExpectedNoise(0, 36, 0.0f, 1.0f);
    // Noise is added to what the canvas holds, here 1.0, and the comparison below is exact, so the
    // sum is formed in the same two steps.
    for (float& v : want)
        v += 1.0f;
    EXPECT_EQ(AllFloats(*first), want);
    for (float v : AllFloats(*first)) {
        EXPECT_GE(v, 1.0f);
        EXPECT_LE(v, 2.0f);
    }
}

TEST(CanvasF32Noise, OtherSeedsRestartTheGeneratorFromTheCallersSeed)
{
    auto canvas = FlatF32(3, 2, 1, 0.0f);
    // Leaves out column 0. The four draws go to the region's pixels row by row, and skipped pixels
    // use up none, so noise[2] belongs to the start of the second row.
    canvas->SetROI(1, 0, 2, 2);
    uint32_t seed = 12345;
    canvas->AddUniformNoise(CCanvasColour(-2, 0, 0, 1), CCanvasColour(2, 0, 0, 1), &seed);
    // The caller's seed is read but not written back, so a repeated call with the same variable
    // would draw the same noise again.
    EXPECT_EQ(seed, 12345u);
    const Floats noise = ExpectedNoise(12345, 4, -2.0f, 2.0f);
    EXPECT_EQ(AllFloats(*canvas), (Floats{0.0f, noise[0], noise[1], 0.0f, noise[2], noise[3]}));
}

TEST(CanvasF32Noise, GaussianNoiseAdvancesTheSeed)
{
    auto a = FlatF32(8, 8, 1, 0.0f);
    auto b = FlatF32(8, 8, 1, 0.0f);
    // Equal starting seeds in separate variables: the call writes its seed back, so a shared
    // variable would give the second canvas a different sequence.
    uint32_t seedA = 99, seedB = 99;
    a->AddGaussianNoise(CCanvasColour(1, 0, 0, 1), CCanvasColour(0.5f, 0, 0, 1), &seedA);
    b->AddGaussianNoise(CCanvasColour(1, 0, 0, 1), CCanvasColour(0.5f, 0, 0, 1), &seedB);
    EXPECT_EQ(AllFloats(*a), AllFloats(*b));
    EXPECT_NE(seedA, 99u);
    const Floats v = AllFloats(*a);
    float mean = 0.0f;
    for (float x : v)
        mean += x / float(v.size());
    // A loose bound, as 64 samples only come near the requested mean of 1; the fixed seed keeps
    // the outcome the same from run to run.
    EXPECT_NEAR(mean, 1.0f, 0.2f);
}

TEST(CanvasF32NoiseThreads, ConcurrentNoiseKeepsEachSequence)
{
    const Floats zeroNoise = ExpectedNoise(0, 64, 0.0f, 1.0f);
    const Floats seededNoise = ExpectedNoise(777, 64, 0.0f, 1.0f);
    // Every round uses its own canvas and seed, so the threads meet only inside the library.
    // Mismatches are counted, not asserted, and each thread writes to its own counter, which needs
    // no lock.
    auto run = [](uint32_t seed, const Floats& want, int* failures) {
        for (int i = 0; i < 40; ++i) {
            auto canvas = FlatF32(8, 8, 1, 0.0f);
            uint32_t s = seed;
            canvas->AddUniformNoise(CCanvasColour(0, 0, 0, 1), CCanvasColour(1, 0, 0, 1), &s);
            if (AllFloats(*canvas) != want)
                ++*failures;
        }
    };
    int failures[3] = {};
    // One thread uses seed 0 and two use 777, so table reads overlap with generator restarts, and
    // two restarts overlap with each other. std::thread copies its arguments, so std::cref is
    // needed to pass the expected noise by reference.
    std::thread t0(run, 0u, std::cref(zeroNoise), &failures[0]);
    std::thread t1(run, 777u, std::cref(seededNoise), &failures[1]);
    std::thread t2(run, 777u, std::cref(seededNoise), &failures[2]);
    // The joins must precede both the reading of the counters and the end of the vectors the
    // threads refer to.
    t0.join();
    t1.join();
    t2.join();
    EXPECT_EQ(failures[0] + failures[1] + failures[2], 0);
}

// ---------------------------------------------------------------- filters

namespace {

// Plain references over a 1-channel image with replicated edges.
struct Image {
    uint32_t w, h;
    Floats v;
    float at(int x, int y) const
    {
        // Coordinates are signed because filters ask for x - 1 at the left edge. Clamping makes
        // at(-1, 0) return pixel (0, 0), which is how the edge is replicated.
        x = std::clamp(x, 0, int(w) - 1);
        y = std::clamp(y, 0, int(h) - 1);
        return v[size_t(y) * w + size_t(x)];
    }
};

}  // namespace

TEST(CanvasF32Filters, NeighbourhoodFiltersMatchPlainReferences)
{
    const Image img{6, 5, Varied(30, 11)};
    const int32_t given[6] = {1, 2, 3, -1, 0, 4};  // 3 x 2, anchor (1, 1)
    // Each reference gets the output coordinates and reads the untouched source image, so no
    // filtered value feeds into another.
    struct Case {
        const char* name;
        std::function<void(CCanvasF32&)> run;
        std::function<float(int, int)> value;
    };
    const Case cases[] = {
        {"BoxFilter", [](CCanvasF32& c) { c.BoxFilter(3, 3); },
         [&](int x, int y) {
             float s = 0.0f;
             for (int j = -1; j <= 1; ++j)
                 for (int i = -1; i <= 1; ++i)
                     s += img.at(x + i, y + j);
             return s / 9.0f;
         }},
        {"GaussianFilter", [](CCanvasF32& c) { c.GaussianFilter(33); },
         [&](int x, int y) {
             // The argument 33 stands for a 3 x 3 kernel: the outer product of 1 2 1 with itself,
             // whose weights sum to 4 * 4 = 16.
             const float k[3] = {1.0f, 2.0f, 1.0f};
             float s = 0.0f;
             for (int j = -1; j <= 1; ++j)
                 for (int i = -1; i <= 1; ++i)
                     s += k[i + 1] * k[j + 1] * img.at(x + i, y + j);
             return s / 16.0f;
         }},
        {"FilterGivenKernel", [&](CCanvasF32& c) { c.FilterGivenKernel(3, 2, given, 4); },
         [&](int x, int y) {
             // The kernel is applied mirrored about its anchor: given[0], with i and j at 0,
             // weighs the pixel at (x + 1, y + 1), and given[5] weighs (x - 1, y). The weights sum
             // to 9 but are divided by 4, so overall brightness is not preserved.
             float s = 0.0f;
             for (int j = 0; j < 2; ++j)
                 for (int i = 0; i < 3; ++i)
                     s += float(given[j * 3 + i]) / 4.0f * img.at(x + 1 - i, y + 1 - j);
             return s;
         }},
        {"Dilate", [](CCanvasF32& c) { c.Dilate(3, 1); },
         [&](int x, int y) {
             // Sizes are width then height, so 3, 1 looks at the left and right neighbours only.
             return std::max({img.at(x - 1, y), img.at(x, y), img.at(x + 1, y)});
         }},
        {"Erode", [](CCanvasF32& c) { c.Erode(1, 3); },
         [&](int x, int y) {
             return std::min({img.at(x, y - 1), img.at(x, y), img.at(x, y + 1)});
         }},
    };
    for (const Case& k : cases) {
        auto canvas = FromFloats(img.w, img.h, 1, img.v);
        k.run(*canvas);
        Floats want(img.v.size());
        // Covers the border pixels too, so the edge rule is tested along with the kernels.
        for (uint32_t y = 0; y < img.h; ++y)
            for (uint32_t x = 0; x < img.w; ++x)
                want[y * img.w + x] = k.value(int(x), int(y));
        ExpectFloatsNear(AllFloats(*canvas), want, 1e-5f, k.name);
    }
}

TEST(CanvasF32Filters, ThreeChannelsAreFilteredChannelByChannel)
{
    const Floats values = Varied(4 * 3 * 3, 21);
    auto colour = FromFloats(4, 3, 3, values);
    colour->Dilate(3, 3);
    for (uint32_t c = 0; c < 3; ++c) {
        // Built afresh from the original values, as the colour canvas has already been dilated.
        // The one-channel result serves as the reference because the preceding test checks
        // one-channel dilation by itself.
        auto plane = FromFloats(4, 3, 3, values);
        std::unique_ptr<CCanvas> single(plane->ExtractChannel(c));
        single->Dilate(3, 3);
        std::unique_ptr<CCanvas> filtered(colour->ExtractChannel(c));
        EXPECT_EQ(AllFloats(*filtered), AllFloats(*single)) << c;
    }
}

TEST(CanvasF32Filters, ZeroDivisorIsRefused)
{
    LogRecorder log;
    auto canvas = FlatF32(4, 4, 1, 1.0f);
    const int32_t kernel[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The divisor is checked before any pixel is written, which the unchanged canvas confirms.
    canvas->FilterGivenKernel(3, 3, kernel, 0);
    EXPECT_EQ(AllFloats(*canvas), Floats(16, 1.0f));
    EXPECT_TRUE(log.Asserted("divisor != 0"));
}

// ---------------------------------------------------------------- geometry

TEST(CanvasF32Geometry, QuarterTurnsMapPixelsAndSwapThePhysicalSize)
{
    const Floats values = Ramp(8, 0.0f, 1.0f);  // 4 x 2: row 0 = 0..3, row 1 = 4..7
    auto canvas = FromFloats(4, 2, 1, values);
    canvas->SetPhysicalSize(40.0f, 20.0f);
    // A clockwise turn: new (x, y) comes from old (y, 1 - x), so new (0, 1) is old (1, 1), which
    // holds 5.
    canvas->Rotate90();
    ASSERT_EQ(canvas->Width(), 2u);
    ASSERT_EQ(canvas->Height(), 4u);
    EXPECT_EQ(canvas->PhysicalWidth(), 20.0f);
    EXPECT_EQ(canvas->PhysicalHeight(), 40.0f);
    EXPECT_EQ(AllFloats(*canvas), (Floats{4, 0, 5, 1, 6, 2, 7, 3}));  // (0, 0) is old (0, 1)
    // Undoes the quarter turn, bringing back both the values and the 4 x 2 shape that the half
    // turn below starts from.
    canvas->Rotate270();
    EXPECT_EQ(AllFloats(*canvas), values);
    canvas->Rotate180();
    EXPECT_EQ(AllFloats(*canvas), (Floats{7, 6, 5, 4, 3, 2, 1, 0}));

    auto two = FromFloats(2, 1, 2, {1, 2, 3, 4});
    // Pixels move as whole pairs: 1, 2 stays together on top and 3, 4 below it. A turn that moved
    // single floats would mix them.
    two->Rotate90();
    EXPECT_EQ(two->Width(), 1u);
    EXPECT_EQ(AllFloats(*two), (Floats{1, 2, 3, 4}));

    auto mirrored = FromFloats(3, 1, 1, {1, 2, 3});
    mirrored->MirrorX();
    EXPECT_EQ(AllFloats(*mirrored), (Floats{3, 2, 1}));
}

TEST(CanvasF32Geometry, ResizeInPlace)
{
    auto canvas = FromFloats(4, 4, 1, Varied(16));
    const Floats before = AllFloats(*canvas);
    // Same size and aspect means no resampling, so the values are compared exactly even though
    // cubic was asked for.
    canvas->Resize(4, 4, CNV_INTERP_CUBIC, CNV_ASPECT_NONE);
    EXPECT_EQ(AllFloats(*canvas), before);

    // Supersampling has no in-place path: it resamples as cubic does.
    auto cubic = FromFloats(4, 4, 1, before);
    auto super = FromFloats(4, 4, 1, before);
    cubic->Resize(2, 3, CNV_INTERP_CUBIC, CNV_ASPECT_NONE);
    super->Resize(2, 3, CNV_INTERP_SUPER, CNV_ASPECT_NONE);
    EXPECT_EQ(AllFloats(*super), AllFloats(*cubic));
    EXPECT_EQ(super->Width(), 2u);
    EXPECT_EQ(super->Height(), 3u);

    // A resampled canvas takes the new geometry, which has no interpolation override.
    auto flat = FlatF32(3, 3, 3, 0.75f);
    // Sets an override that the resize is expected to drop: afterwards the requested cubic is the
    // effective mode.
    flat->SetInterpolation(CNV_INTERP_NEAREST);
    flat->Resize(7, 5, CNV_INTERP_CUBIC, CNV_ASPECT_NONE);
    ExpectFloatsNear(AllFloats(*flat), Floats(7 * 5 * 3, 0.75f), 1e-6f, "flat");
    EXPECT_EQ(flat->EffectiveInterpolation(CNV_INTERP_CUBIC), CNV_INTERP_CUBIC);
    EXPECT_TRUE(flat->ROIIsWholeImage());
}

TEST(CanvasF32Geometry, ResizeIntoMakesANewCanvasAndKeepsAnOccupiedDestination)
{
    auto canvas = FromFloats(4, 4, 3, Varied(48));
    canvas->SetPhysicalSize(8.0f, 6.0f);
    // The destination pointer has to be null on entry; ResizeInto then stores a new canvas there,
    // which the caller must free.
    CCanvas* same = nullptr;
    canvas->ResizeInto(&same, 4, 4, CNV_INTERP_LINEAR, CNV_ASPECT_NONE);
    std::unique_ptr<CCanvas> owned(same);
    ASSERT_TRUE(owned);
    EXPECT_NE(owned.get(), canvas.get());
    ExpectFloatsNear(AllFloats(*owned), AllFloats(*canvas), 1e-6f, "factor 1");
    // The physical size carries over here, whereas a clone falls back to 1.0.
    EXPECT_EQ(owned->PhysicalWidth(), 8.0f);

    // Shrinking both ways with supersampling averages (a flat image stays flat).
    auto flat = FlatF32(9, 9, 1, 0.25f);
    CCanvas* small = nullptr;
    flat->ResizeInto(&small, 3, 3, CNV_INTERP_SUPER, CNV_ASPECT_NONE);
    std::unique_ptr<CCanvas> smallOwned(small);
    ASSERT_TRUE(smallOwned);
    ExpectFloatsNear(AllFloats(*smallOwned), Floats(9, 0.25f), 1e-6f, "super");

    LogRecorder log;
    // A second pointer to a canvas that is still owned elsewhere. Had the call replaced or resized
    // it, the pointer or the width of 4 would have changed.
    CCanvas* occupied = owned.get();
    canvas->ResizeInto(&occupied, 2, 2, CNV_INTERP_LINEAR, CNV_ASPECT_NONE);
    EXPECT_EQ(occupied, owned.get());
    EXPECT_EQ(owned->Width(), 4u);
    EXPECT_TRUE(log.Asserted("*dest == NULL"));

    // Two-channel canvases are not resampled by this route, so the destination stays null and
    // callers have to check for that.
    auto two = FlatF32(4, 4, 2, 1.0f);
    CCanvas* none = nullptr;
    two->ResizeInto(&none, 2, 2, CNV_INTERP_LINEAR, CNV_ASPECT_NONE);
    EXPECT_EQ(none, nullptr);
}

// ---------------------------------------------------------------- normal map

TEST(CanvasF32NormalMap, FlatAndRampedHeights)
{
    auto flat = FlatF32(5, 4, 1, 3.0f);
    // Level ground has the normal (0, 0, 1). Components are stored as n * 0.5 + 0.5, which gives
    // 0.5, 0.5, 1.0 whatever the height.
    std::unique_ptr<CCanvasF32> normals(flat->HeightToNormalMap(1));
    ASSERT_TRUE(normals);
    EXPECT_EQ(normals->Channels(), 3u);
    for (uint32_t p = 0; p < 20; ++p)
        EXPECT_EQ((Floats{AllFloats(*normals)[p * 3], AllFloats(*normals)[p * 3 + 1],
                          AllFloats(*normals)[p * 3 + 2]}),
                  (Floats{0.5f, 0.5f, 1.0f}));

    // Rising by 1 per pixel in x, 1 mm pixels: inside and (by the border rule) everywhere.
    Floats ramp(6 * 4);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 6; ++x)
            ramp[y * 6 + x] = float(x);
    auto sloped = FromFloats(6, 4, 1, ramp);
    // 6 x 4 mm over 6 x 4 pixels makes the pixel pitch 1 mm in both directions, which the expected
    // slope relies on.
    sloped->SetPhysicalSize(6.0f, 4.0f);
    // Passing 0 keeps just the x and y components, so the map has two channels where passing 1
    // gave three.
    std::unique_ptr<CCanvasF32> map(sloped->HeightToNormalMap(0));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->Channels(), 2u);
    // The rise enters as a slope of 0.001, and the normal leans against it, so x is about -0.001
    // and is stored as roughly 0.4995. There is no slope in y, which stays at 0.5.
    const float want = -0.001f / std::sqrt(0.001f * 0.001f + 1.0f) * 0.5f + 0.5f;
    const Floats got = AllFloats(*map);
    for (uint32_t p = 0; p < 24; ++p) {
        EXPECT_NEAR(got[p * 2], want, 1e-6f) << p;
        EXPECT_NEAR(got[p * 2 + 1], 0.5f, 1e-6f) << p;
    }
}

TEST(CanvasF32NormalMap, MapsBelowTwoByTwoAreRefused)
{
    LogRecorder log;
    for (uint32_t w : {1u, 2u, 5u})
        for (uint32_t h : {1u, 2u, 5u}) {
            auto heights = FlatF32(w, h, 1, 0.0f);
            std::unique_ptr<CCanvasF32> map(heights->HeightToNormalMap(1));
            // Both dimensions must reach 2, so 2 x 2 is the smallest size accepted and 5 x 1 is
            // still refused with null.
            EXPECT_EQ(map != nullptr, w >= 2 && h >= 2) << w << "x" << h;
        }
    EXPECT_TRUE(log.Asserted("Width() >= 2 && Height() >= 2"));
    // 3 x 3 satisfies the size rule, so it is the channel count that fails.
    auto colour = FlatF32(3, 3, 3, 0.0f);
    std::unique_ptr<CCanvasF32> map(colour->HeightToNormalMap(1));
    EXPECT_TRUE(log.Asserted("Channels() == 1"));
}
