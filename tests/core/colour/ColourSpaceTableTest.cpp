#include "core/colour/ColourSpaceTable.h"

#include <gtest/gtest.h>

using namespace OrvalisSDK;
using Platform::IccPixelFormat;
using Platform::IccSpace;

// What a transform reads a device record as, per space and channel count: words for the
// measured spaces, bytes for the many-ink ones, nothing where there is no colour type.
TEST(ColourSpaceTable, DeviceRecordFormats)
{
    struct Case {
        int space;
        unsigned channels;
        bool known;
        IccPixelFormat format;
    };
    const Case cases[] = {
        {CLR_GRAY, 1, true, {IccSpace::Grey, 1, 2, false}},
        {CLR_RGB, 3, true, {IccSpace::Rgb, 3, 2, false}},
        {CLR_XYZ, 3, true, {IccSpace::Xyz, 3, 2, false}},
        {CLR_YXY, 3, true, {IccSpace::Yxy, 3, 2, false}},
        {CLR_LAB, 3, true, {IccSpace::Lab, 3, 2, false}},
        {CLR_CMYK, 4, true, {IccSpace::Cmyk, 4, 2, false}},
        {CLR_NCOLOUR, 3, true, {IccSpace::MultiChannel, 3, 1, false}},
        {CLR_NCOLOUR, 5, true, {IccSpace::MultiChannel, 5, 1, false}},
        {CLR_NCOLOUR, 8, true, {IccSpace::MultiChannel, 8, 1, false}},
        {CLR_NCOLOUR, 4, false, {}},
        {CLR_SIXCOLOUR, 6, false, {}},
        {77, 3, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "space " << c.space << ", channels " << c.channels);
        IccPixelFormat format;
        ASSERT_EQ(DeviceRecordFormat(c.space, c.channels, format), c.known);
        if (c.known) {
            EXPECT_EQ(format, c.format);
        }
    }
}

// Only grey, RGB, CMYK and Lab canvases convert, and only RGB keeps an alpha byte.
TEST(ColourSpaceTable, PixelFormats)
{
    IccPixelFormat format;
    ASSERT_TRUE(PixelFormatOfSpace(CLR_RGB, true, format));
    EXPECT_EQ(format, (IccPixelFormat{IccSpace::Rgb, 3, 1, true}));
    ASSERT_TRUE(PixelFormatOfSpace(CLR_CMYK, true, format));
    EXPECT_EQ(format, (IccPixelFormat{IccSpace::Cmyk, 4, 1, false}));
    ASSERT_TRUE(PixelFormatOfSpace(CLR_LAB, false, format));
    EXPECT_EQ(format, (IccPixelFormat{IccSpace::Lab, 3, 1, false}));
    ASSERT_TRUE(PixelFormatOfSpace(CLR_GRAY, false, format));
    EXPECT_EQ(format, (IccPixelFormat{IccSpace::Grey, 1, 1, false}));
    EXPECT_FALSE(PixelFormatOfSpace(CLR_XYZ, false, format));
    EXPECT_FALSE(PixelFormatOfSpace(CLR_NCOLOUR, false, format));
}

// The device record's layout agrees with the channel count wherever the space fixes one.
TEST(ColourSpaceTable, DeviceLayoutFollowsChannels)
{
    for (const ColourSpaceFacts* facts = ColourSpaceFactsBegin(); facts != ColourSpaceFactsEnd(); ++facts) {
        SCOPED_TRACE(facts->space);
        const DeviceRecordLayout layout = DeviceRecordLayoutOf(facts->space, 5);
        if (facts->channels != 0) {
            EXPECT_EQ(layout.count, facts->channels);
        }
        EXPECT_LE(layout.count * (layout.words ? 2u : 1u), 8u);
    }
    EXPECT_EQ(DeviceRecordLayoutOf(CLR_SIXCOLOUR, 2).count, 6u);
    EXPECT_EQ(DeviceRecordLayoutOf(CLR_NCOLOUR, 5).count, 5u);
}
