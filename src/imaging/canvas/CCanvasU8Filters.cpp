// CCanvasU8: filters, resampling and geometry. The pixel work is done by the kernel row of
// the canvas's channel count; this file adds the bordered copies the neighbourhood filters
// need, the re-shaping of the canvas and the argument checks.

#include "imaging/canvas/CCanvasU8.h"

#include "core/memory/CDataProxy.h"
#include "core/reporting/CLogging.h"
#include "imaging/canvas/CanvasKernelTable.h"
#include "imaging/canvas/CanvasOpHelpers.h"
#include "imaging/kernels/GeometryKernels.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace OrvalisSDK {

namespace K = OrvalisSDK::Kernels;
using namespace CanvasOps;

// ---- bordered filters ----

void CCanvasU8::GaussianFilter(int mask)
{
    CDataProxyLocker lock(this);
    Trace("Gaussian filter");
    GaussianOn(*this, KernelRow(), mask);
}

void CCanvasU8::BoxFilter(uint32_t width, uint32_t height)
{
    CDataProxyLocker lock(this);
    Trace("Box filter", float(width), float(height));
    BoxFilterOn(*this, KernelRow(), width, height);
}

void CCanvasU8::FilterKernel(uint32_t, uint32_t, const float*)
{
    // Float kernels are for float canvases only.
    QUEN_ASSERT(0);
}

void CCanvasU8::FilterGivenKernel(uint32_t width, uint32_t height, const int32_t* kernel, int divisor)
{
    CDataProxyLocker lock(this);
    Trace("Filter given kernel", float(width), float(height), float(divisor));
    if (uint64_t(width) * height == 0)
        return;
    QUEN_ASSERT(width < m_width);
    QUEN_ASSERT(height < m_height);
    const CanvasKernelRowU8* row = KernelRow();
    // Without a kernel or with a zero divisor there is nothing to compute.
    if (!row || !row->filterInt || !kernel || divisor == 0 || !FitsCanvasLimits(width, height))
        return;
    RunBorderedMask(*this, width, height,
                    [&](const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, K::KSize roi,
                        K::KSize size, K::KPoint anchor) {
                        row->filterInt(src, srcStep, dst, dstStep, roi, kernel, size, anchor, divisor);
                    });
}

void CCanvasU8::Dilate(uint32_t width, uint32_t height)
{
    CDataProxyLocker lock(this);
    Trace("Dilate", float(width), float(height));
    const CanvasKernelRowU8* row = KernelRow();
    const auto* direct = DirectKernels();
    MorphologyOn(*this, row ? row->dilate : nullptr, direct ? direct->dilateRectInPlace : nullptr, width,
                 height);
}

void CCanvasU8::Erode(uint32_t width, uint32_t height)
{
    CDataProxyLocker lock(this);
    Trace("Erode", float(width), float(height));
    const CanvasKernelRowU8* row = KernelRow();
    const auto* direct = DirectKernels();
    MorphologyOn(*this, row ? row->erode : nullptr, direct ? direct->erodeRectInPlace : nullptr, width,
                 height);
}

// ---- resampling ----

void CCanvasU8::Resize(uint32_t width, uint32_t height, int interpolation, int aspectMode)
{
    CDataProxyLocker lock(this);
    const int effective = EffectiveInterpolation(interpolation);
    FitAspect(m_width, m_height, &width, &height, aspectMode);
    if (width == m_width && height == m_height)
        return;
    Trace("Resize", float(width), float(height));
    if (width == 0)
        width = 1;
    if (height == 0)
        height = 1;
    const CanvasKernelRowU8* row = KernelRow();
    // No pixels to resample, or no resampling kernel (2 channels): the canvas stays as it is.
    if (!m_data || !row || !row->resize || m_width == 0 || m_height == 0)
        return;
    // An unknown code would leave the new pixels unwritten.
    if (!QUEN_ASSERT(IsKnownInterpolation(effective)))
        return;

    // The old pixels go to a temporary instead of being copied; they come back if the new
    // image cannot be allocated.
    CCanvasU8 old;
    old.TakeData(*this);
    if (!Allocate(width, height, old.m_channels, 0)) {
        TakeData(old);
        return;
    }
    ResampleWhole<CCanvasU8>(*row, m_channels, old.m_data, K::KSize{int(old.m_width), int(old.m_height)},
                             int(old.m_step), m_data, int(m_step), K::KSize{int(m_width), int(m_height)},
                             effective);
}

void CCanvasU8::LockedResize(uint32_t width, uint32_t height, int interpolation, int aspectMode)
{
    CDataProxyLocker lock(this);
    Resize(width, height, interpolation, aspectMode);
}

void CCanvasU8::ResizeInto(CCanvas** dest, uint32_t width, uint32_t height, int interpolation, int aspectMode)
{
    CDataProxyLocker lock(this);
    if (!QUEN_ASSERT(dest != NULL))
        return;
    // Overwriting an occupied destination would lose the caller's canvas.
    if (!QUEN_ASSERT(*dest == NULL))
        return;
    const int effective = EffectiveInterpolation(interpolation);
    FitAspect(m_width, m_height, &width, &height, aspectMode);
    if (width == m_width && height == m_height) {
        *dest = Clone();
        return;
    }

    if (m_channels == 2) {
        Trace("ResizeInto 2-channel PC special", float(width), float(height), float(interpolation));
        // The planes are resampled with the caller's code, not this canvas's override.
        if (!QUEN_ASSERT(IsKnownInterpolation(interpolation)))
            return;
        std::unique_ptr<CCanvas> plane0(ExtractChannel(0));
        std::unique_ptr<CCanvas> plane1(ExtractChannel(1));
        if (!plane0 || !plane1)
            return;
        plane0->Resize(width, height, interpolation, aspectMode);
        plane1->Resize(width, height, interpolation, aspectMode);
        auto result = std::make_unique<CCanvasU8>(plane0->Width(), plane0->Height(), 2, m_colourProfile);
        if (!result->HasPixels())
            return;
        result->InsertChannel(*plane0, 0);
        result->InsertChannel(*plane1, 1);
        result->SetPhysicalSize(m_physWidthMm, m_physHeightMm);
        result->SetColourProfile(m_colourProfile);
        *dest = result.release();
        return;
    }

    Trace("ResizeInto", float(width), float(height), float(interpolation));
    if (width == 0)
        width = 1;
    if (height == 0)
        height = 1;
    const CanvasKernelRowU8* row = KernelRow();
    // Without source pixels or a known code the new canvas could not be filled: *dest stays null.
    if (!m_data || !row || !row->resize || m_width == 0 || m_height == 0)
        return;
    if (!QUEN_ASSERT(IsKnownInterpolation(effective)))
        return;
    auto result = std::make_unique<CCanvasU8>(width, height, m_channels, m_colourProfile);
    if (!result->HasPixels())
        return;
    ResampleWhole<CCanvasU8>(*row, m_channels, m_data, K::KSize{int(m_width), int(m_height)}, int(m_step),
                             result->m_data, int(result->m_step), K::KSize{int(width), int(height)},
                             effective);
    // The resampled canvas keeps its size in millimetres.
    result->SetPhysicalSize(m_physWidthMm, m_physHeightMm);
    result->SetColourProfile(m_colourProfile);
    *dest = result.release();
}

// ---- quarter and half turns, mirrors ----

namespace {

// The quarter-turn kernel of a channel count (null outside 1..4).
using RotateU8 = void (*)(const uint8_t*, int, K::KSize, uint8_t*, int, bool);

RotateU8 QuarterTurnKernel(uint32_t channels)
{
    switch (channels) {
    case 1: return &K::Rotate90<uint8_t, 1>;
    case 2: return &K::Rotate90<uint8_t, 2>;
    case 3: return &K::Rotate90<uint8_t, 3>;
    case 4: return &K::Rotate90<uint8_t, 4>;
    default: return nullptr;
    }
}

}  // namespace

void CCanvasU8::Rotate90()
{
    CDataProxyLocker lock(this);
    Trace("Rotate90");
    TurnQuarter(*this, QuarterTurnKernel(m_channels), true);
}

void CCanvasU8::Rotate270()
{
    CDataProxyLocker lock(this);
    Trace("Rotate270");
    TurnQuarter(*this, QuarterTurnKernel(m_channels), false);
}

void CCanvasU8::Rotate180()
{
    CDataProxyLocker lock(this);
    Trace("Rotate180");
    MirrorXY();
}

namespace {

void MirrorRoi(CCanvasU8& canvas, const CanvasKernelRowU8* row, int axis)
{
    if (!row || !row->mirror || !canvas.HasPixels())
        return;
    row->mirror(canvas.DataU8(0), static_cast<int>(canvas.Step()), RoiOf(canvas), axis);
}

}  // namespace

void CCanvasU8::MirrorX()
{
    CDataProxyLocker lock(this);
    Trace("MirrorX");
    MirrorRoi(*this, KernelRow(), K::kMirrorLeftRight);
}

void CCanvasU8::MirrorY()
{
    CDataProxyLocker lock(this);
    Trace("MirrorY");
    MirrorRoi(*this, KernelRow(), K::kMirrorTopBottom);
}

void CCanvasU8::MirrorXY()
{
    CDataProxyLocker lock(this);
    Trace("MirrorXY");
    MirrorRoi(*this, KernelRow(), K::kMirrorBoth);
}

// ---- shear ----

void CCanvasU8::Shear(const CCanvas& source, int shift, int interpolation)
{
    CDataProxyLocker lock({this, Proxy(source)});
    Trace("Shear", float(shift), float(interpolation));
    const CanvasKernelRowU8* row = KernelRow();
    if (!m_data || !row || !row->shear || m_height == 0)
        return;
    // The kernel reads the source copy with this canvas's channel count.
    if (!QUEN_ASSERT(source.Channels() == Channels()))
        return;
    const int64_t magnitude = shift < 0 ? -int64_t(shift) : int64_t(shift);
    const int64_t n = int64_t(m_width) - magnitude;
    if (n <= 0)
        return;

    // An 8-bit copy of the source region (a float source is converted), squeezed to the width
    // that the sheared rows leave free.
    CCanvasU8 copy(source.ROIWidth(), source.ROIHeight(), source.Channels(), 0);
    if (!copy.HasPixels())
        return;
    copy.Copy(source);
    copy.Resize(uint32_t(n), m_height, interpolation, CNV_ASPECT_NONE);
    if (copy.Width() != uint32_t(n) || copy.Height() != m_height)
        return;

    const double xShear = double(float(shift) / float(m_height));
    const double xShift = shift < 0 ? double(magnitude) : 0.0;
    row->shear(copy.m_data, K::KSize{int(copy.m_width), int(copy.m_height)}, int(copy.m_step),
               K::KRect{0, 0, int(copy.m_width), int(copy.m_height)}, m_data, int(m_step),
               K::KRect{0, 0, int(m_width), int(m_height)}, xShear, 0.0, xShift, 0.0, interpolation);
}

}  // namespace OrvalisSDK
