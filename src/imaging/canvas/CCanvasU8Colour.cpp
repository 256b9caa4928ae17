// The colour-managed operations of CCanvasU8: pixels matched to and from colour profiles,
// in-place profile conversion, planes and printing separations combined into colour
// images, and one colour's density. Profiles come from canvas tags: 3 the display's,
// any other non-zero tag sRGB, 0 not colour-managed.

#include "imaging/canvas/CCanvasU8.h"

#include "core/colour/Colour.h"
#include "core/reporting/CLogging.h"
#include "imaging/colour/CColourEngine.h"
#include "imaging/colour/CColourProfile.h"
#include "imaging/colour/CColourTransform.h"
#include "imaging/kernels/PixelKernels.h"

#include <memory>
#include <vector>

namespace OrvalisSDK {

namespace {

// The intent of every conversion here that is not given one.
constexpr int kRelativeColorimetric = 2;

bool BothRGB(const CColourTransform& transform)
{
    return QUEN_CHECK(transform.InputSpace() == CLR_RGB && transform.OutputSpace() == CLR_RGB,
                      "inSpc == CLR_RGB && outSpc == CLR_RGB");
}

// Alpha rides along as a fourth byte only beside RGB input.
bool CarriesAlpha(const CColourTransform& transform, uint32_t channels)
{
    return channels == 4 && transform.InputSpace() == CLR_RGB;
}

// Whether pixels of `channels` bytes are exactly what the transform reads.
bool ReadsPixelsOf(const CColourTransform& transform, uint32_t channels, bool alpha)
{
    const uint32_t bytes = CColourEngine::PixelBytes(transform.InputSpace(), alpha);
    return bytes != 0 && bytes == channels;
}

// Converts width x height pixels (srcStep apart) into result, a new canvas of the
// output layout. False, with result unusable, when anything fails.
bool ConvertInto(const CColourTransform& transform, const uint8_t* src, size_t srcStep, uint32_t width,
                 uint32_t height, bool alpha, CCanvasU8& result)
{
    const uint32_t outBytes = CColourEngine::PixelBytes(transform.OutputSpace(), alpha);
    if (outBytes == 0 || !result.Allocate(width, height, outBytes, 0))
        return false;
    return CColourEngine().ConvertPixels(transform, src, srcStep, result.PixelU8(0, 0, 0), result.Step(),
                                         width, height, alpha, alpha);
}

template <int N>
void Interleave(const uint8_t* const* planes, const int* steps, CCanvasU8& out)
{
    Kernels::InterleavePlanes<uint8_t, N>(
        planes, steps, out.PixelU8(0, 0, 0), static_cast<int>(out.Step()),
        Kernels::KSize{static_cast<int>(out.Width()), static_cast<int>(out.Height())});
}

}  // namespace

void CCanvasU8::ExportMatchedData(void* dest, size_t destStep, const CColourProfile* destProfile)
{
    CDataProxyLocker lock(this);
    Trace("Export matched data");
    QUEN_CHECK(m_channels == 3 || m_channels == 4, "Channels() == 3 || Channels() == 4");
    if (!m_data || !dest)
        return;
    if (m_colourProfile == 0 ||
        (destProfile && CColourEngine::ProfileForTag(m_colourProfile) == *destProfile)) {
        CopyRawData(dest, destStep);
        return;
    }
    CColourTransform transform(&CColourEngine::ProfileForTag(m_colourProfile), destProfile,
                               kRelativeColorimetric);
    if (!transform.IsValid())
        return;
    BothRGB(transform);
    const bool alpha = CarriesAlpha(transform, m_channels);
    const uint32_t outBytes = CColourEngine::PixelBytes(transform.OutputSpace(), alpha);
    // Rows are read in the input layout and written whole: both must fit.
    if (!ReadsPixelsOf(transform, m_channels, alpha) || outBytes == 0 ||
        !QUEN_CHECK(destStep >= size_t(m_roiWidth) * outBytes, "destStep >= row bytes"))
        return;
    CColourEngine().ConvertPixels(transform, PixelU8(0, 0, 0), m_step, static_cast<uint8_t*>(dest), destStep,
                                  m_roiWidth, m_roiHeight, alpha, alpha);
}

void CCanvasU8::ImportMatchedData(uint32_t width, uint32_t height, uint32_t channels, const uint8_t* src,
                                  size_t srcStep, const CColourProfile* srcProfile, int tag)
{
    CDataProxyLocker lock(this);
    Trace("Import matched data", float(width), float(height), float(channels));
    if (tag == 0) {
        ImportRawData(width, height, channels, src, srcStep, 0);
        return;
    }
    CColourTransform transform(srcProfile, &CColourEngine::ProfileForTag(tag), kRelativeColorimetric);
    if (!transform.IsValid())
        return;
    BothRGB(transform);
    const bool alpha = CarriesAlpha(transform, channels);
    if (!src || !ReadsPixelsOf(transform, channels, alpha) ||
        !QUEN_CHECK(uint64_t(srcStep) >= uint64_t(width) * channels, "srcStep >= width * channels"))
        return;
    // A failed conversion imports nothing rather than a black picture.
    CCanvasU8 result;
    if (ConvertInto(transform, src, srcStep, width, height, alpha, result))
        ImportRawData(width, height, result.Channels(), result.PixelU8(0, 0, 0), result.Step(), tag);
}

bool CCanvasU8::ConvertRGBColourProfile(int targetTag, int intent, const CColourProfile* sourceProfile)
{
    CDataProxyLocker lock(this);
    Trace("ConvertRGBColourProfile");
    if ((m_channels != 3 && m_channels != 4) || targetTag == 0)
        return false;
    if (!sourceProfile) {
        if (m_colourProfile == 0)
            return false;
        if (m_colourProfile == targetTag)
            return true;
    }
    const CColourProfile& target = CColourEngine::ProfileForTag(targetTag);
    const CColourProfile* source =
        sourceProfile ? sourceProfile : &CColourEngine::ProfileForTag(m_colourProfile);
    // One profile on both sides (sRGB standing for a display without a profile of its
    // own): the pixels already are what the target asks for.
    if (*source == target && source->ColourSpace() == CLR_RGB && source->IsValid()) {
        m_colourProfile = targetTag;
        return true;
    }
    CColourTransform transform(source, &target, intent);
    if (!transform.IsValid())
        return false;
    BothRGB(transform);
    const bool alpha = CarriesAlpha(transform, m_channels);
    if (!m_data || !ReadsPixelsOf(transform, m_channels, alpha))
        return false;
    // Converted aside first, so a failure leaves the canvas as it was.
    CCanvasU8 result;
    if (!ConvertInto(transform, PixelU8(0, 0, 0), m_step, m_roiWidth, m_roiHeight, alpha, result))
        return false;
    return ImportRawData(result.Width(), result.Height(), result.Channels(), result.PixelU8(0, 0, 0),
                         result.Step(), targetTag);
}

bool CCanvasU8::CombineChannels(CCanvas* planes[], uint32_t count, const CCanvas* alpha,
                                const CColourProfile* profile, int tag)
{
    Trace("CombineChannels");
    if (!planes || count < 1 || count > 4)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!planes[i])
            return false;
    }
    // This canvas, the planes and the alpha plane, taken together in the one fixed order.
    CDataProxy* proxies[6] = {this};
    std::copy(planes, planes + count, proxies + 1);
    proxies[count + 1] = alpha ? Proxy(*alpha) : nullptr;
    const CDataProxyLocker lock(proxies, count + 2);

    if (count <= 2) {
        Copy(*planes[0]);
        if (alpha) {
            RepChannel(3, 15);
            InsertAlpha(*alpha);
        }
        SetColourProfile(0);
        return true;
    }

    const CCanvas& first = *planes[0];
    if (first.ElemSize() != 1)
        return false;
    const uint32_t width = first.ROIWidth();
    const uint32_t height = first.ROIHeight();
    // Every plane is read over the first plane's region, each with its own row step.
    const uint8_t* rows[4] = {};
    int steps[4] = {};
    for (uint32_t i = 0; i < count; ++i) {
        const CCanvas& plane = *planes[i];
        if (!QUEN_CHECK(plane.ElemSize() == 1 && plane.Channels() == 1 && plane.HasPixels() &&
                            plane.ROIWidth() >= width && plane.ROIHeight() >= height,
                        "planes[i] is a 1-channel byte plane covering planes[0]"))
            return false;
        rows[i] = plane.DataU8(0);
        steps[i] = static_cast<int>(plane.Step());
    }
    CCanvasU8 interleaved(width, height, count, 0);
    if (!interleaved.HasPixels())
        return false;
    if (count == 3)
        Interleave<3>(rows, steps, interleaved);
    else
        Interleave<4>(rows, steps, interleaved);

    bool imported = false;
    if (tag != 0 && profile) {
        CColourTransform transform(profile, &CColourEngine::ProfileForTag(tag), kRelativeColorimetric);
        if (transform.IsValid()) {
            const int inSpc = transform.InputSpace();
            const int outSpc = transform.OutputSpace();
            QUEN_CHECK((inSpc == CLR_RGB || inSpc == CLR_CMYK || inSpc == CLR_LAB) && outSpc == CLR_RGB,
                       "(inSpc == CLR_RGB || inSpc == CLR_CMYK || inSpc == CLR_LAB) && outSpc == CLR_RGB");
            const bool carry = CarriesAlpha(transform, count);
            CCanvasU8 result;
            if (ReadsPixelsOf(transform, count, carry) &&
                ConvertInto(transform, interleaved.PixelU8(0, 0, 0), interleaved.Step(), width, height, carry,
                            result)) {
                if (!ImportRawData(width, height, result.Channels(), result.PixelU8(0, 0, 0), result.Step(),
                                   tag))
                    return false;
                imported = true;
            }
        }
    }
    // Without a usable transform the planes go in as they are.
    if (!imported &&
        !ImportRawData(width, height, count, interleaved.PixelU8(0, 0, 0), interleaved.Step(), tag))
        return false;
    if (alpha)
        InsertAlpha(*alpha);
    return true;
}

void CCanvasU8::FromCMYKSeparations(CCanvas* separations[], const int tags[], uint32_t count)
{
    Trace("FromCMYKSeparations", float(count));
    if (!separations || !tags || count == 0)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        if (!separations[i])
            return;
    }
    std::vector<CDataProxy*> proxies(separations, separations + count);
    proxies.push_back(this);
    const CDataProxyLocker lock(proxies.data(), proxies.size());
    const uint32_t width = separations[0]->ROIWidth();
    const uint32_t height = separations[0]->ROIHeight();
    for (uint32_t i = 1; i < count; ++i) {
        if (!QUEN_CHECK(width == separations[i]->ROIWidth() && height == separations[i]->ROIHeight(),
                        "width == (sepArray[i])->Width() && height == (sepArray[i])->Height()"))
            return;
    }

    CCanvasU8 cmyk(width, height, 4, 0);
    if (!cmyk.HasPixels())
        return;
    cmyk.SetWholeColour(CCanvasColour(0.0f, 0.0f, 0.0f, 0.0f));
    for (uint32_t i = 0; i < count; ++i) {
        const int channel = tags[i] - 5;  // 5 cyan, 6 magenta, 7 yellow, 8 black
        const CCanvas& separation = *separations[i];
        if (channel < 0 || channel > 3 || separation.ElemSize() != 1 || !separation.HasPixels())
            continue;
        // Worked on a copy: the caller's separation stays as it was.
        CCanvasU8 ink;
        if (!ink.ImportRawData(width, height, separation.Channels(), separation.DataU8(0), separation.Step(),
                               0))
            continue;
        if (ink.Channels() > 1)
            ink.ColourToGrey(nullptr);
        if (ink.Channels() != 1)
            continue;
        ink.Not();  // light values become ink amounts
        cmyk.InsertChannel(ink, uint32_t(channel));
    }

    const std::unique_ptr<CColourProfile> printing = NewEmbeddedCMYKProfile();
    CColourTransform transform(printing.get(), &CColourEngine::SRGBProfile(), kRelativeColorimetric);
    const int inSpc = transform.InputSpace();
    if ((inSpc == CLR_RGB || inSpc == CLR_CMYK) && transform.OutputSpace() == CLR_RGB &&
        transform.IsValid()) {
        const bool converted = CColourEngine().ConvertCanvas(transform, cmyk, *this);
        SetColourProfile(converted ? 1 : 0);
    }
}

void CCanvasU8::ExtractColourDensity(const Colour& colour)
{
    CDataProxyLocker lock(this);
    const float components[3] = {colour.Red(), colour.Green(), colour.Blue()};
    uint32_t channel = 0;
    for (uint32_t c = 1; c < 3; ++c) {
        if (components[c] < components[channel])
            channel = c;
    }
    const float density = 1.0f - components[channel];
    GetChannel(channel);
    // A colour without density (white) has nothing to stretch to full: the channel stays.
    if (!(density > 0.0f))
        return;
    Not();
    Scale(1.0f / density);
    Not();
}

}  // namespace OrvalisSDK
