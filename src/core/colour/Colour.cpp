/*
 * Implements the colour value: building it, reading its channels, comparing, converting to display
 * RGB, packing into the 8-byte device record and archiving. The space decides how many channels
 * count, and that number comes from the colour-space table except for n-colour, where the caller
 * gives it. Lab reaches RGB through XYZ, a change of white point and the sRGB curve. Write and
 * Read must keep the same field order, since the record carries no field names.
 */
#include "core/colour/Colour.h"

#include "core/archive/CTgxArchive.h"
#include "core/colour/ColourSpaceTable.h"
#include "core/reporting/CLogging.h"
#include "core/text/Strings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <iterator>

namespace OrvalisSDK {

namespace {

unsigned ClampChannels(unsigned channels)
{
    return std::min(channels, CLR_MAX_CHANNELS);
}

// Keeps the count within m_values: n-colour with 12 channels gets 8, while RGB gets 3 whatever the
// caller passes.
unsigned EffectiveChannels(int space, unsigned given)
{
    return space == CLR_NCOLOUR ? ClampChannels(given) : ChannelsForSpace(space);
}

// White points of AdaptWhitePoint.
constexpr int kWhiteD50 = 1;
constexpr int kWhiteD65 = 2;

// Scaled so that white has y = 1.
struct XYZ {
    double x, y, z;
};

// Undoes the Lab curve relative to the D50 white. L = 100 with a = b = 0 makes all three terms 1
// and returns the white itself, (0.96422, 1, 0.82521).
XYZ LabToXYZ(double L, double a, double b)
{
    const double fy = (L + 16.0) / 116.0;
    const double fx = a / 500.0 + fy;
    const double fz = fy - b / 200.0;
    const auto inverse = [](double t) {
        const double cube = t * t * t;
        // Near black the curve is a straight line. L = 0 gives t = 16 / 116 = 0.1379, whose cube
        // 0.0026 is below the limit, so the line is used and the result is about 0.
        return cube > 0.008856 ? cube : (t - 0.13793103) / 7.787;
    };
    return {inverse(fx) * 0.96422, inverse(fy), inverse(fz) * 0.82521};
}

// Bradford adaptation between D50 and D65.
XYZ AdaptWhitePoint(const XYZ& c, int from, int to)
{
    if (from == kWhiteD50 && to == kWhiteD65)
        return {0.955577 * c.x - 0.023039 * c.y + 0.063164 * c.z,
                -0.02829 * c.x + 1.009941 * c.y + 0.021007 * c.z,
                0.012298 * c.x - 0.020483 * c.y + 1.32991 * c.z};
    if (from == kWhiteD65 && to == kWhiteD50)
        return {1.047811 * c.x + 0.022887 * c.y - 0.050127 * c.z,
                0.029542 * c.x + 0.990484 * c.y - 0.017049 * c.z,
                -0.009235 * c.x + 0.015044 * c.y + 0.752132 * c.z};
    // Equal white points, and codes other than the two above, leave the colour as it is.
    return c;
}

void XYZToSRGB(const XYZ& c, float rgb[3])
{
    const double linear[3] = {3.2406 * c.x - 1.5372 * c.y - 0.4986 * c.z,
                              -0.9689 * c.x + 1.8758 * c.y + 0.0415 * c.z,
                              0.0557 * c.x - 0.2040 * c.y + 1.0570 * c.z};
    for (int i = 0; i < 3; ++i) {
        const double v = linear[i];
        // Negative values from colours outside sRGB take the linear branch, so pow never gets a
        // negative base; the clamp below then brings them to 0.
        const double companded = v > 0.0031308 ? 1.055 * std::pow(v, 0.41666666) - 0.055 : 12.92 * v;
        rgb[i] = static_cast<float>(std::clamp(companded, 0.0, 1.0));
    }
}

Colour TransparentBlack()
{
    // Built on every call, so it is valid even before this file's statics exist.
    return Colour(0.0f, 0.0f, 0.0f, 0.0f, CLR_PROFILE_NONE);
}

// Maps min..max onto 0..Scale, limiting values outside the range to its ends. Adding 0.5 makes the
// truncating cast round to nearest: 0.5 in 0..1 with Scale 255 is 127.5 + 0.5 = 128.
template <unsigned Scale, typename Int>
Int FloatToInt(float value, float min, float max)
{
    if (!QUEN_CHECK(max > min, "max > min"))
        return 0;
    // NaN goes to min: converting it to an integer would be undefined.
    const float clamped = value > min ? std::min(value, max) : min;
    return static_cast<Int>((clamped - min) / (max - min) * float(Scale) + 0.5f);
}

}  // namespace

std::uint8_t FloatToByte(float value, float min, float max)
{
    return FloatToInt<255, std::uint8_t>(value, min, max);
}

float ByteToFloat(std::uint8_t value, float min, float max)
{
    return (max - min) * (float(value) / 255.0f) + min;
}

std::uint16_t FloatToWord(float value, float min, float max)
{
    return FloatToInt<65535, std::uint16_t>(value, min, max);
}

float WordToFloat(std::uint16_t value, float min, float max)
{
    return (max - min) * (float(value) / 65535.0f) + min;
}

unsigned RoundUpToMultiple(unsigned a, unsigned b)
{
    // Guards the remainder below against division by zero. Otherwise a = 10, b = 4 leaves a rest
    // of 2 and gives 10 + 2 = 12.
    if (b == 0)
        return a;
    const unsigned rest = a % b;
    return rest == 0 ? a : a + (b - rest);
}

int ProfileFromArchive(int code)
{
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 10: return code;
    default: return 0;
    }
}

int ProfileForSpace(int space, int code)
{
    return space == CLR_RGB ? code : 0;
}

std::uint16_t DeviceColour::Word(int index) const
{
    // memcpy rather than a pointer cast, because raw is only byte-aligned. Words are in the
    // machine's own byte order, and index must be 0 to 3 to stay within the 8 bytes.
    std::uint16_t value;
    std::memcpy(&value, raw + 2 * index, sizeof value);
    return value;
}

void DeviceColour::SetWord(int index, std::uint16_t value)
{
    std::memcpy(raw + 2 * index, &value, sizeof value);
}

Colour::Colour(int space, unsigned channels)
    : m_colourSpace(space), m_channels(EffectiveChannels(space, channels))
{
    // The initialiser has already limited the count, so the check looks at the argument as the
    // caller gave it.
    QUEN_CHECK(channels <= CLR_MAX_CHANNELS, "channels <= CLR_MAX_CHANNELS");
}

Colour::Colour(float r, float g, float b, float alpha, int profile)
    : m_values{r, g, b}, m_alpha(alpha), m_profile(profile)
{}

Colour::Colour(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t alpha, int profile)
    : Colour(r / 255.0f, g / 255.0f, b / 255.0f, alpha / 255.0f, profile)
{}

// Each cast keeps the low 8 bits after the shift: 0x336699FF gives bytes 51, 102, 153, 255, that
// is 0.2, 0.4, 0.6 and alpha 1.
Colour::Colour(unsigned packed, int profile)
    : Colour(std::uint8_t(packed >> 24), std::uint8_t(packed >> 16), std::uint8_t(packed >> 8),
             std::uint8_t(packed), profile)
{}

// Makes the colour numeric but keeps the texts and number, which numeric comparison ignores.
// channelData must hold as many floats as the space has, 3 for RGB even if channels says
// otherwise, and must not point into this colour, whose values are cleared before the copy.
void Colour::Set(const float* channelData, int space, unsigned channels, float alpha, int profile)
{
    QUEN_CHECK(channelData != nullptr, "channelData != NULL");
    QUEN_CHECK(channels <= CLR_MAX_CHANNELS, "channels <= CLR_MAX_CHANNELS");
    m_kind = CLR_KIND_NUMERIC;
    m_colourSpace = space;
    m_channels = EffectiveChannels(space, channels);
    std::fill(std::begin(m_values), std::end(m_values), 0.0f);
    if (channelData)
        std::copy(channelData, channelData + m_channels, m_values);
    m_alpha = alpha;
    m_profile = profile;
}

void Colour::Get(float* channelData, float& alpha, int space, unsigned channels) const
{
    QUEN_CHECK(m_colourSpace == space, "m_colourSpace == space");
    QUEN_CHECK(m_channels == (space == CLR_NCOLOUR ? channels : ChannelsForSpace(space)), "m_channels == ch");
    // The copy length is this colour's own channel count, not the argument, so the buffer must
    // have room for m_channels floats.
    if (QUEN_CHECK(channelData != nullptr, "channelData != NULL"))
        std::copy(m_values, m_values + m_channels, channelData);
    alpha = m_alpha;
}

float Colour::RGBChannel(unsigned index) const
{
    if (m_colourSpace == CLR_RGB)
        return m_values[index];
    // Each call converts the whole colour, so reading red, green and blue of a Lab colour converts
    // three times; call ToRGB once when all are needed.
    if (m_colourSpace == CLR_LAB)
        return ToRGB().m_values[index];
    QUEN_CHECK(false, "m_colourSpace == CLR_RGB || m_colourSpace == CLR_LAB");
    return m_values[index];
}

float Colour::Red() const
{
    return RGBChannel(0);
}

float Colour::Green() const
{
    return RGBChannel(1);
}

float Colour::Blue() const
{
    return RGBChannel(2);
}

// Scales the channel values without clamping them; alpha keeps its value.
Colour Colour::operator*(float factor) const
{
    Colour result(*this);
    for (float& value : result.m_values)
        value *= factor;
    return result;
}

Colour Colour::Lerp(const Colour& a, const Colour& b, float t)
{
    Colour result(a);
    for (unsigned i = 0; i < a.m_channels; ++i)
        result.m_values[i] = (1.0f - t) * a.m_values[i] + t * b.m_values[i];
    return result;
}

// Named colours compare by texts and number alone, numeric ones by space, profile, alpha and
// channels. The tolerance makes equality non-transitive: 0.5 equals 0.5006 and that equals 0.5012,
// yet 0.5 differs from 0.5012. Do not use it as the equality of a hash key.
bool Colour::operator==(const Colour& other) const
{
    if (m_kind != other.m_kind)
        return false;
    if (m_kind == CLR_KIND_NAMED)
        return m_text1 == other.m_text1 && m_text2 == other.m_text2 && m_number == other.m_number;
    if (m_colourSpace != other.m_colourSpace || m_channels != other.m_channels ||
        m_profile != other.m_profile)
        return false;
    if (std::fabs(m_alpha - other.m_alpha) >= 0.001f)
        return false;
    for (unsigned i = 0; i < m_channels; ++i)
        if (std::fabs(m_values[i] - other.m_values[i]) >= 0.001f)
            return false;
    return true;
}

Colour Colour::ToRGB() const
{
    float rgb[3];
    if (m_colourSpace == CLR_LAB) {
        QUEN_CHECK(m_channels == 3, "m_channels == 3");
        // The formulas below hold only for colours with no profile or with this one; other codes
        // are refused rather than converted wrongly. The RGB branch does the same with its own
        // code.
        if (m_profile != 0 && m_profile != 5)
            return TransparentBlack();
        const XYZ d50 = LabToXYZ(m_values[0], m_values[1], m_values[2]);
        XYZToSRGB(AdaptWhitePoint(d50, kWhiteD50, kWhiteD65), rgb);
    } else if (m_colourSpace == CLR_RGB) {
        QUEN_CHECK(m_channels == 3, "m_channels == ch");
        if (m_profile != 0 && m_profile != 1)
            return TransparentBlack();
        std::copy(m_values, m_values + 3, rgb);
    } else {
        return TransparentBlack();
    }
    return Colour(rgb[0], rgb[1], rgb[2], 1.0f, CLR_PROFILE_SRGB);
}

// Values are limited to 0..1 and stored as words or bytes as the table says. At most 4 words or 8
// bytes are written, so the record cannot overflow; a space without a row writes nothing and
// leaves it all zero.
DeviceColour Colour::ToDeviceColour() const
{
    DeviceColour record;
    const DeviceRecordLayout layout = DeviceRecordLayoutOf(m_colourSpace, m_channels);
    for (unsigned i = 0; i < layout.count; ++i) {
        if (layout.words)
            record.SetWord(int(i), FloatToWord(m_values[i], 0.0f, 1.0f));
        else
            record.SetByte(int(i), FloatToByte(m_values[i], 0.0f, 1.0f));
    }
    return record;
}

// Replaces space, count, profile and the channels in the record. Kind, alpha, texts and values
// beyond the record's count stay as they were.
void Colour::FromDeviceColour(const DeviceColour& record, int space, unsigned channels, int profile)
{
    m_colourSpace = space;
    m_channels = EffectiveChannels(space, channels);
    m_profile = ProfileForSpace(space, profile);
    const DeviceRecordLayout layout = DeviceRecordLayoutOf(space, m_channels);
    for (unsigned i = 0; i < layout.count; ++i)
        m_values[i] = layout.words ? WordToFloat(record.Word(int(i)), 0.0f, 1.0f)
                                   : ByteToFloat(record.Byte(int(i)), 0.0f, 1.0f);
}

namespace {
// Goes up whenever the field order in Write changes; Read needs a branch for each older layout it
// still accepts.
constexpr unsigned kRecordVersion = 2;
}

void Colour::Write(CTgxArchive& archive) const
{
    archive.WriteUInt(kRecordVersion);
    archive.WriteUInt(static_cast<unsigned>(m_kind));
    archive.WriteUInt(static_cast<unsigned>(m_colourSpace));
    // The count goes before the values because Read needs it to know how many floats follow.
    archive.WriteUInt(m_channels);
    for (unsigned i = 0; i < m_channels; ++i)
        archive.WriteFloat(m_values[i]);
    archive.WriteFloat(m_alpha);
    archive.WriteString(WideToUtf8(m_text1));
    archive.WriteUInt(static_cast<unsigned>(m_number));
    archive.WriteString(WideToUtf8(m_text2));
    archive.WriteInt(m_profile);
}

// A refusal protects this colour but not the archive position, which has already moved into the
// record.
bool Colour::Read(CTgxArchive& archive)
{
    unsigned version = 0;
    archive.ReadUInt(version);
    if (version > kRecordVersion)
        return false;

    // Read into a copy so a refused record leaves this colour as it was.
    Colour read(*this);
    unsigned kind = 0, space = 0, channels = 0, number = 0;
    archive.ReadUInt(kind);
    archive.ReadUInt(space);
    archive.ReadUInt(channels);
    // Must come before the loop that fills m_values, which has only CLR_MAX_CHANNELS slots.
    if (channels > CLR_MAX_CHANNELS)
        return false;
    read.m_kind = static_cast<int>(kind);
    read.m_colourSpace = static_cast<int>(space);
    read.m_channels = channels;
    std::fill(std::begin(read.m_values), std::end(read.m_values), 0.0f);
    for (unsigned i = 0; i < channels; ++i)
        archive.ReadFloat(read.m_values[i]);
    archive.ReadFloat(read.m_alpha);
    std::string text1, text2;
    archive.ReadString(text1);
    archive.ReadUInt(number);
    archive.ReadString(text2);
    try {
        read.m_text1 = Utf8ToWide(text1);
        read.m_text2 = Utf8ToWide(text2);
    } catch (const std::exception&) {
        return false;  // a name that is not UTF-8 makes the record unreadable
    }
    read.m_number = static_cast<int>(number);
    if (version == kRecordVersion) {
        int profile = 0;
        archive.ReadInt(profile);
        read.m_profile = ProfileFromArchive(profile);
    } else {
        // Older records end with two unsigned values instead of a profile. They are read and
        // dropped so that the archive stands at the next item.
        unsigned ignored = 0;
        archive.ReadUInt(ignored);
        archive.ReadUInt(ignored);
        read.m_profile = CLR_PROFILE_NONE;
    }
    *this = read;
    return true;
}

}  // namespace OrvalisSDK
