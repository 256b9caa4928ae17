/*
 * Follows colours through construction, comparison, arithmetic, conversion to RGB, device records
 * and archive records. A log recorder collects the expression texts of failed assertions, so the
 * tests can require that a bad argument is reported and still gives a defined result. Archive
 * tests write through WriteColour, or field by field through WriteRecord when they need an old or
 * malformed record, into an archive over a byte vector, and then read it back. Channels are mostly
 * compared with a tolerance, since byte and word forms round.
 */
#include "core/colour/Colour.h"

#include "core/archive/CTgxBinaryArchive.h"
#include "core/reporting/CLogging.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace OrvalisSDK;

namespace {

// A binary archive whose device is a byte vector.
class MemoryArchive : public CTgxBinaryArchive {
public:
    // Appends without moving m_read, so a test can write and then read from the start without a
    // seek.
    void DeviceWrite(const void* data, unsigned length) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + length);
    }
    void DeviceRead(void* buffer, unsigned length) override
    {
        // m_read grows only after this check and so never passes the size, which keeps the
        // unsigned subtraction from wrapping.
        if (m_bytes.size() - m_read < length)
            throw kArchiveReadingError;
        std::memcpy(buffer, m_bytes.data() + m_read, length);
        m_read += length;
    }
    // Reports the read position, not the end of the data; comparing it with the size tells whether
    // everything was consumed.
    int Tell() override { return static_cast<int>(m_read); }
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_read = 0;
};

using AssertionLog = TestSupport::LogRecorder;

void ExpectChannels(const Colour& c, std::vector<float> expected, float tolerance = 1e-6f)
{
    // A failed count leaves just this helper, before the loop can ask for channels that do not
    // exist; the calling test goes on.
    ASSERT_EQ(c.NumChannels(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(c.Channel(unsigned(i)), expected[i], tolerance) << "channel " << i;
}

// Takes Lab values in their usual units, such as 100 for the lightness of white, and stores them
// unscaled with alpha 1.
Colour Lab(float L, float a, float b, int profile)
{
    Colour c(CLR_LAB, 3u);
    const float values[] = {L, a, b};
    c.Set(values, CLR_LAB, 3, 1.0f, profile);
    return c;
}

}  // namespace

TEST(Colour, ConstructorsFillSpaceChannelsAlphaAndProfile)
{
    // The top byte is red and the lowest is alpha: 0xFF, 0x80, 0x00, 0x00 give 1, 128/255, 0 and a
    // transparent alpha.
    const Colour packed(0xFF800000u, 3);
    ExpectChannels(packed, {1.0f, 128 / 255.0f, 0.0f});
    EXPECT_EQ(packed.Alpha(), 0.0f);
    EXPECT_EQ(packed.Profile(), 3);

    // The casts select the overload for bytes, which divides by 255: 51 becomes 0.2.
    const Colour bytes(std::uint8_t(255), std::uint8_t(0), std::uint8_t(51), std::uint8_t(255), 1);
    ExpectChannels(bytes, {1.0f, 0.0f, 0.2f});
    EXPECT_EQ(bytes.Alpha(), 1.0f);

    const Colour black(CLR_RGB, 0);  // opaque black: the count is taken from the space
    EXPECT_EQ(black.ColourSpace(), CLR_RGB);
    ExpectChannels(black, {0, 0, 0});
    EXPECT_EQ(black.Alpha(), 1.0f);
    // A space with a fixed count overrides the argument, so 7 becomes 4; CLR_NCOLOUR has no count
    // of its own and takes the argument.
    EXPECT_EQ(Colour(CLR_CMYK, 7u).NumChannels(), 4u);
    EXPECT_EQ(Colour(CLR_NCOLOUR, 6u).NumChannels(), 6u);

    // This constant is transparent, unlike the opaque black built from CLR_RGB above, so the two
    // are not interchangeable.
    EXPECT_EQ(kBlackColour.Alpha(), 0.0f);
    EXPECT_EQ(kWhiteColour, Colour(1.0f, 1.0f, 1.0f, 1.0f, 0));
}

TEST(Colour, MoreThanEightChannelsAreReportedAndCapped)
{
    // Has to exist before the calls whose assertions it records; the texts are later compared in
    // call order.
    AssertionLog log;
    const Colour made(CLR_NCOLOUR, 9u);
    EXPECT_EQ(made.NumChannels(), CLR_MAX_CHANNELS);

    const float values[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    Colour set(CLR_RGB, 0);
    set.Set(values, CLR_NCOLOUR, 9, 0.5f, 0);
    ExpectChannels(set, {1, 2, 3, 4, 5, 6, 7, 8});

    // Null data is reported, yet the new space and count still take effect: eight channels become
    // three, all zero.
    set.Set(nullptr, CLR_RGB, 3, 1.0f, 0);
    ExpectChannels(set, {0, 0, 0});
    EXPECT_EQ(log.assertions,
              (std::vector<std::string>{"channels <= CLR_MAX_CHANNELS", "channels <= CLR_MAX_CHANNELS",
                                        "channelData != NULL"}));
}

TEST(Colour, GetReportsAMismatchButCopiesAnyway)
{
    AssertionLog log;
    const Colour cmyk = [] {
        Colour c(CLR_CMYK, 4u);
        const float v[] = {0.1f, 0.2f, 0.3f, 0.4f};
        c.Set(v, CLR_CMYK, 4, 0.7f, 0);
        return c;
    }();
    // Needs more room than the 3 channels asked for below, because Get also writes out[3].
    float out[8] = {};
    float alpha = 0;
    cmyk.Get(out, alpha, CLR_RGB, 3);
    EXPECT_EQ(log.assertions, (std::vector<std::string>{"m_colourSpace == space", "m_channels == ch"}));
    EXPECT_FLOAT_EQ(out[3], 0.4f);
    EXPECT_FLOAT_EQ(alpha, 0.7f);

    // Emptied so that the next comparison sees just what Red reports.
    log.assertions.clear();
    // On a CMYK colour the first channel is returned as it is, without conversion.
    EXPECT_FLOAT_EQ(cmyk.Red(), 0.1f);
    EXPECT_EQ(log.assertions,
              (std::vector<std::string>{"m_colourSpace == CLR_RGB || m_colourSpace == CLR_LAB"}));
}

TEST(Colour, ByteAndWordConversionsClampAndRound)
{
    struct Case {
        float value;
        std::uint8_t byte;
        std::uint16_t word;
    };
    // Halves round up: 0.5 * 255 = 127.5 gives 128, and 0.5 * 65535 = 32767.5 gives 32768. NaN
    // must end as 0, although it compares false with both bounds.
    const Case cases[] = {{1.2f, 255, 65535}, {-0.1f, 0, 0}, {0.5f, 128, 32768},
                          {1.0f, 255, 65535}, {0.0f, 0, 0},  {std::numeric_limits<float>::quiet_NaN(), 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToByte(c.value, 0, 1), c.byte) << c.value;
        EXPECT_EQ(FloatToWord(c.value, 0, 1), c.word) << c.value;
    }
    EXPECT_FLOAT_EQ(ByteToFloat(51, 0, 1), 0.2f);
    // 32768 / 65535 is slightly above one half, so 0.5 does not survive a round trip through a
    // word exactly.
    EXPECT_FLOAT_EQ(WordToFloat(32768, 0, 1), 0.5000076f);
    // The range is mapped to 0..1 first: 5 in 0..10 is 0.5, hence 128 again.
    EXPECT_EQ(FloatToByte(5.0f, 0, 10), 128);

    AssertionLog log;
    // An empty range has no scale to divide by; it is reported and yields 0.
    EXPECT_EQ(FloatToByte(0.5f, 1, 1), 0);
    EXPECT_EQ(log.assertions, (std::vector<std::string>{"max > min"}));
}

TEST(Colour, EqualityUsesATolerance)
{
    const Colour base(0.5f, 0.5f, 0.5f, 1.0f, 0);
    struct Case {
        Colour other;
        bool equal;
    };
    // A channel or alpha may differ by 0.0005 and still be equal, while 0.002 in a channel or 0.01
    // in alpha is too much. Profile and space get no tolerance.
    const Case cases[] = {
        {Colour(0.5005f, 0.5f, 0.5f, 1.0f, 0), true}, {Colour(0.502f, 0.5f, 0.5f, 1.0f, 0), false},
        {Colour(0.5f, 0.5f, 0.5f, 0.9995f, 0), true}, {Colour(0.5f, 0.5f, 0.5f, 0.99f, 0), false},
        {Colour(0.5f, 0.5f, 0.5f, 1.0f, 1), false},   {Lab(0.5f, 0.5f, 0.5f, 0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base == c.other, c.equal) << c.other.Channel(0) << " " << c.other.Alpha();
        EXPECT_EQ(base != c.other, !c.equal);
    }
}

TEST(Colour, ArithmeticKeepsAlphaAndSpace)
{
    const Colour a(0.2f, 0.4f, 0.6f, 0.5f, 1);
    const Colour b(0.6f, 0.0f, 1.0f, 1.0f, 0);
    ExpectChannels(a * 0.5f, {0.1f, 0.2f, 0.3f});
    EXPECT_EQ((a * 0.5f).Alpha(), 0.5f);
    // Each channel is a + (b - a) * 0.25, so red is 0.2 + 0.4 * 0.25 = 0.3. Alpha and profile come
    // from the first colour; a blended alpha would be 0.625.
    const Colour mid = Colour::Lerp(a, b, 0.25f);
    ExpectChannels(mid, {0.3f, 0.3f, 0.7f});
    EXPECT_EQ(mid.Alpha(), 0.5f);
    EXPECT_EQ(mid.Profile(), 1);
}

TEST(Colour, ToRGBConvertsLabAndRGBAndGivesTransparentBlackOtherwise)
{
    struct Case {
        const char* name;
        Colour in;
        std::vector<float> rgb;
        // Separates a real black from a failed conversion: both have zero channels, but Lab black
        // comes back with alpha 1 and a failure with alpha 0.
        float alpha;
        int profile;
    };
    // Lab converts with profile codes 0 and 5 but not 1, and RGB with 0 but not 3. Each success
    // ends in profile 1.
    const Case cases[] = {
        {"Lab white", Lab(100, 0, 0, 0), {1, 1, 1}, 1, 1},
        {"Lab white, code 5", Lab(100, 0, 0, 5), {1, 1, 1}, 1, 1},
        {"Lab black", Lab(0, 0, 0, 0), {0, 0, 0}, 1, 1},
        // The D50 Lab values of the sRGB primaries.
        {"Lab red", Lab(54.29f, 80.81f, 69.89f, 0), {1, 0, 0}, 1, 1},
        {"Lab blue", Lab(29.57f, 68.30f, -112.03f, 0), {0, 0, 1}, 1, 1},
        {"Lab with a profile", Lab(100, 0, 0, 1), {0, 0, 0}, 0, 0},
        {"RGB keeps channels, alpha becomes 1", Colour(0.2f, 0.4f, 0.6f, 0.5f, 0), {0.2f, 0.4f, 0.6f}, 1, 1},
        {"RGB in the monitor profile", Colour(0.2f, 0.4f, 0.6f, 0.5f, 3), {0, 0, 0}, 0, 0},
        {"CMYK", Colour(CLR_CMYK, 4u), {0, 0, 0}, 0, 0},
        {"grey", Colour(CLR_GRAY, 1u), {0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Colour rgb = c.in.ToRGB();
        EXPECT_EQ(rgb.ColourSpace(), CLR_RGB);
        // The wider tolerance allows for Lab inputs given to just two decimals.
        ExpectChannels(rgb, c.rgb, 0.01f);
        EXPECT_EQ(rgb.Alpha(), c.alpha);
        EXPECT_EQ(rgb.Profile(), c.profile);
    }
    // The stored second channel is 0 here, so a result near 1 shows that Green converts Lab to RGB
    // first.
    EXPECT_NEAR(Lab(100, 0, 0, 0).Green(), 1.0f, 0.01f);
}

TEST(Colour, DeviceRecordsMirrorEachOther)
{
    DeviceColour lab;
    lab.SetWord(0, 65535);
    lab.SetWord(1, 32768);
    lab.SetWord(2, 0);
    Colour c(CLR_RGB, 0);
    // Words are scaled to 0..1 even for Lab, so full lightness arrives as 1.0, not 100. The count
    // of 0 is acceptable because Lab fixes its own at 3.
    c.FromDeviceColour(lab, CLR_LAB, 0, 1);
    EXPECT_EQ(c.ColourSpace(), CLR_LAB);
    EXPECT_EQ(c.Profile(), 0);  // kept only for RGB
    ExpectChannels(c, {1.0f, 0.5000076f, 0.0f});

    struct Case {
        int space;
        unsigned channels;
        std::vector<float> values;
    };
    const Case cases[] = {
        {CLR_GRAY, 1, {0.25f}},
        {CLR_RGB, 3, {0.0f, 0.5f, 1.0f}},
        {CLR_CMYK, 4, {0.1f, 0.2f, 0.3f, 0.4f}},
        {CLR_NCOLOUR, 5, {0.2f, 0.4f, 0.6f, 0.8f, 1.0f}},
        {CLR_NCOLOUR, 8, {0, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 0.4f, 0.2f}},
    };
    for (const Case& k : cases) {
        Colour in(k.space, k.channels);
        in.Set(k.values.data(), k.space, k.channels, 1.0f, 1);
        Colour out(CLR_RGB, 0);
        out.FromDeviceColour(in.ToDeviceColour(), k.space, k.channels, 1);
        // Half a step is the largest rounding error. CLR_NCOLOUR is stored in bytes, the other
        // spaces here in words, so their steps are 1/255 and 1/65535.
        const float tolerance = k.space == CLR_NCOLOUR ? 0.5f / 255 : 0.5f / 65535;
        ExpectChannels(out, k.values, tolerance);
        EXPECT_EQ(out.Profile(), k.space == CLR_RGB ? 1 : 0);
    }

    // Out-of-range channels are clamped into the record.
    const DeviceColour clamped = Colour(1.5f, -0.5f, 0.5f, 1.0f, 0).ToDeviceColour();
    EXPECT_EQ(clamped.Word(0), 65535);
    EXPECT_EQ(clamped.Word(1), 0);
    EXPECT_EQ(clamped.Word(2), 32768);
}

TEST(Colour, SpaceTables)
{
    struct Case {
        int space;
        unsigned channels;
        unsigned expectedChannels;
        int type;
    };
    // An expected count of 0 means that the space alone does not give one, and type 0 that there
    // is no colour type. For CLR_NCOLOUR the type depends on the count: 3 and 8 have one, 4 has
    // none.
    const Case cases[] = {{CLR_GRAY, 0, 1, 1},      {CLR_RGB, 0, 3, 2},     {CLR_CMYK, 0, 4, 7},
                          {CLR_SIXCOLOUR, 6, 0, 0}, {CLR_LAB, 0, 3, 5},     {CLR_XYZ, 0, 3, 3},
                          {CLR_YXY, 0, 3, 4},       {CLR_NCOLOUR, 3, 0, 6}, {CLR_NCOLOUR, 4, 0, 0},
                          {CLR_NCOLOUR, 8, 0, 11},  {999, 3, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(ChannelsForSpace(c.space), c.expectedChannels) << c.space;
        EXPECT_EQ(ColourTypeForSpace(c.space, c.channels), c.type) << c.space << "/" << c.channels;
    }
    EXPECT_EQ(RoundUpToMultiple(10, 4), 12u);
    // A number that is already a multiple stays as it is instead of moving up to 16.
    EXPECT_EQ(RoundUpToMultiple(12, 4), 12u);
    EXPECT_EQ(RoundUpToMultiple(0, 4), 0u);
}

TEST(Colour, ArchiveRecordRoundTripsAndKeepsOnlyKnownProfiles)
{
    // 7 stands for an unknown profile: it can be set and written, but reads back as 0.
    for (const int profile : {0, 1, 3, 10, 7}) {
        Colour written(CLR_CMYK, 4u);
        const float v[] = {0.1f, 0.2f, 0.3f, 0.4f};
        written.Set(v, CLR_CMYK, 4, 0.25f, profile);
        MemoryArchive archive;
        archive.WriteColour(written);
        archive.WriteInt(77);  // the record must consume exactly its own bytes

        Colour read(CLR_RGB, 0);
        archive.ReadColour(read);
        std::int32_t sentinel = 0;
        archive.ReadInt(sentinel);
        EXPECT_EQ(sentinel, 77);
        EXPECT_EQ(read.Profile(), profile == 7 ? 0 : profile);
        // Equality includes the profile, so the original one is put back to let the comparison
        // cover the remaining fields.
        read.SetProfile(profile);
        EXPECT_EQ(read, written);
    }
}

namespace {

// The defaults describe a valid version 2 record of a named colour, so a test changes just the
// field it is about.
struct RecordFields {
    std::uint32_t version = 2, kind = 2000, space = CLR_RGB, channels = 3;
    std::string text1 = "Pantone \xC3\xA9", text2 = "C";
    std::uint32_t number = 42;
};

// Lays the record out by hand, in the order in which ReadColour expects it. A field added to the
// format has to be added here at the same place.
void WriteRecord(MemoryArchive& archive, const RecordFields& f)
{
    archive.WriteUInt(f.version);
    archive.WriteUInt(f.kind);
    archive.WriteUInt(f.space);
    archive.WriteUInt(f.channels);
    // The cap lets a record claim 0xFFFFFFFF channels without writing them. A claim of 9 is
    // written in full, so its refusal is not due to missing data.
    for (std::uint32_t i = 0; i < f.channels && i < 16; ++i)
        archive.WriteFloat(0.5f);
    archive.WriteFloat(1.0f);
    archive.WriteString(f.text1);
    archive.WriteUInt(f.number);
    archive.WriteString(f.text2);
    // Version 2 ends in one integer, the profile, and version 1 in two others, which a reader must
    // consume to reach the next record.
    if (f.version >= 2) {
        archive.WriteInt(1);
    } else {
        archive.WriteUInt(5);
        archive.WriteUInt(6);
    }
}

}  // namespace

TEST(Colour, ArchiveVersionsAndNamedColours)
{
    RecordFields v1;
    v1.version = 1;
    MemoryArchive archive;
    // The two records lie back to back, so a wrong length for version 1 would make the second read
    // start in the wrong place.
    WriteRecord(archive, v1);
    WriteRecord(archive, RecordFields{});

    Colour first(CLR_RGB, 0), second(CLR_RGB, 0);
    archive.ReadColour(first);
    archive.ReadColour(second);
    EXPECT_EQ(first.Profile(), 0);  // version 1 carries no profile
    EXPECT_EQ(second.Profile(), 1);
    EXPECT_EQ(first.Kind(), CLR_KIND_NAMED);
    EXPECT_EQ(first.Text1(), L"Pantone \u00e9");
    EXPECT_EQ(first.Number(), 42);
    // Named colours compare by their texts and number only.
    EXPECT_EQ(first, second);
    // Both records must be consumed to the last byte.
    EXPECT_EQ(archive.Tell(), static_cast<int>(archive.m_bytes.size()));
}

TEST(Colour, MalformedRecordsAreRefusedAndLeaveTheColourUnchanged)
{
    RecordFields newer;
    newer.version = 3;
    RecordFields wide;
    wide.channels = 9;
    RecordFields huge;
    huge.channels = 0xFFFFFFFFu;
    RecordFields badText;
    // 0xC3 opens a two-byte UTF-8 sequence whose second byte is absent, so the text cannot be
    // decoded.
    badText.text1 = "\xC3";
    for (const RecordFields& fields : {newer, wide, huge, badText}) {
        MemoryArchive archive;
        WriteRecord(archive, fields);
        const Colour before(0.1f, 0.2f, 0.3f, 0.4f, 1);
        Colour colour = before;
        EXPECT_FALSE(colour.Read(archive)) << fields.version << " " << fields.channels;
        // The bad text comes after space, channels and alpha, so Read must not store fields in the
        // colour until the whole record has proved valid.
        EXPECT_EQ(colour, before);

        // The failed Read has already moved the first archive's position, so the second attempt
        // needs a fresh copy of the record.
        MemoryArchive again;
        WriteRecord(again, fields);
        // Read reports a bad record by returning false; ReadColour throws a text instead, and must
        // also do so for each of these records.
        try {
            again.ReadColour(colour);
            ADD_FAILURE() << "record accepted";
        } catch (const char* message) {
            EXPECT_STREQ(message, "Archive error");
        }
    }
}
