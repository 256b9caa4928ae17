// Colour transforms: intents, validity and what an invalid transform answers.

#include "imaging/colour/CColourTransform.h"

#include "platform/LcmsColour.h"

#include <gtest/gtest.h>

using namespace OrvalisSDK;

TEST(ColourTransform, EngineIntentsSelectTheRenderingIntent)
{
    const std::unique_ptr<CColourProfile> srgb = NewSRGBProfile();
    const std::unique_ptr<CColourProfile> cmyk = NewEmbeddedCMYKProfile();
    struct Case {
        int intent;
        int rendering;  // 0 perceptual, 1 relative colorimetric, 2 saturation, 3 absolute colorimetric
    };
    // Intents 2, 3 and 4 map to one less, so 4 gives 3. The other values tried, a negative one
    // among them, fall back to 0 and still yield a valid transform.
    for (const Case& c :
         {Case{2, 1}, Case{3, 2}, Case{4, 3}, Case{0, 0}, Case{1, 0}, Case{7, 0}, Case{-1, 0}}) {
        const CColourTransform transform(srgb.get(), cmyk.get(), c.intent);
        ASSERT_TRUE(transform.IsValid());
        EXPECT_EQ(transform.RenderingIntent(), c.rendering) << c.intent;
    }
}

TEST(ColourTransform, QueriesAnswerFromTheProfileCopies)
{
    const std::unique_ptr<CColourProfile> srgb = NewSRGBProfile();
    const std::unique_ptr<CColourProfile> cmyk = NewEmbeddedCMYKProfile();
    CColourTransform transform(srgb.get(), cmyk.get(), 2);
    ASSERT_TRUE(transform.IsValid());
    EXPECT_EQ(transform.InputSpace(), 2);
    EXPECT_EQ(transform.InputChannels(), 3);
    EXPECT_EQ(transform.OutputSpace(), 3);
    EXPECT_EQ(transform.OutputChannels(), 4);
    ASSERT_NE(transform.SourceProfile(), nullptr);
    // A different pointer with equal content: the transform answers from its own copy, not from
    // the caller's object.
    EXPECT_NE(transform.SourceProfile(), srgb.get());
    EXPECT_TRUE(*transform.SourceProfile() == *srgb);

    // Release drops the profile copies along with the transform, so the queries fall back to 0 and
    // null instead of their earlier answers.
    transform.Release();
    EXPECT_FALSE(transform.IsValid());
    EXPECT_EQ(transform.OutputChannels(), 0);
    EXPECT_EQ(transform.SourceProfile(), nullptr);
}

TEST(ColourTransform, MissingOrUnusableProfilesLeaveItInvalid)
{
    const std::unique_ptr<CColourProfile> srgb = NewSRGBProfile();
    const CColourProfile empty;
    const std::vector<uint8_t> bytes = srgb->Bytes();
    CColourProfile damaged;
    std::vector<uint8_t> broken = bytes;
    // The 140 bytes are 132 for the header and tag count plus 8, which cuts the first twelve-byte
    // tag entry short.
    broken.resize(140);  // a header and a tag table pointing past the end
    damaged.Open(broken.data(), broken.size());

    // Each side is null once; then the source is empty, and then the destination is damaged.
    const CColourProfile* cases[][2] = {
        {nullptr, srgb.get()}, {srgb.get(), nullptr}, {&empty, srgb.get()}, {srgb.get(), &damaged}};
    for (const auto& c : cases) {
        const CColourTransform transform(c[0], c[1], 2);
        EXPECT_FALSE(transform.IsValid());
        // This holds even where the source itself is good: one unusable side makes the answers for
        // both sides 0.
        EXPECT_EQ(transform.InputSpace(), 0);
        EXPECT_EQ(transform.OutputSpace(), 0);
        EXPECT_EQ(transform.OutputChannels(), 0);
        EXPECT_EQ(transform.Handle(), nullptr);
    }
}
