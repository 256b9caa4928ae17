#pragma once
// A colour value: float channels in a stated colour space, alpha, a profile code and, for
// named colours, two texts and a number. Copied by value; stored in the binary archive as
// a versioned record.

#include <cstdint>
#include <string>

namespace OrvalisSDK {

class CTgxArchive;

// Colour-space codes.
constexpr int CLR_GRAY = 1;
constexpr int CLR_RGB = 2;
constexpr int CLR_CMYK = 3;
constexpr int CLR_SIXCOLOUR = 4;
constexpr int CLR_NCOLOUR = 100;
constexpr int CLR_LAB = 200;
constexpr int CLR_XYZ = 201;
constexpr int CLR_YXY = 202;

constexpr unsigned CLR_MAX_CHANNELS = 8;

// Kinds: the channels define a numeric colour; the texts and number define a named one.
constexpr int CLR_KIND_NUMERIC = 1000;
constexpr int CLR_KIND_NAMED = 2000;

// Profile codes of the colour engine that a colour carries.
constexpr int CLR_PROFILE_NONE = 0;
constexpr int CLR_PROFILE_SRGB = 1;
constexpr int CLR_PROFILE_MONITOR = 3;

// Channel count of a space: 1 grey; 3 RGB, Lab, XYZ, Yxy; 4 CMYK; 0 for any other
// (the n-colour space takes its count from the caller). This and ColourTypeForSpace are
// answered from the table of colour spaces (core/colour/ColourSpaceTable.h).
unsigned ChannelsForSpace(int space);

// The colour-management colour type of a space (n-colour by its channel count).
int ColourTypeForSpace(int space, unsigned channels);

std::uint8_t FloatToByte(float value, float min, float max);
float ByteToFloat(std::uint8_t value, float min, float max);
std::uint16_t FloatToWord(float value, float min, float max);
float WordToFloat(std::uint16_t value, float min, float max);

// The smallest multiple of b that is not below a (row sizes of the colour engine).
unsigned RoundUpToMultiple(unsigned a, unsigned b);

// An archived profile code kept only when known (1, 2, 3, 4, 5, 10), else 0.
int ProfileFromArchive(int code);

// The profile code kept only for RGB colours.
int ProfileForSpace(int space, int code);

// The 8-byte colour record handed to colour management: read either as four 16-bit
// words or as eight bytes, the two views sharing storage as in the system's record.
struct DeviceColour {
    std::uint8_t raw[8] = {};

    std::uint16_t Word(int index) const;
    void SetWord(int index, std::uint16_t value);
    std::uint8_t Byte(int index) const { return raw[index]; }
    void SetByte(int index, std::uint8_t value) { raw[index] = value; }
};

class Colour {
public:
    // Opaque RGB black, profile 0 (the same as Colour(CLR_RGB, 0)).
    Colour() = default;
    // Numeric colour of the space, channels 0, alpha 1, profile 0. The count is used for
    // the n-colour space only; other spaces take ChannelsForSpace.
    Colour(int space, unsigned channels);
    // The same for plain int arguments, so Colour(CLR_RGB, 0) is not ambiguous with the
    // packed constructor.
    Colour(int space, int channels) : Colour(space, static_cast<unsigned>(channels)) {}
    Colour(float r, float g, float b, float alpha, int profile);
    // Double arguments would otherwise be ambiguous between the float and byte forms.
    Colour(double r, double g, double b, double alpha, int profile)
        : Colour(float(r), float(g), float(b), float(alpha), profile)
    {}
    Colour(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t alpha, int profile);
    // RGB from 0xRRGGBBAA.
    Colour(unsigned packed, int profile);

    Colour(const Colour&) = default;
    Colour& operator=(const Colour&) = default;
    ~Colour() = default;

    void Set(const float* channelData, int space, unsigned channels, float alpha, int profile);
    void Get(float* channelData, float& alpha, int space, unsigned channels) const;
    void SetProfile(int code) { m_profile = code; }

    float Alpha() const { return m_alpha; }
    float Red() const;
    float Green() const;
    float Blue() const;

    int Kind() const { return m_kind; }
    int ColourSpace() const { return m_colourSpace; }
    unsigned NumChannels() const { return m_channels; }
    float Channel(unsigned index) const { return index < CLR_MAX_CHANNELS ? m_values[index] : 0.0f; }
    const float* ChannelData() const { return m_values; }
    int Profile() const { return m_profile; }
    const std::wstring& Text1() const { return m_text1; }
    const std::wstring& Text2() const { return m_text2; }
    int Number() const { return m_number; }

    Colour operator*(float factor) const;
    static Colour Lerp(const Colour& a, const Colour& b, float t);
    bool operator==(const Colour& other) const;
    bool operator!=(const Colour& other) const { return !(*this == other); }

    // An RGB copy for display (profile 1, alpha 1); transparent black for input it cannot
    // convert.
    Colour ToRGB() const;

    DeviceColour ToDeviceColour() const;
    void FromDeviceColour(const DeviceColour& record, int space, unsigned channels, int profile);

    // The archive record (version 2). Read refuses a newer version and a channel count
    // above CLR_MAX_CHANNELS, leaving the colour unchanged; archive failures propagate.
    void Write(CTgxArchive& archive) const;
    bool Read(CTgxArchive& archive);

private:
    float RGBChannel(unsigned index) const;

    int m_kind = CLR_KIND_NUMERIC;
    int m_colourSpace = CLR_RGB;
    unsigned m_channels = 3;
    float m_values[CLR_MAX_CHANNELS] = {};
    float m_alpha = 1.0f;
    std::wstring m_text1;
    int m_number = 0;
    std::wstring m_text2;
    int m_profile = CLR_PROFILE_NONE;
};

// Transparent black and opaque white, profile 0. Inline variables, so every file that
// includes this header sees them built before its own statics.
inline const Colour kBlackColour(std::uint8_t(0), std::uint8_t(0), std::uint8_t(0), std::uint8_t(0), 0);
inline const Colour kWhiteColour(std::uint8_t(255), std::uint8_t(255), std::uint8_t(255), std::uint8_t(255),
                                 0);

}  // namespace OrvalisSDK
