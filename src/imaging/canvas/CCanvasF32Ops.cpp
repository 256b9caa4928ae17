// CCanvasF32: pixel, channel, noise, blend, arithmetic and comparison operations. The pixel
// work is done by the float kernels of the canvas's row or its direct kernels; this file adds
// the argument checks and the operations a float canvas does not have.

#include "imaging/canvas/CCanvasF32.h"

#include "core/reporting/CLogging.h"
#include "core/system/CRandom.h"
#include "imaging/canvas/CCanvasF32KernelTable.h"
#include "imaging/canvas/CCanvasLibrary.h"
#include "imaging/canvas/CanvasOpHelpers.h"

#include <cstring>

namespace OrvalisSDK {

using Kernels::KSize;
using namespace CanvasOps;

namespace {

// A colour argument as the canvas's floats (four, whatever the channel count).
struct Floats {
    // Used as a temporary inside the kernel calls: the array lives until the end of that call's
    // full expression, so its pointer must not be kept.
    explicit Floats(const CCanvasColour& colour) { colour.ToF32Pixel(v, 4); }
    float v[4];
};

// Operations a float canvas does not have report "0" and do nothing.
void NotAvailable()
{
    QUEN_ASSERT(0);
}

}  // namespace

// ---------------------------------------------------------------- pixels and fills

CCanvasColour CCanvasF32::GetPixel(uint32_t x, uint32_t y) const
{
    CDataProxyLocker lock(Proxy(*this));
    return ReadRoiPixel<float>(*this, x, y);
}

void CCanvasF32::SetPixel(uint32_t x, uint32_t y, const CCanvasColour& colour)
{
    CDataProxyLocker lock(this);
    WriteRoiPixel<float>(*this, x, y, colour);
}

// Fills the ROI only: DataF32(0) and RoiOf both describe the region, not the full image.
void CCanvasF32::SetWholeColour(const CCanvasColour& colour)
{
    CDataProxyLocker lock(this);
    Trace("Set whole colour");
    // The direct table does have a setColour for 2 channels; it is this test that leaves such a
    // canvas unchanged.
    if (!m_data || m_channels == 2)
        return;
    DirectKernels()->setColour(Floats(colour).v, DataF32(0), StepOf(*this), RoiOf(*this));
}

void CCanvasF32::SetMaskedColour(const CCanvasColour& colour, const CCanvas& mask)
{
    // The mask is locked along with the canvas because the kernel reads it while writing here.
    CDataProxyLocker lock({this, Proxy(mask)});
    Trace("Set colour with mask");
    if (!m_data || m_channels == 2)
        return;
    if (!QUEN_CHECK(IsByteMask(mask), "mask is a 1-channel canvas covering the ROI"))
        return;
    DirectKernels()->setColourMasked(Floats(colour).v, DataF32(0), StepOf(*this), RoiOf(*this),
                                     mask.DataU8(0), StepOf(mask));
}

void CCanvasF32::CopyWithMask(const CCanvas& source, const CCanvas& mask)
{
    CDataProxyLocker lock({this, Proxy(source), Proxy(mask)});
    Trace("Copy with mask");
    // Comes before everything else because the pixel memory, the kernel row and the ROI used below
    // must be those of the canvas after reshaping.
    ReshapeTo(source);
    // The m_data test stays first, so the row is looked into only for a canvas that has pixels.
    // The entry itself is null for 2 channels.
    if (!m_data || !KernelRow()->copyMasked)
        return;
    // The checks short-circuit: if the source is refused, the mask is not examined or reported.
    if (!QUEN_CHECK(IsF32Operand(source, m_channels), "source covers ROI") ||
        !QUEN_CHECK(IsByteMask(mask), "mask is a 1-channel canvas covering the ROI"))
        return;
    KernelRow()->copyMasked(source.DataF32(0), StepOf(source), DataF32(0), StepOf(*this), RoiOf(*this),
                            mask.DataU8(0), StepOf(mask));
}

// ---------------------------------------------------------------- channels

void CCanvasF32::RepChannel(uint32_t, uint32_t)
{
    NotAvailable();
}

void CCanvasF32::GetChannel(uint32_t)
{
    NotAvailable();
}

CCanvas* CCanvasF32::ExtractChannel(uint32_t channel)
{
    CDataProxyLocker lock(this);
    Trace("ExtractChannel", float(channel));
    return ExtractChannelOf(*this, KernelRow(), channel);
}

void CCanvasF32::InsertChannel(const CCanvas& oneChannel, uint32_t channel)
{
    CDataProxyLocker lock({this, Proxy(oneChannel)});
    Trace("InsertChannel", float(channel));
    InsertChannelOf(*this, KernelRow(), oneChannel, channel);
}

void CCanvasF32::CopyChannel(const CCanvas& from, uint32_t fromChannel, uint32_t toChannel)
{
    CDataProxyLocker lock({this, Proxy(from)});
    Trace("CopyChannel", float(fromChannel), float(toChannel));
    CopyChannelOf<float>(*this, from, fromChannel, toChannel);
}

bool CCanvasF32::MergeSubBlock(const CCanvas& block, int32_t x, int32_t y)
{
    CDataProxyLocker lock({this, Proxy(block)});
    Trace("Merge a canvas into main canvas");
    return MergeBlockInto<float>(*this, block, x, y,
                                 "CanvasF32: SubBlock canvas is larger than main canvas!");
}

// ---------------------------------------------------------------- noise

void CCanvasF32::AddUniformNoise(const CCanvasColour& low, const CCanvasColour& high, uint32_t* seed)
{
    CDataProxyLocker lock(this);
    Trace("Add uniform noise");
    // The sum goes through the addition kernel, which 2-channel canvases lack.
    if (!m_data || !KernelRow()->add)
        return;
    // The noise is drawn into a separate canvas of the ROI's size and added in one step at the
    // end, so a failed allocation or a missing library leaves the pixels as they were.
    CCanvasF32 noise(m_roiWidth, m_roiHeight, m_channels);
    if (!noise.m_data)
        return;
    const float lo = low.m_red;
    // Only the red components set the range; it applies to every channel.
    const float span = high.m_red - low.m_red;
    // The seed is read but not written back, so a caller wanting different noise on the next call
    // must change it. A null seed counts as 0.
    const uint32_t s = seed ? *seed : 0u;
    CCanvasLibrary* library = CCanvasLibrary::Instance();
    if (!library)
        return;
    {
        // Held until the noise is added: the table's position and the process-wide generator
        // are shared with the library's other users.
        CRandomTableLock hold = library->LockRandomTable();
        // A seed equal to the library's own takes its numbers from the shared table, and any other
        // seed restarts the process-wide generator. Either source is reset before the first draw,
        // so the sequence does not depend on earlier draws.
        const bool fromTable = int32_t(s) == library->RandomSeed();
        if (fromTable)
            library->RewindRandom();
        else
            CRandom::Seed(s);
        // Each channel of each pixel gets its own draw. The row pointer is fetched again for every
        // y because aligned rows may be longer than their values.
        const size_t values = size_t(m_roiWidth) * m_channels;
        for (uint32_t y = 0; y < m_roiHeight; ++y) {
            float* out = noise.PixelF32(0, y, 0);
            for (size_t i = 0; i < values; ++i) {
                const int r = fromTable ? hold.m_table->Next() : CRandom::Next();
                // Maps a draw linearly onto the range: with low 2 and high 6, a draw of 0 gives 2
                // and one of 32767 gives 1 * 4 + 2 = 6. Converting r to float first avoids an
                // integer division.
                out[i] = float(r) / 32767.0f * span + lo;
            }
        }
        // AddCanvas locks this canvas again, so this relies on the lock being able to nest.
        AddCanvas(noise);
    }
}

void CCanvasF32::AddGaussianNoise(const CCanvasColour& mean, const CCanvasColour& deviation, uint32_t* seed)
{
    CDataProxyLocker lock(this);
    Trace("Add Gaussian Noise");
    if (!m_data || !KernelRow()->addGaussianNoise)
        return;
    // The kernel advances the seed it is given and so needs a writable one. Without a caller's
    // seed, each call starts again from 0; with one, successive calls continue the sequence.
    uint32_t localSeed = 0;
    // As with uniform noise, only the red components are used, here for the mean and the deviation
    // of all channels.
    KernelRow()->addGaussianNoise(DataF32(0), StepOf(*this), RoiOf(*this), mean.m_red, deviation.m_red,
                                  seed ? seed : &localSeed);
}

void CCanvasF32::ModulatePerlinNoise(float persistence, float wavelength, float lacunarity, float scale,
                                     int octaves, float offset)
{
    CDataProxyLocker lock(this);
    Trace("Modulate Perlin Noise");
    // There is no test for 2 channels, because the direct table has this kernel for every count.
    if (!m_data)
        return;
    float px = 0.0f;
    float py = 0.0f;
    PixelsPerMm(px, py);
    Kernels::SFractalNoise params;
    params.persistence = persistence;
    // Keeps zero and negative wavelengths from reaching the kernel: 0 becomes 1e-5.
    params.wavelength = wavelength < 1e-5f ? 1e-5f : wavelength;
    params.lacunarity = lacunarity;
    params.scale = scale;
    params.octaves = octaves;
    params.offset = offset;
    // The kernel wants millimetres per pixel, hence the reciprocals: 10 pixels per mm give a step
    // of 0.1 mm. The pattern is therefore laid out in physical size, not in pixels.
    DirectKernels()->modulateFractalNoise(DataF32(0), StepOf(*this), RoiOf(*this), 1.0f / px, 1.0f / py, 0.0f,
                                          params);
}

void CCanvasF32::Shear(const CCanvas&, int, int)
{
    NotAvailable();
}

// ---------------------------------------------------------------- blends

void CCanvasF32::LerpToColourMasked(const CCanvasColour&, float, const CCanvas&)
{
    NotAvailable();
}

void CCanvasF32::LerpToColour(const CCanvasColour&, float)
{
    NotAvailable();
}

void CCanvasF32::LerpToCanvasMasked(const CCanvas& source, float t, const CCanvas& mask)
{
    CDataProxyLocker lock({this, Proxy(source), Proxy(mask)});
    Trace("Lerp to canvas masked");
    if (!m_data)
        return;
    if (!QUEN_CHECK(IsF32Operand(source, m_channels), "source covers ROI") ||
        !QUEN_CHECK(IsByteMask(mask), "mask is a 1-channel canvas covering the ROI"))
        return;
    // The factor t is the source's share: with t = 0.25, a source value of 8 over a 4 gives 0.25 *
    // 8 + 0.75 * 4 = 5. It is passed on as given, without a range check here.
    DirectKernels()->lerpMasked(source.DataF32(0), StepOf(source), DataF32(0), StepOf(*this), RoiOf(*this), t,
                                mask.DataU8(0), StepOf(mask));
}

void CCanvasF32::LerpToCanvas(const CCanvas& source, float t)
{
    CDataProxyLocker lock({this, Proxy(source)});
    Trace("Lerp to canvas");
    if (!m_data || !QUEN_CHECK(IsF32Operand(source, m_channels), "source covers ROI"))
        return;
    DirectKernels()->lerp(source.DataF32(0), StepOf(source), DataF32(0), StepOf(*this), RoiOf(*this), t);
}

bool CCanvasF32::LerpToColourWeighted(const CCanvasColour& colour, const CCanvas& weights)
{
    CDataProxyLocker lock({this, Proxy(weights)});
    Trace("Lerp to colour weighted");
    // Weights of the wrong format are reported as a caller's mistake, while missing pixels or
    // weights that fail IsByteMask below only return false.
    if (weights.ElemSize() != 1 || weights.Channels() != 1) {
        QUEN_ASSERT(0);
        return false;
    }
    if (!m_data || !IsByteMask(weights))
        return false;
    // The weight byte is the colour's share out of 255: weight 51 with colour 10 over a 5 gives
    // (51 * 10 + 204 * 5) / 255 = 6. Weight 0 keeps the pixel and 255 replaces it.
    DirectKernels()->blendColourWeighted(Floats(colour).v, DataF32(0), StepOf(*this), RoiOf(*this),
                                         weights.DataU8(0), StepOf(weights));
    return true;
}

bool CCanvasF32::LerpToCanvasWeighted(const CCanvas& source, const CCanvas& weights)
{
    CDataProxyLocker lock({this, Proxy(source), Proxy(weights)});
    Trace("Lerp to canvas weighted");
    // The format test precedes the one for pixels, so a mismatched source or weight canvas is
    // reported even when this canvas is empty.
    if (source.ElemSize() != m_elemSize || source.Channels() != m_channels || weights.ElemSize() != 1 ||
        weights.Channels() != 1) {
        QUEN_ASSERT(0);
        return false;
    }
    if (!m_data || !IsF32Operand(source, m_channels) || !IsByteMask(weights))
        return false;
    DirectKernels()->blendImageWeighted(source.DataF32(0), StepOf(source), DataF32(0), StepOf(*this),
                                        RoiOf(*this), weights.DataU8(0), StepOf(weights));
    return true;
}

void CCanvasF32::AlphaComp(const CCanvas&, float, float, int)
{
    NotAvailable();
}

// ---------------------------------------------------------------- arithmetic

void CCanvasF32::Mean2(const CCanvas& a, const CCanvas& b)
{
    CDataProxyLocker lock({this, Proxy(a), Proxy(b)});
    Trace("Mean2");
    if (!m_data ||
        !QUEN_CHECK(IsF32Operand(a, m_channels) && IsF32Operand(b, m_channels), "operands cover ROI"))
        return;
    // Three images are averaged, because this canvas's present pixels count as well as a and b: 3
    // and 6 over a 9 give 6. The canvas must therefore hold meaningful pixels before the call.
    DirectKernels()->mean3(a.DataF32(0), StepOf(a), b.DataF32(0), StepOf(b), DataF32(0), StepOf(*this),
                           RoiOf(*this));
}

void CCanvasF32::Mean1(const CCanvas&)
{
    NotAvailable();
}

void CCanvasF32::Scale(float factor)
{
    CDataProxyLocker lock(this);
    Trace("Scale", factor);
    // The factor fills all four components, so the fourth channel's multiplier is set too.
    // MultiplyColour does the checks for pixels and channel count.
    MultiplyColour(CCanvasColour(factor, factor, factor, factor));
}

void CCanvasF32::AddColour(const CCanvasColour& colour)
{
    CDataProxyLocker lock(this);
    Trace("Add colour");
    // The last argument is the kernel's scale factor; 0 leaves the sum unscaled.
    if (m_data && m_channels != 2)
        DirectKernels()->addConst(Floats(colour).v, DataF32(0), StepOf(*this), RoiOf(*this), 0);
}

void CCanvasF32::SubColour(const CCanvasColour& colour)
{
    CDataProxyLocker lock(this);
    Trace("Sub colour");
    if (m_data && m_channels != 2)
        DirectKernels()->subConst(Floats(colour).v, DataF32(0), StepOf(*this), RoiOf(*this), 0);
}

void CCanvasF32::MultiplyColour(const CCanvasColour& colour)
{
    CDataProxyLocker lock(this);
    Trace("Multiply colour");
    if (m_data && m_channels != 2)
        DirectKernels()->mulConst(Floats(colour).v, DataF32(0), StepOf(*this), RoiOf(*this));
}

void CCanvasF32::AddCanvas(const CCanvas& other)
{
    CDataProxyLocker lock({this, Proxy(other)});
    Trace("Add canvas");
    // The order matters for reporting: an empty or 2-channel canvas returns quietly before the
    // operand is checked. AddUniformNoise relies on this method for its final sum.
    if (!m_data || !KernelRow()->add || !QUEN_CHECK(IsF32Operand(other, m_channels), "operand covers ROI"))
        return;
    KernelRow()->add(other.DataF32(0), StepOf(other), DataF32(0), StepOf(*this), RoiOf(*this), 0);
}

void CCanvasF32::SubCanvas(const CCanvas& other)
{
    CDataProxyLocker lock({this, Proxy(other)});
    Trace("Sub canvas");
    if (!m_data || !KernelRow()->sub || !QUEN_CHECK(IsF32Operand(other, m_channels), "operand covers ROI"))
        return;
    // The other canvas is subtracted from this one, and the difference is stored here.
    KernelRow()->sub(other.DataF32(0), StepOf(other), DataF32(0), StepOf(*this), RoiOf(*this), 0);
}

void CCanvasF32::MultiplyCanvas(const CCanvas& other)
{
    CDataProxyLocker lock({this, Proxy(other)});
    Trace("Multiply canvas");
    if (!m_data || !KernelRow()->mul || !QUEN_CHECK(IsF32Operand(other, m_channels), "operand covers ROI"))
        return;
    KernelRow()->mul(other.DataF32(0), StepOf(other), DataF32(0), StepOf(*this), RoiOf(*this));
}

void CCanvasF32::ColourToGrey(const float* coefs)
{
    CDataProxyLocker lock(this);
    // A 1-channel canvas is returned unchanged at its full size, whereas a converted one shrinks
    // to its ROI.
    if (m_channels == 1)
        return;
    Trace("ColourToGrey");
    // The weights add up to 1, so a neutral pixel keeps its value: 0.5 in all three channels gives
    // 0.5. Coefficients from the caller must likewise be three floats.
    static const float kDefault[3] = {0.299f, 0.587f, 0.114f};
    if (!m_data || !KernelRow()->colourToGrey)
        return;
    // The result has the ROI's size, so a narrowed region leaves no undefined pixels.
    CCanvasF32 grey(m_roiWidth, m_roiHeight, 1);
    // The canvas has not been touched yet, so a failed allocation leaves the colour image intact.
    if (!grey.m_data)
        return;
    KernelRow()->colourToGrey(DataF32(0), StepOf(*this), grey.DataF32(0), StepOf(grey), RoiOf(grey),
                              coefs ? coefs : kDefault);
    // Must follow the kernel call, which still reads the colour pixels. From here on the canvas
    // has one channel and the former ROI's size.
    TakeData(grey);
}

// ---------------------------------------------------------------- compare and logic

namespace {

// The result of a comparison is a 1-channel byte mask: a wider result is first reduced to its
// channel 0 so the mask rows are not laid into interleaved pixels.
bool PrepareResult(CCanvas& result, const CCanvas& canvas)
{
    // This changes the caller's canvas. For a float result GetChannel only reports and does
    // nothing, and the element size test below then refuses that canvas.
    if (result.Channels() > 1)
        result.GetChannel(0);
    // The result is not allocated here, so it must already cover the ROI; a larger one is
    // accepted.
    return result.ElemSize() == 1 && result.Channels() == 1 && result.HasPixels() &&
           result.ROIWidth() >= canvas.ROIWidth() && result.ROIHeight() >= canvas.ROIHeight();
}

}  // namespace

void CCanvasF32::CompareWithCanvas(CCanvas& result, const CCanvas& other, int op)
{
    CDataProxyLocker lock({this, &result, Proxy(other)});
    Trace("Compare with canvas", float(op));
    if (!m_data || !KernelRow()->compare)
        return;
    if (!QUEN_CHECK(PrepareResult(result, *this), "result covers ROI") ||
        !QUEN_CHECK(IsF32Operand(other, m_channels), "operand covers ROI"))
        return;
    // Inequality is computed as equality and inverted afterwards. The kernel writes 255 only where
    // all channels match, so after Not a pixel is 255 if at least one channel differs: (1, 2, 3)
    // against (1, 2, 4) gives 0, then 255.
    KernelRow()->compare(DataF32(0), StepOf(*this), other.DataF32(0), StepOf(other), result.DataU8(0),
                         StepOf(result), RoiOf(*this), op == CNV_CMPOP_NEQ ? int(CNV_CMPOP_EQ) : op);
    if (op == CNV_CMPOP_NEQ)
        result.Not();
}

void CCanvasF32::CompareWithColour(CCanvas& result, const CCanvasColour& colour, int op)
{
    CDataProxyLocker lock({this, &result});
    Trace("Compare with colour", float(op));
    if (!m_data || !QUEN_CHECK(PrepareResult(result, *this), "result covers ROI"))
        return;
    const CanvasDirectKernelsF32* direct = DirectKernels();
    // This is the one direct kernel that is missing for 2 channels, hence the test before the
    // call.
    if (direct->compareConst)
        direct->compareConst(DataF32(0), StepOf(*this), Floats(colour).v, result.DataU8(0), StepOf(result),
                             RoiOf(*this), op == CNV_CMPOP_NEQ ? int(CNV_CMPOP_EQ) : op);
    if (op == CNV_CMPOP_NEQ)
        result.Not();
}

void CCanvasF32::Threshold(const CCanvasColour& colour, int op)
{
    CDataProxyLocker lock(this);
    Trace("Threshold", float(op));
    // Thresholding moves values up or down to a limit, and inequality names no direction.
    if (!QUEN_CHECK(op != CNV_CMPOP_NEQ, "op != CNV_CMPOP_NEQ"))
        return;
    // With a threshold of 0.5, op 0 turns 0.2 into 0.5 and keeps 0.8, while op 4 turns 0.8 into
    // 0.5 and keeps 0.2.
    if (m_data && m_channels != 2)
        DirectKernels()->threshold(Floats(colour).v, DataF32(0), StepOf(*this), RoiOf(*this), op);
}

// The comparisons above can still call Not on their result, because PrepareResult admits only byte
// canvases.
void CCanvasF32::Not()
{
    NotAvailable();
}

void CCanvasF32::And(const CCanvas&)
{
    NotAvailable();
}

// ---------------------------------------------------------------- raw data

void CCanvasF32::CopyRawData(void* dest, size_t destStep)
{
    CDataProxyLocker lock(this);
    Trace("CopyRawData", float(destStep));
    // The 4 is the size of a float: an ROI 10 pixels wide with 3 channels needs 120 bytes per row.
    // Widening to size_t first keeps the product from wrapping at 32 bits where size_t is larger.
    const size_t rowBytes = size_t(m_roiWidth) * m_channels * 4;
    // A shorter step would make each row overwrite the end of the one before; a longer step is
    // allowed. The buffer's total size cannot be checked here and is up to the caller.
    if (!m_data || !dest || !QUEN_CHECK(destStep >= rowBytes, "destStep >= row bytes"))
        return;
    CopyRoiRows<float>(*this, dest, destStep);
}

void CCanvasF32::RunCanvasOp(CCanvasOp& op)
{
    CDataProxyLocker lock(this);
    Trace("RunCanvasOp");
    // The operation runs on the ROI's pixels while the canvas lock is held, so a slow one keeps
    // other users of the canvas waiting.
    if (m_data)
        ApplyToRoiPixels<float>(*this, op);
}

}  // namespace OrvalisSDK
