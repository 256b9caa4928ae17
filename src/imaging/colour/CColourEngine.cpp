/*
 * Runs pixel rows, canvases and single colours through ICC transforms. Canvas conversion settles
 * the layouts and the destination buffer, then hands the rows to ConvertPixels, which also clears
 * the bytes the transform will not write. Colour lists go one colour at a time, each as a
 * one-pixel image, through an sRGB-to-monitor transform taken from a per-intent cache. The two
 * profiles are made under a once flag and the cached transforms under a mutex; both are
 * process-wide statics, so they outlive any one engine.
 */
#include "imaging/colour/CColourEngine.h"

#include "core/colour/Colour.h"
#include "core/colour/ColourSpaceTable.h"
#include "core/memory/CDataProxy.h"
#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvasU8.h"
#include "imaging/colour/CColourProfile.h"
#include "imaging/colour/CColourTransform.h"
#include "platform/LcmsColour.h"

#include <array>
#include <cstring>
#include <memory>
#include <mutex>

namespace OrvalisSDK {

namespace {

const char kUnrecognisedProfile[] =
    "!\"Unrecognised colour profile enum given. If you continue NULL will be returned\"";

struct SharedProfiles {
    std::unique_ptr<CColourProfile> srgb = NewSRGBProfile();
    std::unique_ptr<CColourProfile> monitor = NewMonitorProfile();
};

// Made exactly once, by whichever thread comes first; the others wait for it. Kept until
// unload.
const SharedProfiles& Shared()
{
    static std::once_flag once;
    static std::unique_ptr<const SharedProfiles> profiles;
    // If making the profiles throws, the once flag stays unset and the next caller tries again;
    // the pointer is assigned only after both exist.
    std::call_once(once, [] { profiles = std::make_unique<const SharedProfiles>(); });
    return *profiles;
}

// One colour through the transform into out, which keeps its profile code.
bool TranslateColour(const CColourTransform& transform, const Colour& in, Colour& out)
{
    Platform::IccPixelFormat inFormat;
    Platform::IccPixelFormat outFormat;
    const int outSpace = transform.OutputSpace();
    const unsigned outChannels = static_cast<unsigned>(transform.OutputChannels());
    // The input layout comes from the colour itself, the output layout from the transform. Both
    // failure returns come before out is written, so a failed colour leaves its destination as it
    // was.
    if (!DeviceRecordFormat(in.ColourSpace(), in.NumChannels(), inFormat) ||
        !DeviceRecordFormat(outSpace, outChannels, outFormat))
        return false;
    const DeviceColour record = in.ToDeviceColour();
    DeviceColour result;
    // The record is passed as an image of one pixel and one row, so its size serves as the stride.
    if (!Platform::IccTransformPixels(transform.Handle(), inFormat, outFormat, record.raw, sizeof record.raw,
                                      result.raw, sizeof result.raw, 1, 1))
        return false;
    out.FromDeviceColour(result, outSpace, outChannels, out.Profile());
    return true;
}

// A Lab colour tagged 5 travels as RGB.
Colour Prepared(const Colour& colour)
{
    if (colour.ColourSpace() == CLR_LAB && colour.Profile() == 5)
        return colour.ToRGB();
    return colour;
}

}  // namespace

CColourEngine::CColourEngine()
{
    Shared();
}

CColourEngine::~CColourEngine() = default;

const CColourProfile& CColourEngine::SRGBProfile()
{
    return *Shared().srgb;
}

const CColourProfile& CColourEngine::MonitorProfile()
{
    return *Shared().monitor;
}

const CColourProfile& CColourEngine::ProfileForTag(int tag)
{
    return tag == 3 ? MonitorProfile() : SRGBProfile();
}

const CColourTransform& CColourEngine::CachedTransform(int intent)
{
    static std::mutex mutex;
    static std::array<std::unique_ptr<CColourTransform>, 4> transforms;
    // The result indexes four slots, so it must lie in 0 to 3; intents mapped to the same number
    // share one transform.
    const int slot = CColourTransform::IccIntentFor(intent);
    // Held over both the test and the making, so two threads cannot fill one slot twice. A filled
    // slot is never replaced, which keeps the returned reference valid after the lock is released.
    std::lock_guard<std::mutex> lock(mutex);
    if (!transforms[slot])
        transforms[slot] = std::make_unique<CColourTransform>(&SRGBProfile(), &MonitorProfile(), intent);
    return *transforms[slot];
}

std::uint32_t CColourEngine::PixelBytes(int space, bool alpha)
{
    Platform::IccPixelFormat format;
    if (!PixelFormatOfSpace(space, alpha, format))
        return 0;
    return format.channels + (format.extraByte ? 1 : 0);
}

bool CColourEngine::ConvertPixels(const CColourTransform& transform, const std::uint8_t* src,
                                  std::size_t srcStride, std::uint8_t* dst, std::size_t dstStride,
                                  std::uint32_t width, std::uint32_t rows, bool srcHasAlpha,
                                  bool dstHasAlpha) const
{
    const int inSpc = transform.InputSpace();
    const int outSpc = transform.OutputSpace();
    QUEN_CHECK(inSpc == CLR_RGB || inSpc == CLR_CMYK || inSpc == CLR_LAB,
               "inSpc == CLR_RGB || inSpc == CLR_CMYK || inSpc == CLR_LAB");
    QUEN_CHECK(outSpc == CLR_RGB || outSpc == CLR_CMYK, "outSpc == CLR_RGB || outSpc == CLR_CMYK");
    if (!dst)
        return false;
    const std::size_t total = dstStride * rows;
    Platform::IccPixelFormat in;
    Platform::IccPixelFormat out;
    // The order matters: the PixelFormatOfSpace calls fill in and out, which IccTransformSupports
    // then reads. A stride may be longer than the packed row but not shorter, or rows would
    // overlap.
    const bool supported = transform.IsValid() && src && PixelFormatOfSpace(inSpc, srcHasAlpha, in) &&
                           PixelFormatOfSpace(outSpc, dstHasAlpha, out) &&
                           srcStride >= std::size_t(width) * PixelBytes(inSpc, srcHasAlpha) &&
                           dstStride >= std::size_t(width) * PixelBytes(outSpc, dstHasAlpha) &&
                           Platform::IccTransformSupports(transform.Handle(), in, out);
    // A refused conversion still zeroes the whole destination, padding included, so the caller
    // never sees stale memory.
    if (!supported) {
        std::memset(dst, 0, total);
        return false;
    }
    // The conversion writes every byte of every pixel except an alpha byte that has no
    // source; only those and the row ends need clearing.
    if (out.extraByte && !in.extraByte) {
        // Must come before the conversion, which then overwrites the colour bytes and leaves each
        // alpha byte at 0.
        std::memset(dst, 0, total);
    } else {
        // For example, 10 RGB pixels without alpha use 30 bytes; with a stride of 32 the last 2
        // bytes of each row are cleared.
        const std::size_t used = std::size_t(width) * PixelBytes(outSpc, dstHasAlpha);
        if (used < dstStride) {
            for (std::uint32_t y = 0; y < rows; ++y)
                std::memset(dst + y * dstStride + used, 0, dstStride - used);
        }
    }
    return Platform::IccTransformPixels(transform.Handle(), in, out, src, srcStride, dst, dstStride, width,
                                        rows);
}

bool CColourEngine::ConvertCanvas(const CColourTransform& transform, CCanvasU8& src, CCanvasU8& dst) const
{
    const int inSpc = transform.InputSpace();
    const int outSpc = transform.OutputSpace();
    QUEN_CHECK((inSpc == CLR_RGB || inSpc == CLR_CMYK || inSpc == CLR_LAB) &&
                   (outSpc == CLR_RGB || outSpc == CLR_CMYK),
               "(inSpc == CLR_RGB || inSpc == CLR_CMYK || inSpc == CLR_LAB) && (outSpc == CLR_RGB || "
               "outSpc == CLR_CMYK)");
    QUEN_CHECK(src.Channels() == 3 || src.Channels() == 4,
               "srcCanvas.Channels() == 3 || srcCanvas.Channels() == 4");
    if (!transform.IsValid())
        return false;
    // Both canvases are locked before any pixel pointer is taken and stay so until return.
    CDataProxyLocker srcLock({&src, &dst});
    // A fourth channel counts as alpha only for RGB input; in a CMYK source it is K and must be
    // converted.
    const bool alpha = src.Channels() == 4 && inSpc == CLR_RGB;
    const std::uint32_t inBytes = PixelBytes(inSpc, alpha);
    const std::uint32_t outBytes = PixelBytes(outSpc, alpha);
    // The source rows are read in the input space's layout: its pixels must be exactly that wide.
    if (!src.HasPixels() || inBytes == 0 || inBytes != src.Channels() || outBytes == 0)
        return false;
    Platform::IccPixelFormat in;
    Platform::IccPixelFormat out;
    PixelFormatOfSpace(inSpc, alpha, in);
    PixelFormatOfSpace(outSpc, alpha, out);
    // Tested here although ConvertPixels tests it too: by then dst may have been reallocated, and
    // a refusal must leave it unchanged.
    if (!Platform::IccTransformSupports(transform.Handle(), in, out))
        return false;
    const std::uint32_t width = src.ROIWidth();
    const std::uint32_t height = src.ROIHeight();
    // Straight into the destination when it is another canvas that can take the whole
    // result; otherwise through a canvas of its own, so the source is read whole first.
    if (&dst != &src && dst.ROIIsWholeImage()) {
        if (!dst.Allocate(width, height, outBytes, 0) || !dst.ROIIsWholeImage())
            return false;
        return ConvertPixels(transform, src.PixelU8(0, 0, 0), src.Step(), dst.PixelU8(0, 0, 0), dst.Step(),
                             width, height, alpha, alpha);
    }
    CCanvasU8 result;
    if (!result.Allocate(width, height, outBytes, 0) ||
        !ConvertPixels(transform, src.PixelU8(0, 0, 0), src.Step(), result.PixelU8(0, 0, 0), result.Step(),
                       width, height, alpha, alpha))
        return false;
    return dst.ImportRawData(width, height, outBytes, result.PixelU8(0, 0, 0), result.Step(), 0);
}

bool CColourEngine::ConvertColours(const Colour* src, std::uint32_t count, Colour* dst, int intent) const
{
    if (!src || !dst)
        return false;
    // Every colour goes sRGB -> display: one transform per intent for the process, since making one
    // costs far more than converting a colour (it was a large part of an engine's start-up).
    const CColourTransform* transform = nullptr;
    bool converted = false;
    bool failed = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Copied before dst[i] is written, so src and dst may be the same array.
        const Colour colour = Prepared(src[i]);
        if (colour.Profile() > 1) {
            QUEN_CHECK(false, kUnrecognisedProfile);
            dst[i] = colour;
            continue;
        }
        // Fetched at the first colour that needs it, so a list holding only copied colours makes
        // no transform.
        if (!transform) {
            transform = &CachedTransform(intent);
            if (!transform->IsValid())
                return false;
        }
        if (TranslateColour(*transform, colour, dst[i]))
            converted = true;
        else
            failed = true;
    }
    // Copied colours count as neither: profile codes 0, 2, 1 can still give true, while a list of
    // only 2s, or an empty one, gives false.
    return converted && !failed;
}

bool CColourEngine::ConvertColoursCached(const Colour* src, std::uint32_t count, Colour* dst,
                                         int intent) const
{
    if (!src || !dst || count == 0)
        return false;
    const CColourTransform& transform = CachedTransform(intent);
    if (!transform.IsValid())
        return false;
    bool failed = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Colour colour = Prepared(src[i]);
        // One failure does not stop the loop; the remaining colours are still converted and only
        // the result turns false.
        if (!TranslateColour(transform, colour, dst[i]))
            failed = true;
    }
    return !failed;
}

}  // namespace OrvalisSDK
