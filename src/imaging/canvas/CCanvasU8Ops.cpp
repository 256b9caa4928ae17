// CCanvasU8: pixel, fill, channel, noise, blend, arithmetic, comparison and palette
// operations. The pixel work is done by the byte kernels of the canvas's row; this file adds
// the argument checks and locking.

#include "imaging/canvas/CCanvasU8.h"

#include "core/memory/CDataManager.h"
#include "core/reporting/CLogging.h"
#include "imaging/canvas/CanvasKernelTable.h"
#include "imaging/canvas/CanvasOpHelpers.h"
#include "imaging/kernels/PixelKernels.h"

#include <algorithm>
#include <cstring>

namespace OrvalisSDK {

using Kernels::KSize;
using namespace CanvasOps;

namespace {

// A weight t in 0..1 as the byte t * 255, truncated.
uint8_t WeightByte(float t)
{
    const float w = t * 255.0f;
    // Both ends are clamped before the cast, because converting a float outside the byte range is
    // undefined. A weight of 0.5 gives 127.5 and becomes 127, 1.0 and above give 255, and a
    // negative t gives 0. A NaN fails both comparisons and also ends as 0.
    return w >= 255.0f ? 255 : w > 0.0f ? static_cast<uint8_t>(w) : 0;
}

}  // namespace

// ---------------------------------------------------------------- pixels and fills

CCanvasColour CCanvasU8::GetPixel(uint32_t x, uint32_t y) const
{
    // A const canvas reaches the locker through Proxy(), while the methods that change the canvas
    // pass this directly. The same split holds for the operands further down: const references go
    // through Proxy(), and a writable result is passed by address.
    CDataProxyLocker lock(Proxy(*this));
    return ReadRoiPixel<uint8_t>(*this, x, y);
}

void CCanvasU8::SetPixel(uint32_t x, uint32_t y, const CCanvasColour& colour)
{
    // The lock is taken before the helper touches the pixels and is held until the method returns,
    // as in the other methods here.
    CDataProxyLocker lock(this);
    WriteRoiPixel<uint8_t>(*this, x, y, colour);
}

void CCanvasU8::SetWholeColour(const CCanvasColour& colour)
{
    CDataProxyLocker lock(this);
    Trace("Set whole colour");
    const CanvasDirectKernelsU8* direct = DirectKernels();
    // An empty canvas or an absent kernel makes the call a silent no-op. The direct table itself
    // can be null, so it is tested before its entry is read.
    if (!m_data || !direct || !direct->setColour)
        return;
    // The colour is converted once to the canvas's own channel count. The buffer holds four bytes,
    // so m_channels must not exceed 4, and the bytes of channels the canvas lacks stay 0.
    uint8_t value[4] = {};
    colour.ToU8Pixel(value, m_channels);
    direct->setColour(value, DataU8(0), StepOf(*this), RoiOf(*this));
}

void CCanvasU8::SetMaskedColour(const CCanvasColour& colour, const CCanvas& mask)
{
    // Both canvases are locked together, before any pixel pointer is taken from either, and stay
    // locked while the kernel runs.
    CDataProxyLocker lock({this, Proxy(mask)});
    Trace("Set masked colour");
    const CanvasDirectKernelsU8* direct = DirectKernels();
    if (!m_data || !direct || !direct->setColourMasked)
        return;
    // The mask is walked in step with this canvas's ROI, so it has to be an 8-bit, one-channel
    // canvas of at least that size. A mask that does not fit is reported and no pixel is written.
    if (!QUEN_CHECK(IsOperandOf<uint8_t>(mask, 1, m_roiWidth, m_roiHeight),
                    "mask is a 1-channel canvas covering the ROI"))
        return;
    uint8_t value[4] = {};
    colour.ToU8Pixel(value, m_channels);
    direct->setColourMasked(value, DataU8(0), StepOf(*this), RoiOf(*this), mask.DataU8(0), StepOf(mask));
}

void CCanvasU8::CopyWithMask(const CCanvas& source, const CCanvas& mask)
{
    CDataProxyLocker lock({this, Proxy(source), Proxy(mask)});
    Trace("Copy with mask");
    // The canvas takes on the source's shape and colour profile only when both regions are whole
    // images and the shapes differ. A narrowed ROI on either side means a copy into part of the
    // existing image, so that image must survive. A source without channels never triggers the
    // reallocation. This step comes first because the pixel test, the choice of kernel row and the
    // operand checks below must all see the new shape.
    if (ROIIsWholeImage() && source.ROIIsWholeImage() && source.Channels() != 0 &&
        (m_width != source.Width() || m_height != source.Height() || m_channels != source.Channels()))
        Allocate(source.Width(), source.Height(), source.Channels(), source.ColourProfile());
    if (!m_data || !KernelRow()->copyMasked)
        return;
    if (!QUEN_CHECK(IsOperandOf<uint8_t>(source, m_channels, m_roiWidth, m_roiHeight), "source covers ROI") ||
        !QUEN_CHECK(IsOperandOf<uint8_t>(mask, 1, m_roiWidth, m_roiHeight),
                    "mask is a 1-channel canvas covering the ROI"))
        return;
    KernelRow()->copyMasked(source.DataU8(0), StepOf(source), DataU8(0), StepOf(*this), RoiOf(*this),
                            mask.DataU8(0), StepOf(mask));
}

// ---------------------------------------------------------------- channels

void CCanvasU8::RepChannel(uint32_t channels, uint32_t channelMask)
{
    CDataProxyLocker lock(this);
    Trace("RepChannel", float(channels), float(channelMask));
    // Only a one-channel canvas can be spread, and only to 3 or 4 channels; any other request
    // leaves it unchanged. The result has the size of the ROI, so pixels outside a narrowed region
    // are dropped.
    if (!m_data || m_channels != 1 || (channels != 3 && channels != 4))
        return;
    CCanvasU8 result(m_roiWidth, m_roiHeight, channels, 0);
    if (!result.m_data)
        return;
    // The row comes from the result and not from this canvas, because these kernels step over the
    // result's 3 or 4 interleaved channels.
    const CanvasKernelRowU8* row = result.KernelRow();
    // Bit c of channelMask decides whether channel c receives the grey plane or zero. With 3
    // channels and a mask of 5 (binary 101), channels 0 and 2 get the plane and channel 1 is
    // cleared. With 4 channels and a mask of 7, the fourth channel is 0. Each channel is written
    // one way or the other, so no byte of the new image stays undefined.
    for (uint32_t c = 0; c < channels; ++c) {
        if (channelMask & (1u << c))
            row->copyPlaneToChannel(DataU8(0), StepOf(*this), result.DataU8(c), StepOf(result),
                                    RoiOf(result));
        else
            row->setChannel(0, result.DataU8(c), StepOf(result), RoiOf(result));
    }
    // The swap comes last, since the loop still reads this canvas's pixels. A failed allocation
    // has already returned by now with the canvas untouched.
    TakeData(result);
}

void CCanvasU8::GetChannel(uint32_t channel)
{
    CDataProxyLocker lock(this);
    Trace("GetChannel", float(channel));
    // One-channel and two-channel canvases are left as they are, so a caller that needs a single
    // channel has to test the count again afterwards, as the compare methods do.
    if (!m_data || (m_channels != 3 && m_channels != 4) || channel >= m_channels)
        return;
    CCanvasU8 result(m_roiWidth, m_roiHeight, 1, 0);
    if (!result.m_data)
        return;
    // DataU8(channel) points at the wanted byte of the first ROI pixel, and the kernel steps from
    // there by whole pixels of this canvas. The kernel row is therefore this canvas's own, unlike
    // in RepChannel, where the interleaved side is the result.
    KernelRow()->copyChannelToPlane(DataU8(channel), StepOf(*this), result.DataU8(0), StepOf(result),
                                    RoiOf(result));
    TakeData(result);
}

CCanvas* CCanvasU8::ExtractChannel(uint32_t channel)
{
    CDataProxyLocker lock(this);
    Trace("ExtractChannel", float(channel));
    // Unlike GetChannel, this hands the plane back as a new canvas. The caller owns it and must
    // expect null; ResizeInto holds it in a unique_ptr and tests it.
    return ExtractChannelOf(*this, KernelRow(), channel);
}

void CCanvasU8::InsertChannel(const CCanvas& oneChannel, uint32_t channel)
{
    CDataProxyLocker lock({this, Proxy(oneChannel)});
    Trace("InsertChannel", float(channel));
    InsertChannelOf(*this, KernelRow(), oneChannel, channel);
}

void CCanvasU8::CopyChannel(const CCanvas& from, uint32_t fromChannel, uint32_t toChannel)
{
    CDataProxyLocker lock({this, Proxy(from)});
    Trace("CopyChannel", float(fromChannel), float(toChannel));
    CopyChannelOf<uint8_t>(*this, from, fromChannel, toChannel);
}

bool CCanvasU8::MergeSubBlock(const CCanvas& block, int32_t x, int32_t y)
{
    CDataProxyLocker lock({this, Proxy(block)});
    Trace("Merge a canvas into main canvas");
    return MergeBlockInto<uint8_t>(*this, block, x, y,
                                   "CanvasU8: SubBlock canvas is larger than main canvas!");
}

// ---------------------------------------------------------------- noise

void CCanvasU8::AddUniformNoise(const CCanvasColour& low, const CCanvasColour& high, uint32_t* seed)
{
    CDataProxyLocker lock(this);
    Trace("Add uniform noise");
    if (!m_data || !KernelRow()->addUniformNoise)
        return;
    // Each limit is converted as a one-channel pixel, so a single pair of bytes describes the
    // noise for the whole canvas rather than a range for each channel.
    uint8_t lo = 0;
    uint8_t hi = 0;
    low.ToU8Pixel(&lo, 1);
    high.ToU8Pixel(&hi, 1);
    // Without a caller's seed the kernel starts from 0 on every call, and whatever it leaves in
    // the local variable is discarded. A caller who wants to control the sequence passes its own
    // variable, which the kernel gets by pointer.
    uint32_t localSeed = 0;
    KernelRow()->addUniformNoise(DataU8(0), StepOf(*this), RoiOf(*this), lo, hi, seed ? seed : &localSeed);
}

void CCanvasU8::AddGaussianNoise(const CCanvasColour& mean, const CCanvasColour& deviation, uint32_t* seed)
{
    CDataProxyLocker lock(this);
    Trace("Add gaussian noise");
    if (!m_data || !KernelRow()->addGaussianNoise)
        return;
    uint8_t m = 0;
    uint8_t d = 0;
    // As with uniform noise, mean and deviation are each reduced to one byte. The deviation is
    // thus expressed on the same byte scale as the pixels.
    mean.ToU8Pixel(&m, 1);
    deviation.ToU8Pixel(&d, 1);
    uint32_t localSeed = 0;
    KernelRow()->addGaussianNoise(DataU8(0), StepOf(*this), RoiOf(*this), m, d, seed ? seed : &localSeed);
}

void CCanvasU8::ModulatePerlinNoise(float persistence, float wavelength, float lacunarity, float scale,
                                    int octaves, float offset)
{
    CDataProxyLocker lock(this);
    Trace("Modulate perlin noise");
    const CanvasDirectKernelsU8* direct = DirectKernels();
    if (!m_data || !direct || !direct->modulateFractalNoise)
        return;
    float px = 0.0f;
    float py = 0.0f;
    PixelsPerMm(px, py);
    Kernels::SFractalNoise params;
    params.persistence = persistence;
    params.wavelength = wavelength;
    params.lacunarity = lacunarity;
    params.scale = scale;
    params.octaves = octaves;
    params.offset = offset;
    // The kernel wants the distance between pixels, not the density, so the resolution is
    // inverted: 4 pixels per millimetre become a step of 0.25. Horizontal and vertical steps are
    // passed separately because the two resolutions may differ.
    direct->modulateFractalNoise(DataU8(0), StepOf(*this), RoiOf(*this), 1.0f / px, 1.0f / py, 0.0f, params);
}

// ---------------------------------------------------------------- blends

void CCanvasU8::LerpToColourMasked(const CCanvasColour& colour, float t, const CCanvas& mask)
{
    CDataProxyLocker lock({this, Proxy(mask)});
    Trace("Lerp to colour masked", t);
    if (!m_data || !KernelRow()->blendColourMasked)
        return;
    if (!QUEN_CHECK(IsOperandOf<uint8_t>(mask, 1, m_roiWidth, m_roiHeight),
                    "mask is a 1-channel canvas covering the ROI"))
        return;
    // The colour is the same for the whole call, and the mask selects where it is applied. The
    // constant weight goes in as a byte, so t is resolved in steps of 1/255.
    uint8_t value[4] = {};
    colour.ToU8Pixel(value, m_channels);
    KernelRow()->blendColourMasked(value, DataU8(0), StepOf(*this), RoiOf(*this), WeightByte(t),
                                   mask.DataU8(0), StepOf(mask));
}

void CCanvasU8::LerpToCanvasMasked(const CCanvas& source, float t, const CCanvas& mask)
{
    CDataProxyLocker lock({this, Proxy(source), Proxy(mask)});
    Trace("Lerp to canvas masked", t);
    if (!m_data || !KernelRow()->blendImageMasked)
        return;
    if (!QUEN_CHECK(IsOperandOf<uint8_t>(source, m_channels, m_roiWidth, m_roiHeight), "source covers ROI") ||
        !QUEN_CHECK(IsOperandOf<uint8_t>(mask, 1, m_roiWidth, m_roiHeight),
                    "mask is a 1-channel canvas covering the ROI"))
        return;
    KernelRow()->blendImageMasked(source.DataU8(0), StepOf(source), DataU8(0), StepOf(*this), RoiOf(*this),
                                  WeightByte(t), mask.DataU8(0), StepOf(mask));
}

void CCanvasU8::LerpToColour(const CCanvasColour& colour, float t)
{
    CDataProxyLocker lock(this);
    Trace("Lerp to colour", t);
    if (!m_data || !KernelRow()->blendColour)
        return;
    uint8_t value[4] = {};
    colour.ToU8Pixel(value, m_channels);
    KernelRow()->blendColour(value, DataU8(0), StepOf(*this), RoiOf(*this), WeightByte(t));
}

void CCanvasU8::LerpToCanvas(const CCanvas& source, float t)
{
    CDataProxyLocker lock({this, Proxy(source)});
    Trace("Lerp to canvas", t);
    if (!m_data || !KernelRow()->blendImage)
        return;
    if (!QUEN_CHECK(IsOperandOf<uint8_t>(source, m_channels, m_roiWidth, m_roiHeight), "source covers ROI"))
        return;
    KernelRow()->blendImage(source.DataU8(0), StepOf(source), DataU8(0), StepOf(*this), RoiOf(*this),
                            WeightByte(t));
}

bool CCanvasU8::LerpToColourWeighted(const CCanvasColour& colour, const CCanvas& weights)
{
    CDataProxyLocker lock({this, Proxy(weights)});
    Trace("Lerp to colour weighted");
    // Unsuitable operands are answered with false instead of a reported check, and the pixels are
    // still untouched at that point, so the caller can choose another route. The weights canvas
    // supplies one byte for each pixel in place of the single t of LerpToColour.
    if (!m_data || !KernelRow()->blendColourWeighted ||
        !IsOperandOf<uint8_t>(weights, 1, m_roiWidth, m_roiHeight))
        return false;
    uint8_t value[4] = {};
    colour.ToU8Pixel(value, m_channels);
    KernelRow()->blendColourWeighted(value, DataU8(0), StepOf(*this), RoiOf(*this), weights.DataU8(0),
                                     StepOf(weights));
    return true;
}

bool CCanvasU8::LerpToCanvasWeighted(const CCanvas& source, const CCanvas& weights)
{
    CDataProxyLocker lock({this, Proxy(source), Proxy(weights)});
    Trace("Lerp to canvas weighted");
    // Source and weights are tested separately because their channel counts differ: the source
    // must match this canvas, while the weights must have one channel.
    if (!m_data || !KernelRow()->blendImageWeighted ||
        !IsOperandOf<uint8_t>(source, m_channels, m_roiWidth, m_roiHeight) ||
        !IsOperandOf<uint8_t>(weights, 1, m_roiWidth, m_roiHeight))
        return false;
    KernelRow()->blendImageWeighted(source.DataU8(0), StepOf(source), DataU8(0), StepOf(*this), RoiOf(*this),
                                    weights.DataU8(0), StepOf(weights));
    return true;
}

void CCanvasU8::AlphaComp(const CCanvas& other, float alphaA, float alphaB, int type)
{
    CDataProxyLocker lock({this, Proxy(other)});
    Trace("AlphaComp", alphaA, alphaB, float(type));
    // A refused call returns before the last line, so the canvas keeps both its pixels and its
    // colour profile.
    if (!m_data || !KernelRow()->alphaCompConst)
        return;
    if (!QUEN_CHECK(IsOperandOf<uint8_t>(other, m_channels, m_roiWidth, m_roiHeight), "other covers ROI"))
        return;
    // Composed in place over the ROI: a narrowed region keeps the pixels around it. The
    // composite belongs to neither operand's profile, so it is untagged like every result
    // built from a fresh image.
    KernelRow()->alphaCompConst(DataU8(0), StepOf(*this), WeightByte(alphaA), other.DataU8(0), StepOf(other),
                                WeightByte(alphaB), DataU8(0), StepOf(*this), RoiOf(*this), type);
    m_colourProfile = 0;
}

// ---------------------------------------------------------------- arithmetic

void CCanvasU8::Mean2(const CCanvas& a, const CCanvas& b)
{
    CDataProxyLocker lock({this, Proxy(a), Proxy(b)});
    Trace("Mean2");
    const CanvasDirectKernelsU8* direct = DirectKernels();
    if (!m_data || !direct || !direct->mean3)
        return;
    if (!QUEN_CHECK(IsOperandOf<uint8_t>(a, m_channels, m_roiWidth, m_roiHeight) &&
                        IsOperandOf<uint8_t>(b, m_channels, m_roiWidth, m_roiHeight),
                    "operands cover ROI"))
        return;
    // Three images take part: a, b and this canvas, which also receives the result. Mean1 does the
    // same with one other canvas, hence the kernel mean2 there.
    direct->mean3(a.DataU8(0), StepOf(a), b.DataU8(0), StepOf(b), DataU8(0), StepOf(*this), RoiOf(*this));
}

void CCanvasU8::Mean1(const CCanvas& a)
{
    CDataProxyLocker lock({this, Proxy(a)});
    Trace("Mean1");
    const CanvasDirectKernelsU8* direct = DirectKernels();
    if (!m_data || !direct || !direct->mean2)
        return;
    if (!QUEN_CHECK(IsOperandOf<uint8_t>(a, m_channels, m_roiWidth, m_roiHeight), "operand covers ROI"))
        return;
    direct->mean2(a.DataU8(0), StepOf(a), DataU8(0), StepOf(*this), RoiOf(*this));
}

void CCanvasU8::Scale(float factor)
{
    CDataProxyLocker lock(this);
    Trace("Scale", factor);
    // A factor of exactly 1 would map each byte to itself, so the pass over the pixels is skipped.
    if (factor == 1.0f)
        return;
    if (factor <= 0.0f) {
        // A zero or negative factor becomes a plain fill whose fourth component is 1, not 0, so a
        // fourth channel is not scaled down to zero along with the colours. SetWholeColour takes
        // its own lock while this one is held, so the lock has to allow nesting on one canvas.
        SetWholeColour(CCanvasColour(0.0f, 0.0f, 0.0f, 1.0f));
        return;
    }
    const CanvasDirectKernelsU8* direct = DirectKernels();
    if (!m_data || !direct || !direct->applyLut)
        return;
    uint8_t table[256];
    // The result depends on the byte value alone, so the float work is done 256 times whatever the
    // image size. Products are truncated and capped: with a factor of 1.5, 101 gives 151.5 and
    // becomes 151, while 170 gives 255 and 200 is held at 255. A NaN factor passes the earlier
    // tests and fills the table with zeros.
    for (int v = 0; v < 256; ++v) {
        const float scaled = float(v) * factor;
        table[v] = scaled >= 255.0f ? 255 : scaled > 0.0f ? static_cast<uint8_t>(scaled) : 0;
    }
    direct->applyLut(table, DataU8(0), StepOf(*this), RoiOf(*this));
}

void CCanvasU8::AddColour(const CCanvasColour& colour)
{
    CDataProxyLocker lock(this);
    Trace("Add colour");
    const CanvasDirectKernelsU8* direct = DirectKernels();
    if (!m_data || !direct || !direct->addConst)
        return;
    uint8_t value[4] = {};
    colour.ToU8Pixel(value, m_channels);
    direct->addConst(value, DataU8(0), StepOf(*this), RoiOf(*this), 0);
}

void CCanvasU8::SubColour(const CCanvasColour& colour)
{
    CDataProxyLocker lock(this);
    Trace("Sub colour");
    const CanvasDirectKernelsU8* direct = DirectKernels();
    if (!m_data || !direct || !direct->subConst)
        return;
    uint8_t value[4] = {};
    colour.ToU8Pixel(value, m_channels);
    direct->subConst(value, DataU8(0), StepOf(*this), RoiOf(*this), 0);
}

void CCanvasU8::MultiplyColour(const CCanvasColour& colour)
{
    CDataProxyLocker lock(this);
    Trace("Multiply colour");
    const CanvasDirectKernelsU8* direct = DirectKernels();
    if (!m_data || !direct || !direct->mulConstScale)
        return;
    uint8_t value[4] = {};
    colour.ToU8Pixel(value, m_channels);
    direct->mulConstScale(value, DataU8(0), StepOf(*this), RoiOf(*this));
}

void CCanvasU8::AddCanvas(const CCanvas& other)
{
    CDataProxyLocker lock({this, Proxy(other)});
    Trace("Add canvas");
    // The channel counts are compared before the pixel test, so a mismatch is reported even when
    // this canvas is empty. The size check that follows is reached only if there are pixels and a
    // kernel to use.
    if (!QUEN_CHECK(Channels() == other.Channels(), "Channels() == b.Channels()"))
        return;
    if (!m_data || !KernelRow()->addSat ||
        !QUEN_CHECK(IsOperandOf<uint8_t>(other, m_channels, m_roiWidth, m_roiHeight), "operand covers ROI"))
        return;
    KernelRow()->addSat(other.DataU8(0), StepOf(other), DataU8(0), StepOf(*this), RoiOf(*this), 0);
}

void CCanvasU8::SubCanvas(const CCanvas& other)
{
    CDataProxyLocker lock({this, Proxy(other)});
    Trace("Sub canvas");
    if (!QUEN_CHECK(Channels() == other.Channels(), "Channels() == b.Channels()"))
        return;
    if (!m_data || !KernelRow()->subSat ||
        !QUEN_CHECK(IsOperandOf<uint8_t>(other, m_channels, m_roiWidth, m_roiHeight), "operand covers ROI"))
        return;
    KernelRow()->subSat(other.DataU8(0), StepOf(other), DataU8(0), StepOf(*this), RoiOf(*this), 0);
}

void CCanvasU8::MultiplyCanvas(const CCanvas& other)
{
    CDataProxyLocker lock({this, Proxy(other)});
    Trace("Multiply canvas");
    if (!m_data)
        return;
    // A 3-channel and a 4-channel canvas may be combined in either order. Other unequal pairs,
    // such as 1 and 3 channels, go on to the check before mulScale and are refused there.
    const bool mixed =
        (m_channels == 3 && other.Channels() == 4) || (m_channels == 4 && other.Channels() == 3);
    if (mixed) {
        // The other canvas is checked against its own channel count, as m_channels would reject
        // precisely the pairs handled here. What remains tested is the element type and the size.
        if (!QUEN_CHECK(IsOperandOf<uint8_t>(other, other.Channels(), m_roiWidth, m_roiHeight),
                        "operand covers ROI"))
            return;
        // Colour channels only: a fourth channel of this canvas keeps its value.
        for (uint32_t y = 0; y < m_roiHeight; ++y) {
            // Both pixels are addressed with the same x and y but through their own canvas,
            // because the pixel strides differ: 3 bytes on one side and 4 on the other.
            for (uint32_t x = 0; x < m_roiWidth; ++x) {
                uint8_t* d = PixelU8(x, y, 0);
                const uint8_t* s = other.PixelU8(x, y, 0);
                // A byte of 255 acts as 1 and leaves the value unchanged, and the quotient is
                // truncated: 200 times 128 is 25600, which gives 100. The largest product is
                // 65025, so the unsigned arithmetic cannot overflow and the result fits a byte.
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<uint8_t>(unsigned(d[c]) * s[c] / 255u);
            }
        }
        return;
    }
    if (!KernelRow()->mulScale ||
        !QUEN_CHECK(IsOperandOf<uint8_t>(other, m_channels, m_roiWidth, m_roiHeight),
                    "Channels() == b.Channels()"))
        return;
    KernelRow()->mulScale(other.DataU8(0), StepOf(other), DataU8(0), StepOf(*this), RoiOf(*this));
}

void CCanvasU8::ColourToGrey(const float* coefs)
{
    CDataProxyLocker lock(this);
    Trace("ColourToGrey");
    // A canvas that is already grey is a normal case and returns quietly; a two-channel canvas is
    // reported by the check below.
    if (m_channels == 1 || !m_data)
        return;
    if (!QUEN_CHECK(m_channels == 4 || m_channels == 3, "Channels() == 4 || Channels() == 3"))
        return;
    int64_t wr = 299;
    int64_t wg = 587;
    if (coefs) {
        QUEN_CHECK((coefs[0] + coefs[1]) <= 1.0f, "(coefs[0] + coefs[1]) <= 1.0f");
        // Each weight is limited to 0..1000 before use, and the comparisons come before the cast
        // so that a huge value or a NaN is not converted. A coefficient of 0.25 becomes 250.
        auto weight = [](float c) { return c >= 1.0f ? int64_t(1000) : c > 0.0f ? int64_t(c * 1000.0f) : 0; };
        wr = weight(coefs[0]);
        wg = weight(coefs[1]);
    }
    // The third weight is the remainder, so the three always add up to 1000 and a third
    // coefficient is not read. The defaults leave 114; coefficients of 0.25 and 0.5 leave 250. The
    // type is signed because the remainder drops below zero when the first two exceed 1000, which
    // the check above reports without stopping.
    const int64_t wb = 1000 - wr - wg;
    // The result has the ROI's size, so a narrowed region leaves no undefined pixels.
    CCanvasU8 grey(m_roiWidth, m_roiHeight, 1, 0);
    if (!grey.m_data)
        return;
    // Thousandths truncated toward zero, then saturated.
    auto kernel =
        m_channels == 3 ? &Kernels::ColourToGreyThousandths<3> : &Kernels::ColourToGreyThousandths<4>;
    kernel(DataU8(0), StepOf(*this), grey.DataU8(0), StepOf(grey), RoiOf(*this), int(wr), int(wg), int(wb));
    TakeData(grey);
}

// ---------------------------------------------------------------- compare and logic

void CCanvasU8::CompareWithCanvas(CCanvas& result, const CCanvas& other, int op)
{
    CDataProxyLocker lock({this, &result, Proxy(other)});
    Trace("Compare with canvas", float(op));
    // The result needs one channel, so extra ones are dropped first. This changes the caller's
    // canvas even if the comparison is refused later. GetChannel leaves a two-channel 8-bit canvas
    // alone, which is why the count is tested again in the next condition.
    if (result.Channels() > 1)
        result.GetChannel(0);
    if (!m_data || !KernelRow()->compare || result.Channels() != 1 || result.ElemSize() != 1 ||
        !result.HasPixels())
        return;
    // The result's ROI sets the compared area. Both inputs may be larger, in which case only the
    // part from their ROI origin that matches the result is read.
    const uint32_t w = result.ROIWidth();
    const uint32_t h = result.ROIHeight();
    if (!QUEN_CHECK(m_roiWidth >= w && m_roiHeight >= h && IsOperandOf<uint8_t>(other, m_channels, w, h),
                    "operands cover the result"))
        return;
    // Inequality is computed as equality followed by an inversion of the result, so the kernel is
    // not asked for CNV_CMPOP_NEQ. The inversion covers the result's ROI, the same area the kernel
    // has just written.
    KernelRow()->compare(DataU8(0), StepOf(*this), other.DataU8(0), StepOf(other), result.DataU8(0),
                         StepOf(result), RoiOf(result), op == CNV_CMPOP_NEQ ? int(CNV_CMPOP_EQ) : op);
    if (op == CNV_CMPOP_NEQ)
        result.Not();
}

void CCanvasU8::CompareWithColour(CCanvas& result, const CCanvasColour& colour, int op)
{
    CDataProxyLocker lock({this, &result});
    Trace("Compare with colour", float(op));
    if (result.Channels() > 1)
        result.GetChannel(0);
    if (!m_data || result.Channels() != 1 || result.ElemSize() != 1 || !result.HasPixels())
        return;
    const CanvasDirectKernelsU8* direct = DirectKernels();
    if (direct && direct->compareConst) {
        // There is no second canvas here, so the only size rule is that this canvas's ROI covers
        // the result's.
        if (!QUEN_CHECK(m_roiWidth >= result.ROIWidth() && m_roiHeight >= result.ROIHeight(),
                        "canvas covers the result"))
            return;
        uint8_t value[4] = {};
        colour.ToU8Pixel(value, m_channels);
        direct->compareConst(DataU8(0), StepOf(*this), value, result.DataU8(0), StepOf(result), RoiOf(result),
                             op == CNV_CMPOP_NEQ ? int(CNV_CMPOP_EQ) : op);
    }
    if (op == CNV_CMPOP_NEQ)
        result.Not();
}

void CCanvasU8::Threshold(const CCanvasColour& colour, int op)
{
    CDataProxyLocker lock(this);
    Trace("Threshold", float(op));
    // The compare methods obtain inequality by inverting a separate result. Threshold writes into
    // the image itself, where an inversion would alter the pixel values, so this operator is
    // refused.
    if (!QUEN_CHECK(op != CNV_CMPOP_NEQ, "op != CNV_CMPOP_NEQ"))
        return;
    const CanvasDirectKernelsU8* direct = DirectKernels();
    if (!m_data || !direct || !direct->threshold)
        return;
    uint8_t value[4] = {};
    colour.ToU8Pixel(value, m_channels);
    direct->threshold(value, DataU8(0), StepOf(*this), RoiOf(*this), op);
}

void CCanvasU8::Not()
{
    CDataProxyLocker lock(this);
    Trace("Not (invert)");
    // Besides serving callers directly, this inversion is the second half of the not-equal
    // comparisons, where it runs on the result canvas.
    if (m_data && KernelRow()->bitNot)
        KernelRow()->bitNot(DataU8(0), StepOf(*this), RoiOf(*this));
}

void CCanvasU8::And(const CCanvas& other)
{
    CDataProxyLocker lock({this, Proxy(other)});
    Trace("And");
    if (!m_data || !KernelRow()->bitAnd ||
        !QUEN_CHECK(IsOperandOf<uint8_t>(other, m_channels, m_roiWidth, m_roiHeight), "operand covers ROI"))
        return;
    KernelRow()->bitAnd(other.DataU8(0), StepOf(other), DataU8(0), StepOf(*this), RoiOf(*this));
}

// ---------------------------------------------------------------- palettes

void CCanvasU8::Depalettise(const CCanvas& index, const uint8_t* palette, uint32_t paletteChannels,
                            uint32_t paletteEntries)
{
    CDataProxyLocker lock({this, Proxy(index)});
    Trace("Depalettise", float(paletteChannels));
    // The four checks are evaluated separately before the combined test, so each mismatch gets its
    // own report instead of only the first.
    const bool channelsMatch = QUEN_CHECK(paletteChannels == Channels(), "pChannels == Channels()");
    const bool widthMatch = QUEN_CHECK(index.Width() == Width(), "indexImage.Width() == Width()");
    const bool heightMatch = QUEN_CHECK(index.Height() == Height(), "indexImage.Height() == Height()");
    const bool oneChannel = QUEN_CHECK(index.Channels() == 1, "indexImage.Channels() == 1");
    // A palette entry of another width than a pixel would be read misaligned: stop.
    if (!channelsMatch || !widthMatch || !heightMatch || !oneChannel || !m_data || !palette)
        return;
    // The earlier checks compare whole-image sizes, but the loops below walk the ROI, so the index
    // canvas must also cover this region and hold 8-bit elements.
    if (!IsOperandOf<uint8_t>(index, 1, m_roiWidth, m_roiHeight))
        return;
    // Every index must name an entry the palette holds; one that does not refuses the image.
    uint8_t highest = 0;
    // The whole region is scanned before the first write, so a refused image keeps its old pixels
    // instead of being left half converted.
    for (uint32_t y = 0; y < m_roiHeight; ++y) {
        const uint8_t* in = index.PixelU8(0, y, 0);
        highest = std::max(highest, *std::max_element(in, in + m_roiWidth));
    }
    // Entries count from 0, so the highest index must be strictly below the count: an image that
    // uses index 15 needs at least 16 entries.
    if (m_roiWidth != 0 && m_roiHeight != 0 &&
        !QUEN_CHECK(uint32_t(highest) < paletteEntries, "index < palette entries"))
        return;
    // Indices are now known to be in range, so the second pass needs no test for each pixel. With
    // 3 channels, index 5 copies palette bytes 15 to 17 into the pixel. The palette and the image
    // share the same stride because paletteChannels was checked against this canvas's channel
    // count.
    for (uint32_t y = 0; y < m_roiHeight; ++y) {
        const uint8_t* in = index.PixelU8(0, y, 0);
        uint8_t* out = PixelU8(0, y, 0);
        for (uint32_t x = 0; x < m_roiWidth; ++x)
            std::memcpy(out + size_t(x) * m_channels, palette + size_t(in[x]) * paletteChannels,
                        paletteChannels);
    }
}

}  // namespace OrvalisSDK
