// The colour-managed canvas operations: profile conversion in place, matched export and
// import, planes and separations combined into colour images, and colour density. No X
// server publishes a display profile here, so tag 3 stands for sRGB as well.

#include "imaging/canvas/CCanvasU8.h"

#include "CanvasTestSupport.h"
#include "ColourTestSupport.h"
#include "core/colour/Colour.h"
#include "imaging/colour/CColourProfile.h"

#include <gtest/gtest.h>

using namespace OrvalisSDK;
using namespace CanvasTest;
using namespace ColourTest;

namespace {

// sRGB red in the 8-bit Lab layout (L 54.3, a 80.8, b 69.9).
const Bytes kLabRed = {138, 209, 198};

void ExpectNear(const Bytes& actual, const Bytes& expected, int tolerance, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " byte " << i;
}

}  // namespace

TEST(CanvasU8Colour, ConvertRGBColourProfileRefusalsAndNoOps)
{
    struct Case {
        const char* what;
        uint32_t channels;
        int tag;
        int target;
        bool result;
        int tagAfter;
    };
    const Case cases[] = {
        {"target tag 0", 3, 1, 0, false, 1},
        {"already at the target", 3, 1, 1, true, 1},
        {"untagged without a source profile", 3, 0, 1, false, 0},
        {"2 channels", 2, 1, 3, false, 1},
        {"sRGB to a display without a profile of its own", 4, 1, 3, true, 3},
    };
    for (const Case& c : cases) {
        auto canvas = Flat(2, 2, c.channels, 77);
        canvas->SetColourProfile(c.tag);
        const Bytes before = RoiBytes(*canvas);
        EXPECT_EQ(canvas->ConvertRGBColourProfile(c.target, 2, nullptr), c.result) << c.what;
        EXPECT_EQ(canvas->ColourProfile(), c.tagAfter) << c.what;
        EXPECT_EQ(RoiBytes(*canvas), before) << c.what;
    }
}

TEST(CanvasU8Colour, ConvertRGBColourProfileFromAGivenProfile)
{
    const auto lab = LabProfile();
    auto canvas = FromBytes(1, 1, 3, kLabRed, 0);
    ASSERT_TRUE(canvas->ConvertRGBColourProfile(1, 2, lab.get()));
    EXPECT_EQ(canvas->ColourProfile(), 1);
    ExpectNear(RoiBytes(*canvas), {255, 0, 0}, 12, "Lab red");  // 8-bit Lab is coarse

    // A CMYK source cannot read 3-byte pixels: nothing changes.
    const auto cmyk = NewEmbeddedCMYKProfile();
    auto rgb = FromBytes(2, 1, 3, {1, 2, 3, 4, 5, 6}, 1);
    LogRecorder log;
    EXPECT_FALSE(rgb->ConvertRGBColourProfile(3, 2, cmyk.get()));
    EXPECT_EQ(RoiBytes(*rgb), Bytes({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(rgb->ColourProfile(), 1);
    EXPECT_TRUE(log.Asserted("inSpc == CLR_RGB && outSpc == CLR_RGB"));
    // An unusable source profile gives false.
    const CColourProfile empty;
    EXPECT_FALSE(rgb->ConvertRGBColourProfile(3, 2, &empty));
}

TEST(CanvasU8Colour, ExportMatchedData)
{
    // Untagged: the bytes as they are.
    auto plain = FromBytes(2, 1, 3, {1, 2, 3, 4, 5, 6}, 0);
    Bytes out(8, 0xEE);
    const auto lab = LabProfile();
    plain->ExportMatchedData(out.data(), 8, lab.get());
    EXPECT_EQ(out, Bytes({1, 2, 3, 4, 5, 6, 0xEE, 0xEE}));

    // Tagged sRGB to the same profile: copied too.
    auto red = FromBytes(1, 1, 3, {255, 0, 0}, 1);
    Bytes same(3, 0);
    red->ExportMatchedData(same.data(), 3, NewSRGBProfile().get());
    EXPECT_EQ(same, Bytes({255, 0, 0}));

    // To Lab: matched.
    Bytes labOut(3, 0);
    red->ExportMatchedData(labOut.data(), 3, lab.get());
    ExpectNear(labOut, kLabRed, 1, "exported Lab");

    // A destination row too short for the pixels, or no profile: nothing is written.
    Bytes small(4, 0xEE);
    LogRecorder log;
    FromBytes(2, 1, 3, {255, 0, 0, 0, 255, 0}, 1)->ExportMatchedData(small.data(), 4, lab.get());
    EXPECT_EQ(small, Bytes(4, 0xEE));
    EXPECT_TRUE(log.Asserted("destStep >= row bytes"));
    red->ExportMatchedData(small.data(), 4, nullptr);
    EXPECT_EQ(small, Bytes(4, 0xEE));
}

TEST(CanvasU8Colour, ImportMatchedData)
{
    const Bytes grey = {9, 8, 7, 6, 5, 4};
    auto canvas = Flat(1, 1, 1, 0);
    canvas->ImportMatchedData(2, 1, 3, grey.data(), 6, nullptr, 0);
    EXPECT_EQ(RoiBytes(*canvas), grey);
    EXPECT_EQ(canvas->ColourProfile(), 0);

    const auto lab = LabProfile();
    canvas->ImportMatchedData(1, 1, 3, kLabRed.data(), 3, lab.get(), 1);
    EXPECT_EQ(canvas->ColourProfile(), 1);
    ExpectNear(RoiBytes(*canvas), {255, 0, 0}, 12, "imported Lab red");

    // Four CMYK bytes are ink, not colour and alpha: the result has three channels.
    const auto cmyk = NewEmbeddedCMYKProfile();
    const Bytes paper = {0, 0, 0, 0};
    canvas->ImportMatchedData(1, 1, 4, paper.data(), 4, cmyk.get(), 1);
    EXPECT_EQ(canvas->Channels(), 3u);
    EXPECT_EQ(RoiBytes(*canvas), Bytes({255, 255, 255}));

    // Refused: CMYK read from 3-byte pixels, a short row step, an unusable profile.
    canvas = FromBytes(1, 1, 3, {1, 2, 3}, 0);
    canvas->ImportMatchedData(2, 1, 3, grey.data(), 6, cmyk.get(), 1);
    canvas->ImportMatchedData(2, 1, 3, grey.data(), 5, lab.get(), 1);
    const CColourProfile empty;
    canvas->ImportMatchedData(2, 1, 3, grey.data(), 6, &empty, 1);
    EXPECT_EQ(RoiBytes(*canvas), Bytes({1, 2, 3}));
    EXPECT_EQ(canvas->ColourProfile(), 0);
}

TEST(CanvasU8Colour, CombineChannelsOfOneOrTwoPlanes)
{
    auto plane = FromBytes(2, 1, 1, {10, 20});
    auto alpha = FromBytes(2, 1, 1, {200, 100});
    CCanvas* planes[] = {plane.get(), nullptr};
    CCanvasU8 out(1, 1, 3, 1);
    ASSERT_TRUE(out.CombineChannels(planes, 1, alpha.get(), nullptr, 1));
    EXPECT_EQ(out.Channels(), 4u);
    EXPECT_EQ(out.ColourProfile(), 0);
    EXPECT_EQ(RoiBytes(out), Bytes({10, 10, 10, 200, 20, 20, 20, 100}));

    EXPECT_FALSE(out.CombineChannels(planes, 2, nullptr, nullptr, 0));  // null second plane
    CCanvas* five[] = {plane.get(), plane.get(), plane.get(), plane.get(), plane.get()};
    EXPECT_FALSE(out.CombineChannels(five, 5, nullptr, nullptr, 0));
    EXPECT_FALSE(out.CombineChannels(five, 0, nullptr, nullptr, 0));
}

TEST(CanvasU8Colour, CombineChannelsOfThreeOrFourPlanes)
{
    auto r = FromBytes(2, 1, 1, {1, 2});
    auto g = FromBytes(2, 1, 1, {3, 4});
    auto b = FromBytes(2, 1, 1, {5, 6});
    auto a = FromBytes(2, 1, 1, {7, 8});
    CCanvasU8 out;

    CCanvas* rgb[] = {r.get(), g.get(), b.get()};
    ASSERT_TRUE(out.CombineChannels(rgb, 3, a.get(), nullptr, 1));
    EXPECT_EQ(out.ColourProfile(), 1);
    EXPECT_EQ(RoiBytes(out), Bytes({1, 3, 5, 7, 2, 4, 6, 8}));

    // Planes read from their own regions and row steps.
    auto wide = FromBytes(4, 1, 1, {0, 0, 3, 4});
    wide->SetROI(2, 0, 2, 1);
    CCanvas* shifted[] = {r.get(), wide.get(), b.get()};
    ASSERT_TRUE(out.CombineChannels(shifted, 3, nullptr, nullptr, 0));
    EXPECT_EQ(RoiBytes(out), Bytes({1, 3, 5, 2, 4, 6}));

    // Four ink planes through the printing profile: no ink is paper white.
    auto none = FromBytes(2, 1, 1, {0, 0});
    const auto cmyk = NewEmbeddedCMYKProfile();
    CCanvas* inks[] = {none.get(), none.get(), none.get(), none.get()};
    ASSERT_TRUE(out.CombineChannels(inks, 4, nullptr, cmyk.get(), 1));
    EXPECT_EQ(out.Channels(), 3u);
    EXPECT_EQ(RoiBytes(out), Bytes(6, 255));

    // Four RGBA planes with an sRGB profile keep their alpha plane.
    CCanvas* rgba[] = {r.get(), g.get(), b.get(), a.get()};
    ASSERT_TRUE(out.CombineChannels(rgba, 4, nullptr, NewSRGBProfile().get(), 1));
    ExpectNear(RoiBytes(out), {1, 3, 5, 7, 2, 4, 6, 8}, 1, "sRGB planes");

    // A plane smaller than the first, or a float plane first, is refused.
    auto small = FromBytes(1, 1, 1, {9});
    CCanvas* mismatched[] = {r.get(), small.get(), b.get()};
    EXPECT_FALSE(out.CombineChannels(mismatched, 3, nullptr, nullptr, 0));
}

TEST(CanvasU8Colour, FromCMYKSeparations)
{
    // White separations are no ink: paper white. A separation tagged 9 is skipped.
    auto c = Flat(2, 2, 1, 255);
    auto m = Flat(2, 2, 1, 255);
    auto y = Flat(2, 2, 1, 255);
    auto k = Flat(2, 2, 1, 255);
    auto other = Flat(2, 2, 1, 0);
    CCanvas* separations[] = {c.get(), m.get(), y.get(), k.get(), other.get()};
    const int tags[] = {5, 6, 7, 8, 9};
    CCanvasU8 out;
    out.FromCMYKSeparations(separations, tags, 5);
    EXPECT_EQ(out.ColourProfile(), 1);
    EXPECT_EQ(out.Channels(), 3u);
    EXPECT_EQ(RoiBytes(out), Bytes(12, 255));
    // The caller's separations are left as they were.
    EXPECT_EQ(RoiBytes(*c), Bytes(4, 255));
    EXPECT_EQ(RoiBytes(*other), Bytes(4, 0));

    // A full black separation given in colour is made grey first.
    auto black = Flat(2, 2, 3, 0);
    CCanvas* onlyBlack[] = {black.get()};
    const int blackTag[] = {8};
    out.FromCMYKSeparations(onlyBlack, blackTag, 1);
    EXPECT_LT(RoiBytes(out)[0], 80);
    EXPECT_EQ(black->Channels(), 3u);

    // Any size mismatch is refused before anything changes.
    auto shorter = Flat(2, 1, 1, 255);
    CCanvas* mismatched[] = {c.get(), shorter.get()};
    auto target = FromBytes(1, 1, 3, {1, 2, 3}, 0);
    LogRecorder log;
    target->FromCMYKSeparations(mismatched, tags, 2);
    EXPECT_EQ(RoiBytes(*target), Bytes({1, 2, 3}));
    EXPECT_EQ(target->ColourProfile(), 0);
    EXPECT_TRUE(log.Asserted("width == (sepArray[i])->Width() && height == (sepArray[i])->Height()"));
}

TEST(CanvasU8Colour, ExtractColourDensity)
{
    struct Case {
        const char* what;
        Colour colour;
        Bytes pixel;  // one RGB pixel
        uint8_t expected;
    };
    const Case cases[] = {
        {"blue density 0.75, a blue of 64", Colour(1.0f, 0.5f, 0.25f, 1.0f, 0), {0, 0, 64}, 1},
        {"blue density 0.75, a blue of 255", Colour(1.0f, 0.5f, 0.25f, 1.0f, 0), {0, 0, 255}, 255},
        {"a tie of red and green takes red", Colour(0.5f, 0.5f, 1.0f, 1.0f, 0), {128, 0, 0}, 1},
        {"white has no density: the channel stays", Colour(1.0f, 1.0f, 1.0f, 1.0f, 0), {100, 0, 0}, 100},
    };
    for (const Case& c : cases) {
        auto canvas = FromBytes(1, 1, 3, c.pixel);
        canvas->ExtractColourDensity(c.colour);
        EXPECT_EQ(canvas->Channels(), 1u) << c.what;
        EXPECT_EQ(RoiBytes(*canvas), Bytes({c.expected})) << c.what;
    }
}
