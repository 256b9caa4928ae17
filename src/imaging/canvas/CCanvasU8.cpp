#include "imaging/canvas/CCanvasU8.h"

#include "core/memory/CDataManager.h"
#include "core/reporting/CLogging.h"
#include "imaging/canvas/CanvasKernelTable.h"
#include "imaging/canvas/CanvasOpHelpers.h"
#include "imaging/kernels/PixelKernels.h"

#include <algorithm>
#include <cstring>

// Reports a broken condition under the text callers know it by.
#define CANVAS_CHECK(cond, text) \
    ::OrvalisSDK::CheckAssertion(static_cast<bool>(cond), text, __FILE__, __LINE__)

namespace OrvalisSDK {

using Kernels::KSize;
using namespace CanvasOps;

namespace {

// A weight t in 0..1 as the byte t * 255, truncated.
uint8_t WeightByte(float t)
{
    const float w = t * 255.0f;
    return w >= 255.0f ? 255 : w > 0.0f ? static_cast<uint8_t>(w) : 0;
}

}  // namespace

// ---------------------------------------------------------------- construction

CCanvasU8::CCanvasU8() : CCanvas(1)
{
    Trace("Construct empty");
    CDataManager::OnProxyCreated(this);
}

CCanvasU8::CCanvasU8(uint32_t width, uint32_t height, uint32_t channels, int tag) : CCanvas(1)
{
    CDataProxyLocker lock(this);
    Trace("Construct sized", float(width), float(height));
    m_colourProfile = tag;
    AllocateStorage(width, height, channels);
    CDataManager::OnProxyCreated(this);
}

CCanvasU8::CCanvasU8(const CCanvas& source) : CCanvas(1)
{
    CDataProxyLocker lock(this);
    Trace("Copy construct");
    {
        CDataProxyLocker sourceLock(Proxy(source));
        m_colourProfile = source.ColourProfile();
        m_physWidthMm = source.PhysicalWidth();
        m_physHeightMm = source.PhysicalHeight();
        if (source.Channels() != 0 && AllocateStorage(source.Width(), source.Height(), source.Channels()))
            Copy(source);
    }
    CDataManager::OnProxyCreated(this);
}

CCanvasU8::CCanvasU8(const CCanvasU8& source) : CCanvasU8(static_cast<const CCanvas&>(source)) {}

CCanvasU8::~CCanvasU8()
{
    Trace("Destruct");
    CDataManager::OnProxyDestroyed(this);
    ReleaseStorageForDestruction();
}

bool CCanvasU8::AllocateStorage(uint32_t width, uint32_t height, uint32_t channels)
{
    return AllocatePixelStorage(width, height, channels, CanvasKernelTable::RowU8(channels));
}

bool CCanvasU8::Allocate(uint32_t width, uint32_t height, uint32_t channels, int tag)
{
    CDataProxyLocker lock(this);
    if (tag != 0)
        m_colourProfile = tag;
    if (m_ownsData && m_data && width == m_width && height == m_height && channels == m_channels)
        return true;
    if (m_ownsData)
        FreeData();
    return AllocateStorage(width, height, channels);
}

const CanvasDirectKernelsU8* CCanvasU8::DirectKernels() const
{
    return m_kernels ? CanvasKernelTable::DirectU8(m_channels) : nullptr;
}

// ---------------------------------------------------------------- storage operations

CCanvas* CCanvasU8::Clone()
{
    CDataProxyLocker lock(this);
    Trace("Clone");
    return new CCanvasU8(*this);
}

CCanvas* CCanvasU8::CloneEmpty()
{
    CDataProxyLocker lock(this);
    Trace("Clone empty");
    if (m_channels == 0)
        return new CCanvasU8();
    return new CCanvasU8(m_width, m_height, m_channels, m_colourProfile);
}

CCanvas* CCanvasU8::CloneEmptySized(uint32_t width, uint32_t height, uint32_t channels)
{
    CDataProxyLocker lock(this);
    Trace("Construct empty sized", float(width), float(height), float(channels));
    return new CCanvasU8(width, height, channels, m_colourProfile);
}

void CCanvasU8::Copy(const CCanvas& source)
{
    if (&source == this)
        return;
    CDataProxyLocker lock(this);
    CDataProxyLocker sourceLock(Proxy(source));
    Trace("Copy");
    if (ROIIsWholeImage() && source.ROIIsWholeImage() &&
        (m_width != source.Width() || m_height != source.Height() || m_channels != source.Channels())) {
        if (source.Channels() == 0) {
            if (m_ownsData)
                FreeData();
            MakeEmpty();
            return;
        }
        Allocate(source.Width(), source.Height(), source.Channels(), source.ColourProfile());
    }
    if (!m_data)
        return;
    // The kernels trust both regions: a source of another channel count or smaller than
    // this ROI is refused instead of read beyond its rows.
    if (!CANVAS_CHECK(source.Channels() == m_channels, "Channels() == source.Channels()") ||
        !CANVAS_CHECK(Covers(source), "source covers ROI"))
        return;
    const KSize roi = RoiOf(*this);
    if (source.ElemSize() == 1) {
        const uint8_t* src = source.DataU8(0);
        if (KernelRow()->copy) {
            KernelRow()->copy(src, StepOf(source), DataU8(0), StepOf(*this), roi);
        } else {
            const size_t rowBytes = size_t(m_roiWidth) * m_channels;
            for (uint32_t y = 0; y < m_roiHeight; ++y)
                std::memcpy(DataU8(0) + y * m_step, src + y * source.Step(), rowBytes);
        }
    } else if (source.ElemSize() == 4) {
        const float* src = source.DataF32(0);
        if (KernelRow()->scaleF32ToU8 && src)
            KernelRow()->scaleF32ToU8(src, StepOf(source), DataU8(0), StepOf(*this), roi, -1.0f, 1.0f);
    } else {
        return;
    }
    SetState(kResident);
}

void CCanvasU8::CopyWithBorder(const CCanvas& source, uint32_t left, uint32_t top)
{
    CDataProxyLocker lock(this);
    CDataProxyLocker sourceLock(Proxy(source));
    if (!m_data || !KernelRow() || !KernelRow()->copyReplicateBorder)
        return;
    const bool fits = source.ElemSize() == 1 && source.HasPixels() && source.Channels() == m_channels &&
                      uint64_t(source.Width()) + left <= m_roiWidth &&
                      uint64_t(source.Height()) + top <= m_roiHeight;
    if (!CANVAS_CHECK(fits, "source + border fits the canvas"))
        return;
    const KSize srcSize{static_cast<int>(source.Width()), static_cast<int>(source.Height())};
    KernelRow()->copyReplicateBorder(ImageOrigin(source), StepOf(source), srcSize, DataU8(0), StepOf(*this),
                                     RoiOf(*this), static_cast<int>(top), static_cast<int>(left));
}

// ---------------------------------------------------------------- element access

const uint8_t* CCanvasU8::PixelU8(uint32_t x, uint32_t y, uint32_t channel) const
{
    return Address(x, y, channel);
}

uint8_t* CCanvasU8::PixelU8(uint32_t x, uint32_t y, uint32_t channel)
{
    return Address(x, y, channel);
}

const uint8_t* CCanvasU8::DataU8(uint32_t channel) const
{
    return Address(0, 0, channel);
}

uint8_t* CCanvasU8::DataU8(uint32_t channel)
{
    return Address(0, 0, channel);
}

// ---------------------------------------------------------------- pixels and fills

CCanvasColour CCanvasU8::GetPixel(uint32_t x, uint32_t y) const
{
    CDataProxyLocker lock(Proxy(*this));
    return ReadRoiPixel<uint8_t>(*this, x, y);
}

void CCanvasU8::SetPixel(uint32_t x, uint32_t y, const CCanvasColour& colour)
{
    CDataProxyLocker lock(this);
    WriteRoiPixel<uint8_t>(*this, x, y, colour);
}

void CCanvasU8::SetWholeColour(const CCanvasColour& colour)
{
    CDataProxyLocker lock(this);
    Trace("Set whole colour");
    const CanvasDirectKernelsU8* direct = DirectKernels();
    if (!m_data || !direct || !direct->setColour)
        return;
    uint8_t value[4] = {};
    colour.ToU8Pixel(value, m_channels);
    direct->setColour(value, DataU8(0), StepOf(*this), RoiOf(*this));
}

void CCanvasU8::SetMaskedColour(const CCanvasColour& colour, const CCanvas& mask)
{
    CDataProxyLocker lock(this);
    CDataProxyLocker maskLock(Proxy(mask));
    Trace("Set masked colour");
    const CanvasDirectKernelsU8* direct = DirectKernels();
    if (!m_data || !direct || !direct->setColourMasked)
        return;
    if (!CANVAS_CHECK(IsOperandOf<uint8_t>(mask, 1, m_roiWidth, m_roiHeight),
                      "mask is a 1-channel canvas covering the ROI"))
        return;
    uint8_t value[4] = {};
    colour.ToU8Pixel(value, m_channels);
    direct->setColourMasked(value, DataU8(0), StepOf(*this), RoiOf(*this), mask.DataU8(0), StepOf(mask));
}

void CCanvasU8::CopyWithMask(const CCanvas& source, const CCanvas& mask)
{
    CDataProxyLocker lock(this);
    CDataProxyLocker sourceLock(Proxy(source));
    CDataProxyLocker maskLock(Proxy(mask));
    Trace("Copy with mask");
    if (ROIIsWholeImage() && source.ROIIsWholeImage() && source.Channels() != 0 &&
        (m_width != source.Width() || m_height != source.Height() || m_channels != source.Channels()))
        Allocate(source.Width(), source.Height(), source.Channels(), source.ColourProfile());
    if (!m_data || !KernelRow()->copyMasked)
        return;
    if (!CANVAS_CHECK(IsOperandOf<uint8_t>(source, m_channels, m_roiWidth, m_roiHeight),
                      "source covers ROI") ||
        !CANVAS_CHECK(IsOperandOf<uint8_t>(mask, 1, m_roiWidth, m_roiHeight),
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
    if (!m_data || m_channels != 1 || (channels != 3 && channels != 4))
        return;
    CCanvasU8 result(m_roiWidth, m_roiHeight, channels, 0);
    if (!result.m_data)
        return;
    const CanvasKernelRowU8* row = result.KernelRow();
    for (uint32_t c = 0; c < channels; ++c) {
        if (channelMask & (1u << c))
            row->copyPlaneToChannel(DataU8(0), StepOf(*this), result.DataU8(c), StepOf(result),
                                    RoiOf(result));
        else
            row->setChannel(0, result.DataU8(c), StepOf(result), RoiOf(result));
    }
    TakeData(result);
}

void CCanvasU8::GetChannel(uint32_t channel)
{
    CDataProxyLocker lock(this);
    Trace("GetChannel", float(channel));
    if (!m_data || (m_channels != 3 && m_channels != 4) || channel >= m_channels)
        return;
    CCanvasU8 result(m_roiWidth, m_roiHeight, 1, 0);
    if (!result.m_data)
        return;
    KernelRow()->copyChannelToPlane(DataU8(channel), StepOf(*this), result.DataU8(0), StepOf(result),
                                    RoiOf(result));
    TakeData(result);
}

CCanvas* CCanvasU8::ExtractChannel(uint32_t channel)
{
    CDataProxyLocker lock(this);
    Trace("ExtractChannel", float(channel));
    return ExtractChannelOf(*this, KernelRow(), channel);
}

void CCanvasU8::InsertChannel(const CCanvas& oneChannel, uint32_t channel)
{
    CDataProxyLocker lock(this);
    CDataProxyLocker planeLock(Proxy(oneChannel));
    Trace("InsertChannel", float(channel));
    InsertChannelOf(*this, KernelRow(), oneChannel, channel);
}

void CCanvasU8::CopyChannel(const CCanvas& from, uint32_t fromChannel, uint32_t toChannel)
{
    CDataProxyLocker lock(this);
    CDataProxyLocker fromLock(Proxy(from));
    Trace("CopyChannel", float(fromChannel), float(toChannel));
    CopyChannelOf<uint8_t>(*this, from, fromChannel, toChannel);
}

bool CCanvasU8::MergeSubBlock(const CCanvas& block, int32_t x, int32_t y)
{
    CDataProxyLocker lock(this);
    CDataProxyLocker blockLock(Proxy(block));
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
    uint8_t lo = 0;
    uint8_t hi = 0;
    low.ToU8Pixel(&lo, 1);
    high.ToU8Pixel(&hi, 1);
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
    direct->modulateFractalNoise(DataU8(0), StepOf(*this), RoiOf(*this), 1.0f / px, 1.0f / py, 0.0f, params);
}

// ---------------------------------------------------------------- blends

void CCanvasU8::LerpToColourMasked(const CCanvasColour& colour, float t, const CCanvas& mask)
{
    CDataProxyLocker lock(this);
    CDataProxyLocker maskLock(Proxy(mask));
    Trace("Lerp to colour masked", t);
    if (!m_data || !KernelRow()->blendColourMasked)
        return;
    if (!CANVAS_CHECK(IsOperandOf<uint8_t>(mask, 1, m_roiWidth, m_roiHeight),
                      "mask is a 1-channel canvas covering the ROI"))
        return;
    uint8_t value[4] = {};
    colour.ToU8Pixel(value, m_channels);
    KernelRow()->blendColourMasked(value, DataU8(0), StepOf(*this), RoiOf(*this), WeightByte(t),
                                   mask.DataU8(0), StepOf(mask));
}

void CCanvasU8::LerpToCanvasMasked(const CCanvas& source, float t, const CCanvas& mask)
{
    CDataProxyLocker lock(this);
    CDataProxyLocker sourceLock(Proxy(source));
    CDataProxyLocker maskLock(Proxy(mask));
    Trace("Lerp to canvas masked", t);
    if (!m_data || !KernelRow()->blendImageMasked)
        return;
    if (!CANVAS_CHECK(IsOperandOf<uint8_t>(source, m_channels, m_roiWidth, m_roiHeight),
                      "source covers ROI") ||
        !CANVAS_CHECK(IsOperandOf<uint8_t>(mask, 1, m_roiWidth, m_roiHeight),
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
    CDataProxyLocker lock(this);
    CDataProxyLocker sourceLock(Proxy(source));
    Trace("Lerp to canvas", t);
    if (!m_data || !KernelRow()->blendImage)
        return;
    if (!CANVAS_CHECK(IsOperandOf<uint8_t>(source, m_channels, m_roiWidth, m_roiHeight), "source covers ROI"))
        return;
    KernelRow()->blendImage(source.DataU8(0), StepOf(source), DataU8(0), StepOf(*this), RoiOf(*this),
                            WeightByte(t));
}

bool CCanvasU8::LerpToColourWeighted(const CCanvasColour& colour, const CCanvas& weights)
{
    CDataProxyLocker lock(this);
    CDataProxyLocker weightsLock(Proxy(weights));
    Trace("Lerp to colour weighted");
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
    CDataProxyLocker lock(this);
    CDataProxyLocker sourceLock(Proxy(source));
    CDataProxyLocker weightsLock(Proxy(weights));
    Trace("Lerp to canvas weighted");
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
    CDataProxyLocker lock(this);
    CDataProxyLocker otherLock(Proxy(other));
    Trace("AlphaComp", alphaA, alphaB, float(type));
    if (!m_data || !KernelRow()->alphaCompConst)
        return;
    if (!CANVAS_CHECK(IsOperandOf<uint8_t>(other, m_channels, m_roiWidth, m_roiHeight), "other covers ROI"))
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
    CDataProxyLocker lock(this);
    CDataProxyLocker aLock(Proxy(a));
    CDataProxyLocker bLock(Proxy(b));
    Trace("Mean2");
    const CanvasDirectKernelsU8* direct = DirectKernels();
    if (!m_data || !direct || !direct->mean3)
        return;
    if (!CANVAS_CHECK(IsOperandOf<uint8_t>(a, m_channels, m_roiWidth, m_roiHeight) &&
                          IsOperandOf<uint8_t>(b, m_channels, m_roiWidth, m_roiHeight),
                      "operands cover ROI"))
        return;
    direct->mean3(a.DataU8(0), StepOf(a), b.DataU8(0), StepOf(b), DataU8(0), StepOf(*this), RoiOf(*this));
}

void CCanvasU8::Mean1(const CCanvas& a)
{
    CDataProxyLocker lock(this);
    CDataProxyLocker aLock(Proxy(a));
    Trace("Mean1");
    const CanvasDirectKernelsU8* direct = DirectKernels();
    if (!m_data || !direct || !direct->mean2)
        return;
    if (!CANVAS_CHECK(IsOperandOf<uint8_t>(a, m_channels, m_roiWidth, m_roiHeight), "operand covers ROI"))
        return;
    direct->mean2(a.DataU8(0), StepOf(a), DataU8(0), StepOf(*this), RoiOf(*this));
}

void CCanvasU8::Scale(float factor)
{
    CDataProxyLocker lock(this);
    Trace("Scale", factor);
    if (factor == 1.0f)
        return;
    if (factor <= 0.0f) {
        SetWholeColour(CCanvasColour(0.0f, 0.0f, 0.0f, 1.0f));
        return;
    }
    const CanvasDirectKernelsU8* direct = DirectKernels();
    if (!m_data || !direct || !direct->applyLut)
        return;
    uint8_t table[256];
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
    CDataProxyLocker lock(this);
    CDataProxyLocker otherLock(Proxy(other));
    Trace("Add canvas");
    if (!CANVAS_CHECK(Channels() == other.Channels(), "Channels() == b.Channels()"))
        return;
    if (!m_data || !KernelRow()->addSat ||
        !CANVAS_CHECK(IsOperandOf<uint8_t>(other, m_channels, m_roiWidth, m_roiHeight), "operand covers ROI"))
        return;
    KernelRow()->addSat(other.DataU8(0), StepOf(other), DataU8(0), StepOf(*this), RoiOf(*this), 0);
}

void CCanvasU8::SubCanvas(const CCanvas& other)
{
    CDataProxyLocker lock(this);
    CDataProxyLocker otherLock(Proxy(other));
    Trace("Sub canvas");
    if (!CANVAS_CHECK(Channels() == other.Channels(), "Channels() == b.Channels()"))
        return;
    if (!m_data || !KernelRow()->subSat ||
        !CANVAS_CHECK(IsOperandOf<uint8_t>(other, m_channels, m_roiWidth, m_roiHeight), "operand covers ROI"))
        return;
    KernelRow()->subSat(other.DataU8(0), StepOf(other), DataU8(0), StepOf(*this), RoiOf(*this), 0);
}

void CCanvasU8::MultiplyCanvas(const CCanvas& other)
{
    CDataProxyLocker lock(this);
    CDataProxyLocker otherLock(Proxy(other));
    Trace("Multiply canvas");
    if (!m_data)
        return;
    const bool mixed =
        (m_channels == 3 && other.Channels() == 4) || (m_channels == 4 && other.Channels() == 3);
    if (mixed) {
        if (!CANVAS_CHECK(IsOperandOf<uint8_t>(other, other.Channels(), m_roiWidth, m_roiHeight),
                          "operand covers ROI"))
            return;
        // Colour channels only: a fourth channel of this canvas keeps its value.
        for (uint32_t y = 0; y < m_roiHeight; ++y) {
            for (uint32_t x = 0; x < m_roiWidth; ++x) {
                uint8_t* d = PixelU8(x, y, 0);
                const uint8_t* s = other.PixelU8(x, y, 0);
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<uint8_t>(unsigned(d[c]) * s[c] / 255u);
            }
        }
        return;
    }
    if (!KernelRow()->mulScale ||
        !CANVAS_CHECK(IsOperandOf<uint8_t>(other, m_channels, m_roiWidth, m_roiHeight),
                      "Channels() == b.Channels()"))
        return;
    KernelRow()->mulScale(other.DataU8(0), StepOf(other), DataU8(0), StepOf(*this), RoiOf(*this));
}

void CCanvasU8::ColourToGrey(const float* coefs)
{
    CDataProxyLocker lock(this);
    Trace("ColourToGrey");
    if (m_channels == 1 || !m_data)
        return;
    if (!CANVAS_CHECK(m_channels == 4 || m_channels == 3, "Channels() == 4 || Channels() == 3"))
        return;
    int64_t wr = 299;
    int64_t wg = 587;
    if (coefs) {
        CANVAS_CHECK((coefs[0] + coefs[1]) <= 1.0f, "(coefs[0] + coefs[1]) <= 1.0f");
        auto weight = [](float c) { return c >= 1.0f ? int64_t(1000) : c > 0.0f ? int64_t(c * 1000.0f) : 0; };
        wr = weight(coefs[0]);
        wg = weight(coefs[1]);
    }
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
    CDataProxyLocker lock(this);
    CDataProxyLocker resultLock(&result);
    CDataProxyLocker otherLock(Proxy(other));
    Trace("Compare with canvas", float(op));
    if (result.Channels() > 1)
        result.GetChannel(0);
    if (!m_data || !KernelRow()->compare || result.Channels() != 1 || result.ElemSize() != 1 ||
        !result.HasPixels())
        return;
    const uint32_t w = result.ROIWidth();
    const uint32_t h = result.ROIHeight();
    if (!CANVAS_CHECK(m_roiWidth >= w && m_roiHeight >= h && IsOperandOf<uint8_t>(other, m_channels, w, h),
                      "operands cover the result"))
        return;
    KernelRow()->compare(DataU8(0), StepOf(*this), other.DataU8(0), StepOf(other), result.DataU8(0),
                         StepOf(result), RoiOf(result), op == CNV_CMPOP_NEQ ? int(CNV_CMPOP_EQ) : op);
    if (op == CNV_CMPOP_NEQ)
        result.Not();
}

void CCanvasU8::CompareWithColour(CCanvas& result, const CCanvasColour& colour, int op)
{
    CDataProxyLocker lock(this);
    CDataProxyLocker resultLock(&result);
    Trace("Compare with colour", float(op));
    if (result.Channels() > 1)
        result.GetChannel(0);
    if (!m_data || result.Channels() != 1 || result.ElemSize() != 1 || !result.HasPixels())
        return;
    const CanvasDirectKernelsU8* direct = DirectKernels();
    if (direct && direct->compareConst) {
        if (!CANVAS_CHECK(m_roiWidth >= result.ROIWidth() && m_roiHeight >= result.ROIHeight(),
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
    if (!CANVAS_CHECK(op != CNV_CMPOP_NEQ, "op != CNV_CMPOP_NEQ"))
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
    if (m_data && KernelRow()->bitNot)
        KernelRow()->bitNot(DataU8(0), StepOf(*this), RoiOf(*this));
}

void CCanvasU8::And(const CCanvas& other)
{
    CDataProxyLocker lock(this);
    CDataProxyLocker otherLock(Proxy(other));
    Trace("And");
    if (!m_data || !KernelRow()->bitAnd ||
        !CANVAS_CHECK(IsOperandOf<uint8_t>(other, m_channels, m_roiWidth, m_roiHeight), "operand covers ROI"))
        return;
    KernelRow()->bitAnd(other.DataU8(0), StepOf(other), DataU8(0), StepOf(*this), RoiOf(*this));
}

// ---------------------------------------------------------------- raw data

void CCanvasU8::CopyRawData(void* dest, size_t destStep)
{
    CDataProxyLocker lock(this);
    Trace("Copy raw data");
    const size_t rowBytes = size_t(m_roiWidth) * m_channels;
    if (!m_data || !dest || !CANVAS_CHECK(destStep >= rowBytes, "destStep >= row bytes"))
        return;
    CopyRoiRows<uint8_t>(*this, dest, destStep);
}

void CCanvasU8::CopyRawDataPlanarChannel(void*, size_t, uint32_t)
{
    CDataProxyLocker lock(this);
    Trace("Copy raw data planar channel");
    QUEN_ASSERT(0);
}

bool CCanvasU8::ImportRawData(uint32_t width, uint32_t height, uint32_t channels, const uint8_t* src,
                              size_t srcStep, int tag)
{
    CDataProxyLocker lock(this);
    Trace("Import raw data", float(width), float(height), float(channels));
    // Checked before the canvas is touched: a bad request leaves it as it was.
    if (!CANVAS_CHECK(channels >= 1 && channels <= 4, "channels >= 1 && channels <= 4") ||
        !CANVAS_CHECK(uint64_t(srcStep) >= uint64_t(width) * channels, "srcStep >= width * channels"))
        return false;
    if (!src && width != 0 && height != 0)
        return false;
    if (!Allocate(width, height, channels, tag))
        return false;
    const size_t rowBytes = size_t(m_roiWidth) * m_channels;
    for (uint32_t y = 0; y < m_roiHeight; ++y)
        std::memcpy(PixelU8(0, y, 0), src + y * srcStep, rowBytes);
    return true;
}

void CCanvasU8::ImportRawDataPlanarChannel(uint32_t width, uint32_t height, uint32_t channel, const uint8_t*,
                                           size_t)
{
    CDataProxyLocker lock(this);
    Trace("Import raw data planar channel", float(width), float(height), float(channel));
    CANVAS_CHECK(channel < Channels(), "channel < Channels()");
    QUEN_ASSERT(0);
}

void CCanvasU8::ZeroPadBytes()
{
    CDataProxyLocker lock(this);
    Trace("ZeroPadBytes");
    ZeroRowPadding();
}

void CCanvasU8::RunCanvasOp(CCanvasOp& op)
{
    CDataProxyLocker lock(this);
    Trace("RunCanvasOp");
    if (m_data)
        ApplyToRoiPixels<uint8_t>(*this, op);
}

// ---------------------------------------------------------------- palettes and alpha

void CCanvasU8::Depalettise(const CCanvas& index, const uint8_t* palette, uint32_t paletteChannels,
                            uint32_t paletteEntries)
{
    CDataProxyLocker lock(this);
    CDataProxyLocker indexLock(Proxy(index));
    Trace("Depalettise", float(paletteChannels));
    const bool channelsMatch = CANVAS_CHECK(paletteChannels == Channels(), "pChannels == Channels()");
    const bool widthMatch = CANVAS_CHECK(index.Width() == Width(), "indexImage.Width() == Width()");
    const bool heightMatch = CANVAS_CHECK(index.Height() == Height(), "indexImage.Height() == Height()");
    const bool oneChannel = CANVAS_CHECK(index.Channels() == 1, "indexImage.Channels() == 1");
    // A palette entry of another width than a pixel would be read misaligned: stop.
    if (!channelsMatch || !widthMatch || !heightMatch || !oneChannel || !m_data || !palette)
        return;
    if (!IsOperandOf<uint8_t>(index, 1, m_roiWidth, m_roiHeight))
        return;
    // Every index must name an entry the palette holds; one that does not refuses the image.
    uint8_t highest = 0;
    for (uint32_t y = 0; y < m_roiHeight; ++y) {
        const uint8_t* in = index.PixelU8(0, y, 0);
        highest = std::max(highest, *std::max_element(in, in + m_roiWidth));
    }
    if (m_roiWidth != 0 && m_roiHeight != 0 &&
        !CANVAS_CHECK(uint32_t(highest) < paletteEntries, "index < palette entries"))
        return;
    for (uint32_t y = 0; y < m_roiHeight; ++y) {
        const uint8_t* in = index.PixelU8(0, y, 0);
        uint8_t* out = PixelU8(0, y, 0);
        for (uint32_t x = 0; x < m_roiWidth; ++x)
            std::memcpy(out + size_t(x) * m_channels, palette + size_t(in[x]) * paletteChannels,
                        paletteChannels);
    }
}

void CCanvasU8::CopyChannelToPlane(uint32_t channel, CCanvasU8& plane) const
{
    if (!m_data || !plane.m_data || channel >= m_channels || plane.m_channels != 1 ||
        plane.m_width != m_width || plane.m_height != m_height)
        return;
    const KSize whole{static_cast<int>(m_width), static_cast<int>(m_height)};
    ChannelCopier<uint8_t>(m_channels, 1)(m_data + channel, StepOf(*this), plane.m_data, StepOf(plane),
                                          whole);
}

void CCanvasU8::InsertAlpha(const CCanvas& alpha)
{
    CDataProxyLocker lock(this);
    CDataProxyLocker alphaLock(Proxy(alpha));
    Trace("InsertAlpha");
    if (!m_data || m_channels != 3 || alpha.Channels() != 1 || alpha.ElemSize() != 1 || !alpha.HasPixels() ||
        alpha.Width() != m_width || alpha.Height() != m_height)
        return;
    CCanvasU8 old;
    old.TakeData(*this);
    if (!Allocate(old.Width(), old.Height(), 4, 0)) {
        TakeData(old);  // keep the picture when the bigger one cannot be had
        return;
    }
    const KSize whole{static_cast<int>(m_width), static_cast<int>(m_height)};
    const ChannelCopy<uint8_t> colour = ChannelCopier<uint8_t>(3, 4);
    for (uint32_t c = 0; c < 3; ++c)
        colour(ImageOrigin(old) + c, StepOf(old), m_data + c, StepOf(*this), whole);
    ChannelCopier<uint8_t>(1, 4)(ImageOrigin(alpha), StepOf(alpha), m_data + 3, StepOf(*this), whole);
}

}  // namespace OrvalisSDK
