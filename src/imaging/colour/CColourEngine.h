#pragma once
// CColourEngine: the colour conversions of the engine — pixel rows, 8-bit canvases and
// Colour lists — through CColourTransform. An engine has no state of its own; the sRGB
// and display profiles it converts with, and the transforms kept by ConvertColoursCached,
// are shared by the whole process, made once on first use and kept until unload.

#include <cstddef>
#include <cstdint>

namespace OrvalisSDK {

class CCanvasU8;
class CColourProfile;
class CColourTransform;
class Colour;

class CColourEngine {
public:
    // Makes the shared profiles when they do not exist yet.
    CColourEngine();
    ~CColourEngine();

    // Converts rows x width pixels. Pixel layouts: RGB input as R, G, B bytes, or R, G, B
    // and a fourth byte that is copied unconverted when both sides carry alpha; CMYK as
    // C, M, Y, K; Lab as 8-bit Lab triplets; grey as one byte. The output takes the layout
    // of the transform's output space the same way. The destination (dstStride x rows
    // bytes) ends up zero wherever no pixel byte is written. True when every row was
    // converted; false for an invalid transform or a space without an 8-bit layout.
    bool ConvertPixels(const CColourTransform& transform, const std::uint8_t* src, std::size_t srcStride,
                       std::uint8_t* dst, std::size_t dstStride, std::uint32_t width, std::uint32_t rows,
                       bool srcHasAlpha, bool dstHasAlpha) const;

    // Converts the source canvas's region into dst, which becomes a canvas of the region's
    // size with the transform's output channels (plus alpha, carried for a 4-channel
    // source in RGB); dst keeps its tag. False, with dst unchanged, for an invalid
    // transform or a source whose channel count does not fit the transform's input.
    bool ConvertCanvas(const CColourTransform& transform, CCanvasU8& src, CCanvasU8& dst) const;

    // Converts each colour from sRGB to the display's profile with the intent, into the
    // matching destination colour (which keeps its profile code). Lab colours with profile
    // code 5 are first made RGB; colours with a profile code above 1 are reported and
    // copied unchanged. True when at least one colour was converted and none failed.
    bool ConvertColours(const Colour* src, std::uint32_t count, Colour* dst, int intent) const;
    // The same without the profile-code test, through a process-wide transform per intent.
    bool ConvertColoursCached(const Colour* src, std::uint32_t count, Colour* dst, int intent) const;
    // The sRGB-to-display transform ConvertColoursCached keeps for an intent (made on first use).
    static const CColourTransform& CachedTransform(int intent);

    // The shared profiles.
    static const CColourProfile& SRGBProfile();
    static const CColourProfile& MonitorProfile();
    // The profile a canvas tag stands for: 3 the display's, any other sRGB.
    static const CColourProfile& ProfileForTag(int tag);
    // Bytes of one 8-bit pixel of a colour space in ConvertPixels (alpha adds a byte to
    // RGB only); 0 for a space without an 8-bit layout.
    static std::uint32_t PixelBytes(int space, bool alpha);
};

}  // namespace OrvalisSDK
