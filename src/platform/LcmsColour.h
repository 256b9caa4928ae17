#pragma once
// The colour-management calls of the engine: ICC profiles opened from bytes or built in,
// their header facts, and two-profile transforms run over pixel buffers. Plain types and
// opaque handles only; the imaging layer builds its colour engine on these.
//
// Thread use: handles may be shared between threads. Calls that read or serialise a
// profile, and the creation of a transform's pixel pipelines, are serialised inside;
// running a transform over pixels is not.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OrvalisSDK {
namespace Platform {

struct IccProfile;    // an open profile; closed with IccCloseProfile
struct IccTransform;  // a transform; deleted with IccDeleteTransform

// The colour data of one pixel or colour record.
enum class IccSpace { Grey, Rgb, Cmyk, Lab, Xyz, Yxy, MultiChannel };

struct IccPixelFormat {
    IccSpace space = IccSpace::Rgb;
    unsigned channels = 3;         // colour channels (MultiChannel: 2 to 15)
    unsigned bytesPerChannel = 1;  // 1, 2 (native 16-bit words) or 4 (float)
    bool extraByte = false;        // one further channel after the colour ones (alpha), copied as it is
};

inline bool operator==(const IccPixelFormat& a, const IccPixelFormat& b)
{
    return a.space == b.space && a.channels == b.channels && a.bytesPerChannel == b.bytesPerChannel &&
           a.extraByte == b.extraByte;
}

// ICC rendering intents (the header's values).
enum class IccIntent { Perceptual = 0, RelativeColorimetric = 1, Saturation = 2, AbsoluteColorimetric = 3 };

// Parses a profile held in memory (the bytes are copied). Null when the bytes are not a
// readable profile; a readable profile may still fail IccIsValidProfile.
IccProfile* IccOpenProfile(const void* bytes, std::size_t length);
// The built-in sRGB profile.
IccProfile* IccCreateSRGBProfile();
// The built-in Lab identity profile with a D50 white point.
IccProfile* IccCreateLabProfile();
// Null is ignored.
void IccCloseProfile(IccProfile* profile);

// Whether the profile carries what a transform needs to use it in some direction.
bool IccIsValidProfile(IccProfile* profile);
// The profile serialised; empty when it cannot be.
std::vector<std::uint8_t> IccSaveProfile(IccProfile* profile);

// Header facts. Signatures are the four characters in reading order.
struct IccHeaderInfo {
    std::uint32_t version = 0;  // the encoded version word, e.g. 0x02200000
    std::string deviceClass;
    std::string colourSpace;
    std::string connectionSpace;
    std::uint32_t renderingIntent = 0;
};
bool IccReadHeader(IccProfile* profile, IccHeaderInfo& info);
// The data colour space signature, or "NONE" for a null profile.
std::string IccColourSpaceSignature(IccProfile* profile);
// The size the profile's header gives (for a profile built in memory, the size it
// serialises to); 0 for a null profile or one that cannot be serialised.
std::uint32_t IccProfileSize(IccProfile* profile);
// The stored bytes of the tag with the four-character signature, as they stand in the
// profile (a tag the library has built or changed is serialised first). Empty when the
// profile has no such tag or the tag is larger than maxBytes.
std::vector<std::uint8_t> IccReadRawTag(IccProfile* profile, const char* signature, std::size_t maxBytes);

// A transform from source to destination with the intent. Null when the two profiles
// cannot be joined. The transform refers to both profiles, which must outlive it.
IccTransform* IccCreateTransform(IccProfile* source, IccProfile* destination, IccIntent intent);
// Null is ignored.
void IccDeleteTransform(IccTransform* transform);
IccIntent IccTransformIntent(const IccTransform* transform);

// Whether rows of the two formats can be converted (prepares the pipeline for them).
bool IccTransformSupports(IccTransform* transform, const IccPixelFormat& in, const IccPixelFormat& out);
// Converts rows pixels by width pixels; rows are srcStride and dstStride bytes apart.
// An extra byte present on both sides is copied. False, with nothing written, when the
// formats are not supported.
bool IccTransformPixels(IccTransform* transform, const IccPixelFormat& in, const IccPixelFormat& out,
                        const void* src, std::size_t srcStride, void* dst, std::size_t dstStride,
                        std::uint32_t width, std::uint32_t rows);

}  // namespace Platform
}  // namespace OrvalisSDK
