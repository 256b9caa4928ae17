/*
 * Wraps the Little CMS library behind two handle structs, one for a profile and one for a
 * transform. Creating a transform only proves that its profiles join; the pipelines that convert
 * pixels are built per pair of formats on first use and cached in the transform. One process-wide
 * mutex serialises work that touches profile state, and each transform has its own mutex for its
 * cache. Where both are needed, the cache mutex is taken first and the profile mutex second.
 */
#include "platform/LcmsColour.h"

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

namespace OrvalisSDK {
namespace Platform {

struct IccProfile {
    cmsHPROFILE handle = nullptr;
};

namespace {

// One pixel pipeline of a transform: made on first use of its two formats, kept with
// the transform. A pair the library refuses is remembered as refused.
struct Pipeline {
    IccPixelFormat in;
    IccPixelFormat out;
    cmsHTRANSFORM handle = nullptr;
};

// Reading tags and serialising a profile change the library's profile state; they are
// never run on one profile from two threads at once.
std::mutex& ProfileMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Takes the bytes from the highest down, so 0x52474220 becomes "RGB" followed by a space.
std::string SignatureText(cmsUInt32Number signature)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>((signature >> (24 - 8 * i)) & 0xFF);
    return text;
}

// The library's pixel type of a format, or 0 when it has none.
cmsUInt32Number LcmsFormat(const IccPixelFormat& format)
{
    cmsUInt32Number pixelType = 0;
    // Three channels suit Rgb, Lab, Xyz and Yxy; the other cases set their own count, and a format
    // whose channels differ is refused below.
    unsigned expected = 3;
    switch (format.space) {
    case IccSpace::Grey:
        pixelType = PT_GRAY;
        expected = 1;
        break;
    case IccSpace::Rgb: pixelType = PT_RGB; break;
    case IccSpace::Cmyk:
        pixelType = PT_CMYK;
        expected = 4;
        break;
    case IccSpace::Lab: pixelType = PT_Lab; break;
    case IccSpace::Xyz: pixelType = PT_XYZ; break;
    case IccSpace::Yxy: pixelType = PT_Yxy; break;
    case IccSpace::MultiChannel:
        if (format.channels < 2 || format.channels > 15)
            return 0;
        // The library numbers its multichannel types consecutively, so 5 channels give PT_MCH2 +
        // 3, which is PT_MCH5.
        pixelType = PT_MCH2 + (format.channels - 2);
        expected = format.channels;
        break;
    }
    if (format.channels != expected)
        return 0;
    cmsUInt32Number type = COLORSPACE_SH(pixelType) | CHANNELS_SH(format.channels);
    // One and two bytes are integers and four is a float. Any other width has no type here.
    switch (format.bytesPerChannel) {
    case 1:
    case 2: type |= BYTES_SH(format.bytesPerChannel); break;
    case 4: type |= FLOAT_SH(1) | BYTES_SH(4); break;
    default: return 0;
    }
    // The extra channel is as wide as the colour ones and is not counted among them: 8-bit RGB
    // with alpha has 3 channels plus 1 extra.
    if (format.extraByte)
        type |= EXTRA_SH(1);
    return type;
}

}  // namespace

struct IccTransform {
    // Both handles are borrowed from the caller's IccProfile objects; the destructor deletes the
    // pipelines but leaves the profiles open.
    cmsHPROFILE source = nullptr;
    cmsHPROFILE destination = nullptr;
    IccIntent intent = IccIntent::Perceptual;
    std::mutex mutex;  // guards pipelines
    std::vector<Pipeline> pipelines;

    ~IccTransform()
    {
        for (Pipeline& pipeline : pipelines) {
            if (pipeline.handle)
                cmsDeleteTransform(pipeline.handle);
        }
    }

    // The pipeline for the two formats, made when first asked for; null when refused.
    cmsHTRANSFORM PipelineFor(const IccPixelFormat& in, const IccPixelFormat& out)
    {
        // Held through the creation too, so two threads asking for the same new pair cannot build
        // it twice. The returned handle stays usable after unlocking, since entries are never
        // removed before the transform is destroyed.
        std::lock_guard<std::mutex> lock(mutex);
        for (const Pipeline& pipeline : pipelines) {
            if (pipeline.in == in && pipeline.out == out)
                return pipeline.handle;
        }
        const cmsUInt32Number inType = LcmsFormat(in);
        const cmsUInt32Number outType = LcmsFormat(out);
        cmsHTRANSFORM handle = nullptr;
        if (inType != 0 && outType != 0) {
            // Best quality: the finer precalculated tables; an alpha byte on both sides rides along.
            cmsUInt32Number flags = cmsFLAGS_HIGHRESPRECALC;
            if (in.extraByte && out.extraByte)
                flags |= cmsFLAGS_COPY_ALPHA;
            // Building a pipeline reads tags from both profiles, which other transforms may share.
            std::lock_guard<std::mutex> profileLock(ProfileMutex());
            handle = cmsCreateTransform(source, inType, destination, outType,
                                        static_cast<cmsUInt32Number>(intent), flags);
        }
        // Stored even when null, so a refused pair is answered from the list next time.
        pipelines.push_back(Pipeline{in, out, handle});
        return handle;
    }
};

// The library takes a 32-bit length, so a larger one is refused instead of being cut by the cast:
// 4294967296 would become 0.
IccProfile* IccOpenProfile(const void* bytes, std::size_t length)
{
    // The fixed header alone is 128 bytes.
    if (!bytes || length < 128 || length > UINT32_MAX)
        return nullptr;
    cmsHPROFILE handle = cmsOpenProfileFromMem(bytes, static_cast<cmsUInt32Number>(length));
    if (!handle)
        return nullptr;
    return new IccProfile{handle};
}

IccProfile* IccCreateSRGBProfile()
{
    cmsHPROFILE handle = cmsCreate_sRGBProfile();
    return handle ? new IccProfile{handle} : nullptr;
}

IccProfile* IccCreateLabProfile()
{
    cmsHPROFILE handle = cmsCreateLab4Profile(nullptr);  // null white point: D50
    return handle ? new IccProfile{handle} : nullptr;
}

void IccCloseProfile(IccProfile* profile)
{
    if (!profile)
        return;
    cmsCloseProfile(profile->handle);
    delete profile;
}

bool IccIsValidProfile(IccProfile* profile)
{
    if (!profile || !profile->handle)
        return false;
    std::lock_guard<std::mutex> lock(ProfileMutex());
    cmsHPROFILE handle = profile->handle;
    // Zero means the library has no pixel layout for the profile's colour space.
    if (cmsFormatterForColorspaceOfProfile(handle, 2, FALSE) == 0)
        return false;
    const cmsProfileClassSignature deviceClass = cmsGetDeviceClass(handle);
    if (deviceClass == cmsSigNamedColorClass)
        return false;
    // A device link holds one ready-made conversion in this tag, so the search by intent below
    // does not apply to it.
    if (deviceClass == cmsSigLinkClass)
        return cmsIsTag(handle, cmsSigAToB0Tag) != 0;
    // A single intent in a single direction is enough, so an input-only profile passes.
    for (cmsUInt32Number intent = INTENT_PERCEPTUAL; intent <= INTENT_ABSOLUTE_COLORIMETRIC; ++intent) {
        if (cmsIsIntentSupported(handle, intent, LCMS_USED_AS_INPUT) ||
            cmsIsIntentSupported(handle, intent, LCMS_USED_AS_OUTPUT))
            return true;
    }
    return false;
}

std::vector<std::uint8_t> IccSaveProfile(IccProfile* profile)
{
    std::vector<std::uint8_t> bytes;
    if (!profile || !profile->handle)
        return bytes;
    std::lock_guard<std::mutex> lock(ProfileMutex());
    cmsUInt32Number size = 0;
    // The first call, with no buffer, only measures; the second writes, and the vector is then
    // fitted to the size it reports.
    if (!cmsSaveProfileToMem(profile->handle, nullptr, &size) || size == 0)
        return bytes;
    bytes.resize(size);
    if (!cmsSaveProfileToMem(profile->handle, bytes.data(), &size))
        bytes.clear();
    else
        bytes.resize(size);
    return bytes;
}

// On false, info is left untouched.
bool IccReadHeader(IccProfile* profile, IccHeaderInfo& info)
{
    if (!profile || !profile->handle)
        return false;
    std::lock_guard<std::mutex> lock(ProfileMutex());
    cmsHPROFILE handle = profile->handle;
    info.version = cmsGetEncodedICCversion(handle);
    info.deviceClass = SignatureText(cmsGetDeviceClass(handle));
    info.colourSpace = SignatureText(cmsGetColorSpace(handle));
    info.connectionSpace = SignatureText(cmsGetPCS(handle));
    info.renderingIntent = cmsGetHeaderRenderingIntent(handle);
    return true;
}

std::string IccColourSpaceSignature(IccProfile* profile)
{
    if (!profile || !profile->handle)
        return "NONE";
    std::lock_guard<std::mutex> lock(ProfileMutex());
    return SignatureText(cmsGetColorSpace(profile->handle));
}

std::uint32_t IccProfileSize(IccProfile* profile)
{
    if (!profile || !profile->handle)
        return 0;
    std::lock_guard<std::mutex> lock(ProfileMutex());
    // A profile read from bytes keeps its header's size field with its reader.
    if (cmsIOHANDLER* io = cmsGetProfileIOhandler(profile->handle)) {
        if (io->ReportedSize > 0)
            return io->ReportedSize;
    }
    // With no recorded size, as for a built-in profile, serialising without a buffer yields the
    // length.
    cmsUInt32Number size = 0;
    return cmsSaveProfileToMem(profile->handle, nullptr, &size) ? size : 0;
}

std::vector<std::uint8_t> IccReadRawTag(IccProfile* profile, const char* signature, std::size_t maxBytes)
{
    std::vector<std::uint8_t> bytes;
    if (!profile || !profile->handle || !signature || std::strlen(signature) != 4)
        return bytes;
    cmsUInt32Number code = 0;
    // The reverse of SignatureText: "wtpt" becomes 0x77747074. The unsigned cast keeps a byte of
    // 0x80 or above from being sign-extended over the characters already packed.
    for (int i = 0; i < 4; ++i)
        code = (code << 8) | static_cast<unsigned char>(signature[i]);
    const auto tag = static_cast<cmsTagSignature>(code);
    std::lock_guard<std::mutex> lock(ProfileMutex());
    if (!cmsIsTag(profile->handle, tag))
        return bytes;
    // Asks for the size alone, so the limit is checked before memory is allocated.
    const cmsUInt32Number size = cmsReadRawTag(profile->handle, tag, nullptr, 0);
    if (size == 0 || size > maxBytes)
        return bytes;
    bytes.resize(size);
    const cmsUInt32Number read = cmsReadRawTag(profile->handle, tag, bytes.data(), size);
    // Trims to what was really read; a count beyond the buffer is treated as a failure and gives
    // an empty result.
    bytes.resize(read <= size ? read : 0);
    return bytes;
}

IccTransform* IccCreateTransform(IccProfile* source, IccProfile* destination, IccIntent intent)
{
    if (!source || !source->handle || !destination || !destination->handle)
        return nullptr;
    // Owned here until release, so each early return below frees it.
    auto transform = std::make_unique<IccTransform>();
    transform->source = source->handle;
    transform->destination = destination->handle;
    transform->intent = intent;
    // Whether the two profiles join at all is learnt from a cheap unoptimised pipeline in
    // their own spaces; the pipelines for real formats are made when first used.
    std::lock_guard<std::mutex> lock(ProfileMutex());
    const cmsUInt32Number inType = cmsFormatterForColorspaceOfProfile(source->handle, 2, FALSE);
    const cmsUInt32Number outType = cmsFormatterForColorspaceOfProfile(destination->handle, 2, FALSE);
    if (inType == 0 || outType == 0)
        return nullptr;
    // Calls the library directly because PipelineFor would lock the profile mutex already held
    // here, which is not recursive. The probe is deleted at once and never enters the pipeline
    // list.
    cmsHTRANSFORM probe =
        cmsCreateTransform(source->handle, inType, destination->handle, outType,
                           static_cast<cmsUInt32Number>(intent), cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    if (!probe)
        return nullptr;
    cmsDeleteTransform(probe);
    return transform.release();
}

void IccDeleteTransform(IccTransform* transform)
{
    delete transform;
}

// A null transform reports Perceptual.
IccIntent IccTransformIntent(const IccTransform* transform)
{
    return transform ? transform->intent : IccIntent::Perceptual;
}

bool IccTransformSupports(IccTransform* transform, const IccPixelFormat& in, const IccPixelFormat& out)
{
    return transform && transform->PipelineFor(in, out) != nullptr;
}

bool IccTransformPixels(IccTransform* transform, const IccPixelFormat& in, const IccPixelFormat& out,
                        const void* src, std::size_t srcStride, void* dst, std::size_t dstStride,
                        std::uint32_t width, std::uint32_t rows)
{
    // Strides are narrowed to 32 bits below, so larger ones are refused.
    if (!transform || !src || !dst || srcStride > UINT32_MAX || dstStride > UINT32_MAX)
        return false;
    cmsHTRANSFORM pipeline = transform->PipelineFor(in, out);
    if (!pipeline)
        return false;
    // Tested after the pipeline, so an empty area still returns false for unsupported formats.
    if (width == 0 || rows == 0)
        return true;
    // Runs without either mutex, so threads can convert through one pipeline in parallel. The two
    // zeros are plane strides, unused because LcmsFormat describes only interleaved pixels.
    cmsDoTransformLineStride(pipeline, src, dst, width, rows, static_cast<cmsUInt32Number>(srcStride),
                             static_cast<cmsUInt32Number>(dstStride), 0, 0);
    return true;
}

}  // namespace Platform
}  // namespace OrvalisSDK
