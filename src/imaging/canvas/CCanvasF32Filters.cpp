// CCanvasF32: filters, resampling and geometry. The pixel work is done by the float kernel
// row of the canvas's channel count; this file adds the bordered copies the neighbourhood
// filters read, the re-shaping of the canvas and the argument checks.

#include "imaging/canvas/CCanvasF32.h"

#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvasF32KernelTable.h"
#include "imaging/canvas/CanvasOpHelpers.h"

#include <memory>
#include <vector>

namespace OrvalisSDK {

namespace K = OrvalisSDK::Kernels;
using namespace CanvasOps;

// ---- bordered filters ----

void CCanvasF32::GaussianFilter(int mask)
{
    CDataProxyLocker lock(this);
    Trace("Gaussian filter", float(mask));
    const auto* direct = DirectKernels();
    GaussianOn(*this, KernelRow(), mask, direct ? direct->gaussInPlace : nullptr);
}

void CCanvasF32::BoxFilter(uint32_t width, uint32_t height)
{
    CDataProxyLocker lock(this);
    Trace("Box filter", float(width), float(height));
    BoxFilterOn(*this, KernelRow(), width, height);
}

void CCanvasF32::FilterKernel(uint32_t width, uint32_t height, const float* kernel)
{
    CDataProxyLocker lock(this);
    Trace("Filter kernel", float(width), float(height));
    if (uint64_t(width) * height == 0)
        return;
    QUEN_ASSERT(width < m_width);
    QUEN_ASSERT(height < m_height);
    const CanvasKernelRowF32* row = KernelRow();
    if (!row || !row->filterFloat || !kernel || !FitsCanvasLimits(width, height))
        return;
    RunBorderedMask(
        *this, width, height,
        [&](const float* src, int srcStep, float* dst, int dstStep, K::KSize roi, K::KSize size,
            K::KPoint anchor) { row->filterFloat(src, srcStep, dst, dstStep, roi, kernel, size, anchor); });
}

void CCanvasF32::FilterGivenKernel(uint32_t width, uint32_t height, const int32_t* kernel, int divisor)
{
    CDataProxyLocker lock(this);
    Trace("Filter kernel", float(width), float(height));
    if (uint64_t(width) * height == 0)
        return;
    QUEN_ASSERT(width < m_width);
    QUEN_ASSERT(height < m_height);
    // A zero divisor would fill the image with infinities and NaNs.
    if (!kernel || !QUEN_ASSERT(divisor != 0) || !FitsCanvasLimits(width, height))
        return;
    std::vector<float> weights(size_t(width) * height);
    for (size_t i = 0; i < weights.size(); ++i)
        weights[i] = float(kernel[i]) / float(divisor);
    FilterKernel(width, height, weights.data());
}

void CCanvasF32::Dilate(uint32_t width, uint32_t height)
{
    CDataProxyLocker lock(this);
    Trace("Dilate", float(width), float(height));
    const CanvasKernelRowF32* row = KernelRow();
    const auto* direct = DirectKernels();
    MorphologyOn(*this, row ? row->dilate : nullptr, direct ? direct->dilateRectInPlace : nullptr, width,
                 height);
}

void CCanvasF32::Erode(uint32_t width, uint32_t height)
{
    CDataProxyLocker lock(this);
    Trace("Erode", float(width), float(height));
    const CanvasKernelRowF32* row = KernelRow();
    const auto* direct = DirectKernels();
    MorphologyOn(*this, row ? row->erode : nullptr, direct ? direct->erodeRectInPlace : nullptr, width,
                 height);
}

// ---- resampling ----

void CCanvasF32::Resize(uint32_t width, uint32_t height, int interpolation, int aspectMode)
{
    CDataProxyLocker lock(this);
    int effective = EffectiveInterpolation(interpolation);
    FitAspect(m_width, m_height, &width, &height, aspectMode);
    if (width == m_width && height == m_height)
        return;
    Trace("Resize", float(width), float(height), float(effective));
    if (width == 0)
        width = 1;
    if (height == 0)
        height = 1;
    const CanvasKernelRowF32* row = KernelRow();
    // No pixels to resample, or no resampling kernel (2 channels): the canvas stays as it is.
    if (!m_data || !row || !row->resize || m_width == 0 || m_height == 0)
        return;
    // In place there is no bordered supersampling: it becomes cubic.
    if (effective == CNV_INTERP_SUPER)
        effective = CNV_INTERP_CUBIC;
    // An unknown code would leave the new pixels unwritten.
    if (!QUEN_ASSERT(IsKnownInterpolation(effective)))
        return;
    CCanvasF32 resampled(width, height, m_channels);
    if (!resampled.m_data)
        return;
    ResampleWhole<CCanvasF32>(*row, m_channels, reinterpret_cast<const float*>(m_data),
                              K::KSize{int(m_width), int(m_height)}, int(m_step), resampled.DataF32(0),
                              int(resampled.m_step), K::KSize{int(width), int(height)}, effective);
    TakeData(resampled);
}

void CCanvasF32::ResizeInto(CCanvas** dest, uint32_t width, uint32_t height, int interpolation,
                            int aspectMode)
{
    CDataProxyLocker lock(this);
    Trace("ResizeInto", float(width), float(height), float(interpolation));
    if (!QUEN_ASSERT(dest != NULL))
        return;
    // Overwriting an occupied destination would lose (and leak) the caller's canvas.
    if (!QUEN_ASSERT(*dest == NULL))
        return;
    const int effective = EffectiveInterpolation(interpolation);
    FitAspect(m_width, m_height, &width, &height, aspectMode);
    if (width == 0)
        width = 1;
    if (height == 0)
        height = 1;
    const CanvasKernelRowF32* row = KernelRow();
    // Without source pixels, a resampling kernel (2 channels) or a known code the new canvas
    // could not be filled: *dest stays null rather than receiving undefined pixels.
    if (!m_data || !row || !row->resize || m_width == 0 || m_height == 0)
        return;
    if (!QUEN_ASSERT(IsKnownInterpolation(effective)))
        return;
    auto result = std::make_unique<CCanvasF32>(width, height, m_channels);
    if (!result->HasPixels())
        return;
    result->SetPhysicalSize(m_physWidthMm, m_physHeightMm);
    ResampleWhole<CCanvasF32>(*row, m_channels, reinterpret_cast<const float*>(m_data),
                              K::KSize{int(m_width), int(m_height)}, int(m_step), result->DataF32(0),
                              int(result->m_step), K::KSize{int(width), int(height)}, effective);
    *dest = result.release();
}

// ---- quarter and half turns, mirrors ----

void CCanvasF32::Rotate90()
{
    CDataProxyLocker lock(this);
    Trace("Rotate90");
    TurnQuarter(*this, DirectKernels() ? DirectKernels()->rotate90 : nullptr, true);
}

void CCanvasF32::Rotate270()
{
    CDataProxyLocker lock(this);
    Trace("Rotate270");
    TurnQuarter(*this, DirectKernels() ? DirectKernels()->rotate90 : nullptr, false);
}

void CCanvasF32::Rotate180()
{
    CDataProxyLocker lock(this);
    Trace("Rotate180");
    if (!m_data)
        return;
    // The whole image turns, whatever the ROI, and the ROI becomes the whole image.
    SetROI(0, 0, m_width, m_height);
    DirectKernels()->mirror(DataF32(0), int(m_step), K::KSize{int(m_width), int(m_height)}, K::kMirrorBoth);
}

void CCanvasF32::MirrorX()
{
    CDataProxyLocker lock(this);
    Trace("MirrorX");
    if (m_data && m_channels != 2)
        DirectKernels()->mirror(DataF32(0), int(m_step), RoiOf(*this), K::kMirrorLeftRight);
}

void CCanvasF32::MirrorY()
{
    CDataProxyLocker lock(this);
    Trace("MirrorY");
    if (m_data && m_channels != 2)
        DirectKernels()->mirror(DataF32(0), int(m_step), RoiOf(*this), K::kMirrorTopBottom);
}

void CCanvasF32::MirrorXY()
{
    CDataProxyLocker lock(this);
    Trace("MirrorXY");
    if (m_data && m_channels != 2)
        DirectKernels()->mirror(DataF32(0), int(m_step), RoiOf(*this), K::kMirrorBoth);
}

}  // namespace OrvalisSDK
