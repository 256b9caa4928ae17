// CCanvasF32: filters, resampling and geometry. The pixel work is done by the float kernel
// row of the canvas's channel count; this file adds the bordered copies the neighbourhood
// filters read, the re-shaping of the canvas and the argument checks.

#include "imaging/CCanvasF32.h"

#include "core/CLogging.h"
#include "imaging/CCanvasF32KernelTable.h"

#include <memory>
#include <vector>

namespace OrvalisSDK {

namespace K = OrvalisSDK::Kernels;

namespace {

bool IsKnownInterpolation(int interpolation)
{
    return interpolation == CNV_INTERP_NEAREST || interpolation == CNV_INTERP_LINEAR ||
           interpolation == CNV_INTERP_CUBIC || interpolation == CNV_INTERP_SUPER;
}

// A mask or border beyond the canvas limits cannot be given a bordered copy; refusing it here
// also keeps the sizes below from wrapping.
bool FitsCanvasLimits(uint64_t width, uint64_t height)
{
    return width <= CCanvas::kMaxDimension && height <= CCanvas::kMaxDimension;
}

K::KSize RoiOf(const CCanvas& canvas)
{
    return K::KSize{static_cast<int>(canvas.ROIWidth()), static_cast<int>(canvas.ROIHeight())};
}

// The neighbourhood filters read around every pixel of the ROI: they get a copy of the whole
// image with a replicated border of (bw, bh), the image at (left, top), and read it from the
// copy of the ROI origin. Nothing is written when the copy cannot be made.
template <typename Filter>
void RunBordered(CCanvasF32& canvas, uint32_t bw, uint32_t bh, uint32_t left, uint32_t top, Filter&& filter)
{
    if (!canvas.HasPixels() || canvas.ROIWidth() == 0 || canvas.ROIHeight() == 0)
        return;
    if (!FitsCanvasLimits(uint64_t(canvas.Width()) + bw, uint64_t(canvas.Height()) + bh))
        return;
    CCanvasF32 bordered(canvas.Width() + bw, canvas.Height() + bh, canvas.Channels());
    if (!bordered.HasPixels())
        return;
    bordered.CopyWithBorder(canvas, left, top);
    const float* src = bordered.PixelF32(left + static_cast<uint32_t>(canvas.ROIX()),
                                         top + static_cast<uint32_t>(canvas.ROIY()), 0);
    filter(src, static_cast<int>(bordered.Step()), canvas.DataF32(0), static_cast<int>(canvas.Step()),
           RoiOf(canvas));
}

// Resamples a whole image (src at its first pixel) into a whole dst image. Supersampling is
// used only when the image shrinks both ways; it then reads a copy with a replicated border of
// (w0 / w + 1, h0 / h + 1) so that its averaging window never leaves memory. Otherwise
// supersampling falls back to cubic.
void ResampleWhole(const CanvasKernelRowF32& row, uint32_t channels, const float* src, K::KSize srcSize, int srcStep,
                   float* dst, int dstStep, K::KSize dstSize, int interpolation)
{
    const double xFactor = double(dstSize.width) / double(srcSize.width);
    const double yFactor = double(dstSize.height) / double(srcSize.height);
    if (interpolation == CNV_INTERP_SUPER && dstSize.width < srcSize.width && dstSize.height < srcSize.height) {
        const int bx = srcSize.width / dstSize.width + 1;
        const int by = srcSize.height / dstSize.height + 1;
        if (!FitsCanvasLimits(uint64_t(srcSize.width) + 2 * uint64_t(bx),
                              uint64_t(srcSize.height) + 2 * uint64_t(by)))
            return;
        CCanvasF32 bordered(uint32_t(srcSize.width + 2 * bx), uint32_t(srcSize.height + 2 * by), channels);
        if (!bordered.HasPixels())
            return;
        const K::KSize borderedSize{static_cast<int>(bordered.Width()), static_cast<int>(bordered.Height())};
        const int borderedStep = static_cast<int>(bordered.Step());
        row.copyReplicateBorder(src, srcStep, srcSize, bordered.DataF32(0), borderedStep, borderedSize, by, bx);
        row.resize(bordered.DataF32(0), borderedSize, borderedStep, K::KRect{bx, by, srcSize.width, srcSize.height},
                   dst, dstStep, dstSize, xFactor, yFactor, CNV_INTERP_SUPER);
        return;
    }
    if (interpolation == CNV_INTERP_SUPER)
        interpolation = CNV_INTERP_CUBIC;
    row.resize(src, srcSize, srcStep, K::KRect{0, 0, srcSize.width, srcSize.height}, dst, dstStep, dstSize, xFactor,
               yFactor, interpolation);
}

} // namespace

// ---- bordered filters ----

void CCanvasF32::GaussianFilter(int mask)
{
    CDataProxyLocker lock(this);
    Trace("Gaussian filter", float(mask));
    const CanvasKernelRowF32* row = KernelRow();
    if (!row || !row->gaussFilter)
        return;
    const uint32_t border = mask == K::kGauss3x3 ? 2 : 4;
    RunBordered(*this, border, border, border / 2, border / 2,
                [&](const float* src, int srcStep, float* dst, int dstStep, K::KSize roi) {
                    row->gaussFilter(src, srcStep, dst, dstStep, roi, mask);
                });
}

void CCanvasF32::BoxFilter(uint32_t width, uint32_t height)
{
    CDataProxyLocker lock(this);
    Trace("Box filter", float(width), float(height));
    QUEN_ASSERT(width < m_width);
    QUEN_ASSERT(height < m_height);
    if (uint64_t(width) * height <= 1)
        return;
    const CanvasKernelRowF32* row = KernelRow();
    if (!row || !row->boxFilter || !FitsCanvasLimits(width, height))
        return;
    const K::KSize mask{static_cast<int>(width), static_cast<int>(height)};
    const K::KPoint anchor{mask.width / 2, mask.height / 2};
    RunBordered(*this, width, height, width / 2, height / 2,
                [&](const float* src, int srcStep, float* dst, int dstStep, K::KSize roi) {
                    row->boxFilter(src, srcStep, dst, dstStep, roi, mask, anchor);
                });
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
    const K::KSize size{static_cast<int>(width), static_cast<int>(height)};
    const K::KPoint anchor{size.width / 2, size.height / 2};
    RunBordered(*this, width, height, width / 2, height / 2,
                [&](const float* src, int srcStep, float* dst, int dstStep, K::KSize roi) {
                    row->filterFloat(src, srcStep, dst, dstStep, roi, kernel, size, anchor);
                });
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
    if (!row || !row->dilate || uint64_t(width) * height == 0 || !FitsCanvasLimits(width, height))
        return;
    const K::KSize size{static_cast<int>(width), static_cast<int>(height)};
    const K::KPoint anchor{size.width / 2, size.height / 2};
    RunBordered(*this, width, height, width / 2, height / 2,
                [&](const float* src, int srcStep, float* dst, int dstStep, K::KSize roi) {
                    const std::vector<uint8_t> mask(size_t(width) * height, 255);
                    row->dilate(src, srcStep, dst, dstStep, roi, mask.data(), size, anchor);
                });
}

void CCanvasF32::Erode(uint32_t width, uint32_t height)
{
    CDataProxyLocker lock(this);
    Trace("Erode", float(width), float(height));
    const CanvasKernelRowF32* row = KernelRow();
    if (!row || !row->erode || uint64_t(width) * height == 0 || !FitsCanvasLimits(width, height))
        return;
    const K::KSize size{static_cast<int>(width), static_cast<int>(height)};
    const K::KPoint anchor{size.width / 2, size.height / 2};
    RunBordered(*this, width, height, width / 2, height / 2,
                [&](const float* src, int srcStep, float* dst, int dstStep, K::KSize roi) {
                    const std::vector<uint8_t> mask(size_t(width) * height, 255);
                    row->erode(src, srcStep, dst, dstStep, roi, mask.data(), size, anchor);
                });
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
    ResampleWhole(*row, m_channels, reinterpret_cast<const float*>(m_data), K::KSize{int(m_width), int(m_height)},
                  int(m_step), resampled.DataF32(0), int(resampled.m_step), K::KSize{int(width), int(height)},
                  effective);
    TakeData(resampled);
}

void CCanvasF32::ResizeInto(CCanvas** dest, uint32_t width, uint32_t height, int interpolation, int aspectMode)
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
    ResampleWhole(*row, m_channels, reinterpret_cast<const float*>(m_data), K::KSize{int(m_width), int(m_height)},
                  int(m_step), result->DataF32(0), int(result->m_step), K::KSize{int(width), int(height)}, effective);
    *dest = result.release();
}

// ---- quarter and half turns, mirrors ----

namespace {

// Turns the whole image a quarter (any channel count): the old pixels go to a temporary, the
// canvas gets the swapped size in pixels and millimetres. The canvas is left as it was when
// the new image cannot be allocated.
void TurnQuarter(CCanvasF32& canvas, const CanvasDirectKernelsF32* direct, bool clockwise)
{
    if (!canvas.HasPixels() || !direct)
        return;
    CCanvasF32 old;
    old.TakeData(canvas);
    old.SetROI(0, 0, old.Width(), old.Height());
    if (!canvas.Allocate(old.Height(), old.Width(), old.Channels())) {
        canvas.TakeData(old);
        return;
    }
    canvas.SetPhysicalSize(canvas.PhysicalHeight(), canvas.PhysicalWidth());
    direct->rotate90(old.DataF32(0), static_cast<int>(old.Step()),
                     K::KSize{static_cast<int>(old.Width()), static_cast<int>(old.Height())}, canvas.DataF32(0),
                     static_cast<int>(canvas.Step()), clockwise);
}

} // namespace

void CCanvasF32::Rotate90()
{
    CDataProxyLocker lock(this);
    Trace("Rotate90");
    TurnQuarter(*this, DirectKernels(), true);
}

void CCanvasF32::Rotate270()
{
    CDataProxyLocker lock(this);
    Trace("Rotate270");
    TurnQuarter(*this, DirectKernels(), false);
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

} // namespace OrvalisSDK
