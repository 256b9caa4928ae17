// The colour-management layer: built-in profiles, header facts, serialisation, the pixel
// layouts a transform converts, and refusals of unreadable input.

#include "platform/LcmsColour.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace OrvalisSDK {
namespace Platform {
namespace {

struct ProfileCloser {
    void operator()(IccProfile* p) const { IccCloseProfile(p); }
};
struct TransformDeleter {
    void operator()(IccTransform* t) const { IccDeleteTransform(t); }
};
using ProfilePtr = std::unique_ptr<IccProfile, ProfileCloser>;
using TransformPtr = std::unique_ptr<IccTransform, TransformDeleter>;

const IccPixelFormat kRgb8{IccSpace::Rgb, 3, 1, false};
const IccPixelFormat kRgba8{IccSpace::Rgb, 3, 1, true};
const IccPixelFormat kLab8{IccSpace::Lab, 3, 1, false};
const IccPixelFormat kRgbFloat{IccSpace::Rgb, 3, 4, false};
const IccPixelFormat kLabFloat{IccSpace::Lab, 3, 4, false};
const IccPixelFormat kCmyk8{IccSpace::Cmyk, 4, 1, false};

// A bare 128-byte header and an empty tag table, of the given data colour space.
std::vector<uint8_t> HeaderOnlyProfile(const char* space)
{
    std::vector<uint8_t> bytes(132, 0);
    bytes[3] = 132;
    bytes[8] = 0x02;
    bytes[9] = 0x10;
    std::memcpy(&bytes[12], "prtr", 4);
    std::memcpy(&bytes[16], space, 4);
    std::memcpy(&bytes[20], "Lab ", 4);
    std::memcpy(&bytes[36], "acsp", 4);
    return bytes;
}

TEST(LcmsColour, SRGBToLabMatchesTheReferenceValues)
{
    ProfilePtr srgb(IccCreateSRGBProfile());
    ProfilePtr lab(IccCreateLabProfile());
    ASSERT_TRUE(srgb && lab);
    TransformPtr transform(IccCreateTransform(srgb.get(), lab.get(), IccIntent::RelativeColorimetric));
    ASSERT_TRUE(transform);

    struct Case {
        float rgb[3];
        float lab[3];
    };
    const Case cases[] = {
        {{1, 0, 0}, {54.29f, 80.80f, 69.89f}},
        {{0, 1, 0}, {87.82f, -79.29f, 80.99f}},
        {{1, 1, 1}, {100, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        float out[3] = {};
        ASSERT_TRUE(IccTransformPixels(transform.get(), kRgbFloat, kLabFloat, c.rgb, 12, out, 12, 1, 1));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.lab[i], 0.3f)
                << "rgb " << c.rgb[0] << c.rgb[1] << c.rgb[2] << " component " << i;
    }
    // The 8-bit Lab layout: L scaled to 0..255, a and b offset by 128.
    const uint8_t red[3] = {255, 0, 0};
    uint8_t lab8[3] = {};
    ASSERT_TRUE(IccTransformPixels(transform.get(), kRgb8, kLab8, red, 3, lab8, 3, 1, 1));
    EXPECT_NEAR(lab8[0], 138, 1);
    EXPECT_NEAR(lab8[1], 209, 1);
    EXPECT_NEAR(lab8[2], 198, 1);
}

TEST(LcmsColour, RowsFollowTheirStridesAndAlphaRidesAlong)
{
    ProfilePtr srgb(IccCreateSRGBProfile());
    TransformPtr transform(IccCreateTransform(srgb.get(), srgb.get(), IccIntent::Perceptual));
    ASSERT_TRUE(transform);
    // Two rows of two RGBA pixels, 12 bytes apart; the padding must not be touched.
    const uint8_t src[24] = {10, 20, 30, 40,  200, 100, 50,  7,   99, 99, 99, 99,
                             0,  0,  0,  255, 255, 255, 255, 128, 99, 99, 99, 99};
    uint8_t dst[24];
    std::memset(dst, 0xEE, sizeof dst);
    ASSERT_TRUE(IccTransformPixels(transform.get(), kRgba8, kRgba8, src, 12, dst, 12, 2, 2));
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(dst[row * 12 + i], src[row * 12 + i], 1) << row << ":" << i;
        for (int i = 8; i < 12; ++i)
            EXPECT_EQ(dst[row * 12 + i], 0xEE);
    }
}

TEST(LcmsColour, RefusedFormatsWriteNothing)
{
    ProfilePtr srgb(IccCreateSRGBProfile());
    ProfilePtr lab(IccCreateLabProfile());
    TransformPtr transform(IccCreateTransform(srgb.get(), lab.get(), IccIntent::Perceptual));
    ASSERT_TRUE(transform);
    const uint8_t src[4] = {1, 2, 3, 4};
    uint8_t dst[4] = {9, 9, 9, 9};
    // CMYK pixels do not fit an sRGB source; a 2-channel RGB is no layout at all.
    EXPECT_FALSE(IccTransformSupports(transform.get(), kCmyk8, kLab8));
    EXPECT_FALSE(IccTransformPixels(transform.get(), kCmyk8, kLab8, src, 4, dst, 4, 1, 1));
    EXPECT_FALSE(IccTransformPixels(transform.get(), IccPixelFormat{IccSpace::Rgb, 2, 1, false}, kLab8, src,
                                    4, dst, 4, 1, 1));
    EXPECT_EQ(dst[0], 9);
    EXPECT_EQ(dst[3], 9);
    EXPECT_FALSE(IccTransformPixels(nullptr, kRgb8, kLab8, src, 4, dst, 4, 1, 1));
}

TEST(LcmsColour, ProfilesSurviveSerialisation)
{
    ProfilePtr srgb(IccCreateSRGBProfile());
    const std::vector<uint8_t> bytes = IccSaveProfile(srgb.get());
    ASSERT_GE(bytes.size(), 128u);
    ProfilePtr reopened(IccOpenProfile(bytes.data(), bytes.size()));
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(IccIsValidProfile(reopened.get()));
    // A built tag is serialised; the same tag read back from the bytes is the stored one.
    const std::vector<uint8_t> builtTag = IccReadRawTag(srgb.get(), "desc", 4096);
    ASSERT_GE(builtTag.size(), 12u);
    EXPECT_EQ(IccReadRawTag(reopened.get(), "desc", 4096), builtTag);
    EXPECT_TRUE(IccReadRawTag(srgb.get(), "desc", builtTag.size() - 1).empty());  // larger than allowed
    EXPECT_TRUE(IccReadRawTag(srgb.get(), "ncl2", 4096).empty());
    EXPECT_TRUE(IccReadRawTag(srgb.get(), "des", 4096).empty());
    EXPECT_TRUE(IccReadRawTag(nullptr, "desc", 4096).empty());

    // The size: the header's field when read from bytes, else what it serialises to.
    EXPECT_EQ(IccProfileSize(reopened.get()), bytes.size());
    EXPECT_EQ(IccProfileSize(srgb.get()), bytes.size());
    EXPECT_EQ(IccProfileSize(nullptr), 0u);

    IccHeaderInfo header;
    ASSERT_TRUE(IccReadHeader(reopened.get(), header));
    EXPECT_EQ(header.deviceClass, "mntr");
    EXPECT_EQ(header.colourSpace, "RGB ");
    EXPECT_EQ(header.connectionSpace, "XYZ ");
    EXPECT_EQ(IccColourSpaceSignature(reopened.get()), "RGB ");
    EXPECT_EQ(IccColourSpaceSignature(nullptr), "NONE");
}

TEST(LcmsColour, UnreadableOrIncompleteProfilesAreRefused)
{
    const std::vector<uint8_t> garbage(200, 0x41);
    EXPECT_EQ(IccOpenProfile(garbage.data(), garbage.size()), nullptr);
    EXPECT_EQ(IccOpenProfile(garbage.data(), 20), nullptr);
    EXPECT_EQ(IccOpenProfile(nullptr, 500), nullptr);

    // Readable, but without the tables a transform needs.
    const std::vector<uint8_t> bare = HeaderOnlyProfile("CMYK");
    ProfilePtr profile(IccOpenProfile(bare.data(), bare.size()));
    ASSERT_TRUE(profile);
    EXPECT_EQ(IccColourSpaceSignature(profile.get()), "CMYK");
    EXPECT_FALSE(IccIsValidProfile(profile.get()));
    ProfilePtr srgb(IccCreateSRGBProfile());
    EXPECT_EQ(IccCreateTransform(srgb.get(), profile.get(), IccIntent::Perceptual), nullptr);
    EXPECT_EQ(IccCreateTransform(srgb.get(), nullptr, IccIntent::Perceptual), nullptr);
}

}  // namespace
}  // namespace Platform
}  // namespace OrvalisSDK
