// CCanvasU8: filters, resampling and geometry. The pixel work is done by the kernel row of
// the canvas's channel count; this file adds the bordered copies the neighbourhood filters
// need, the re-shaping of the canvas and the argument checks.

#include "imaging/CCanvasU8.h"

#include "core/CDataProxy.h"
#include "core/CLogging.h"
#include "imaging/CanvasKernelTable.h"
#include "imaging/kernels/GeometryKernels.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace OrvalisSDK {

namespace K = OrvalisSDK::Kernels;

namespace {

bool IsKnownInterpolation(int interpolation)
{
    return interpolation == CNV_INTERP_NEAREST || interpolation == CNV_INTERP_LINEAR ||
           interpolation == CNV_INTERP_CUBIC || interpolation == CNV_INTERP_SUPER;
}

// A mask or border side beyond the canvas limits cannot be given a bordered copy; refusing it
// here also keeps the sizes below from wrapping.
bool FitsCanvasLimits(uint64_t width, uint64_t height)
{
    return width <= CCanvas::kMaxDimension && height <= CCanvas::kMaxDimension;
}

K::KSize RoiOf(const CCanvas& canvas)
{
    return K::KSize{static_cast<int>(canvas.ROIWidth()), static_cast<int>(canvas.ROIHeight())};
}

// The neighbourhood filters read around every pixel of the ROI. They get a copy of the whole
// image with a replicated border of (bw, bh), the image at (left, top), and read it from the
// copy of the ROI origin, so pixels at the ROI's edge see real neighbours where the image has
// them and replicated ones beyond. Nothing is written when the copy cannot be made.
template <typename Filter>
void RunBordered(CCanvasU8& canvas, uint32_t bw, uint32_t bh, uint32_t left, uint32_t top, Filter&& filter)
{
    if (!canvas.HasPixels() || canvas.ROIWidth() == 0 || canvas.ROIHeight() == 0)
        return;
    if (!FitsCanvasLimits(uint64_t(canvas.Width()) + bw, uint64_t(canvas.Height()) + bh))
        return;
    CCanvasU8 bordered(canvas.Width() + bw, canvas.Height() + bh, canvas.Channels(), 0);
    if (!bordered.HasPixels())
        return;
    bordered.CopyWithBorder(canvas, left, top);
    const uint8_t* src = bordered.PixelU8(left + static_cast<uint32_t>(canvas.ROIX()),
                                          top + static_cast<uint32_t>(canvas.ROIY()), 0);
    filter(src, static_cast<int>(bordered.Step()), canvas.DataU8(0), static_cast<int>(canvas.Step()),
           RoiOf(canvas));
}

// Resamples a whole image (src at its first pixel) into a whole dst image with the kernel row
// of its channel count. Supersampling is used only when the image shrinks both ways; it then
// reads a copy with a replicated border of (w0 / w + 1, h0 / h + 1) so that its averaging
// window never leaves memory. Otherwise supersampling falls back to cubic.
void ResampleWhole(const CanvasKernelRowU8& row, uint32_t channels, const uint8_t* src, K::KSize srcSize,
                   int srcStep, uint8_t* dst, int dstStep, K::KSize dstSize, int interpolation)
{
    const double xFactor = double(dstSize.width) / double(srcSize.width);
    const double yFactor = double(dstSize.height) / double(srcSize.height);
    if (interpolation == CNV_INTERP_SUPER && dstSize.width < srcSize.width && dstSize.height < srcSize.height) {
        const int bx = srcSize.width / dstSize.width + 1;
        const int by = srcSize.height / dstSize.height + 1;
        if (!FitsCanvasLimits(uint64_t(srcSize.width) + 2 * uint64_t(bx), uint64_t(srcSize.height) + 2 * uint64_t(by)))
            return;
        CCanvasU8 bordered(uint32_t(srcSize.width + 2 * bx), uint32_t(srcSize.height + 2 * by), channels, 0);
        if (!bordered.HasPixels())
            return;
        const K::KSize borderedSize{static_cast<int>(bordered.Width()), static_cast<int>(bordered.Height())};
        const int borderedStep = static_cast<int>(bordered.Step());
        row.copyReplicateBorder(src, srcStep, srcSize, bordered.DataU8(0), borderedStep, borderedSize, by, bx);
        row.resize(bordered.DataU8(0), borderedSize, borderedStep, K::KRect{bx, by, srcSize.width, srcSize.height},
                   dst, dstStep, dstSize, xFactor, yFactor, CNV_INTERP_SUPER);
        return;
    }
    if (interpolation == CNV_INTERP_SUPER)
        interpolation = CNV_INTERP_CUBIC;
    row.resize(src, srcSize, srcStep, K::KRect{0, 0, srcSize.width, srcSize.height}, dst, dstStep, dstSize,
               xFactor, yFactor, interpolation);
}

} // namespace

// ---- bordered filters ----

void CCanvasU8::GaussianFilter(int mask)
{
    CDataProxyLocker lock(this);
    Trace("Gaussian filter");
    const CanvasKernelRowU8* row = KernelRow();
    if (!row || !row->gaussFilter)
        return;
    const uint32_t border = mask == K::kGauss3x3 ? 2 : 4;
    RunBordered(*this, border, border, border / 2, border / 2,
                [&](const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, K::KSize roi) {
                    row->gaussFilter(src, srcStep, dst, dstStep, roi, mask);
                });
}

void CCanvasU8::BoxFilter(uint32_t width, uint32_t height)
{
    CDataProxyLocker lock(this);
    Trace("Box filter", float(width), float(height));
    QUEN_ASSERT(width < m_width);
    QUEN_ASSERT(height < m_height);
    if (uint64_t(width) * height <= 1)
        return;
    const CanvasKernelRowU8* row = KernelRow();
    if (!row || !row->boxFilter || !FitsCanvasLimits(width, height))
        return;
    const K::KSize mask{static_cast<int>(width), static_cast<int>(height)};
    const K::KPoint anchor{mask.width / 2, mask.height / 2};
    RunBordered(*this, width, height, width / 2, height / 2,
                [&](const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, K::KSize roi) {
                    row->boxFilter(src, srcStep, dst, dstStep, roi, mask, anchor);
                });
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
    const K::KSize size{static_cast<int>(width), static_cast<int>(height)};
    const K::KPoint anchor{size.width / 2, size.height / 2};
    RunBordered(*this, width, height, width / 2, height / 2,
                [&](const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, K::KSize roi) {
                    row->filterInt(src, srcStep, dst, dstStep, roi, kernel, size, anchor, divisor);
                });
}

void CCanvasU8::Dilate(uint32_t width, uint32_t height)
{
    CDataProxyLocker lock(this);
    Trace("Dilate", float(width), float(height));
    const CanvasKernelRowU8* row = KernelRow();
    if (!row || !row->dilate || uint64_t(width) * height == 0 || !FitsCanvasLimits(width, height))
        return;
    const K::KSize size{static_cast<int>(width), static_cast<int>(height)};
    const K::KPoint anchor{size.width / 2, size.height / 2};
    RunBordered(*this, width, height, width / 2, height / 2,
                [&](const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, K::KSize roi) {
                    // Every cell counts. Made once the bordered copy exists, which is larger.
                    const std::vector<uint8_t> mask(size_t(width) * height, 255);
                    row->dilate(src, srcStep, dst, dstStep, roi, mask.data(), size, anchor);
                });
}

void CCanvasU8::Erode(uint32_t width, uint32_t height)
{
    CDataProxyLocker lock(this);
    Trace("Erode", float(width), float(height));
    const CanvasKernelRowU8* row = KernelRow();
    if (!row || !row->erode || uint64_t(width) * height == 0 || !FitsCanvasLimits(width, height))
        return;
    const K::KSize size{static_cast<int>(width), static_cast<int>(height)};
    const K::KPoint anchor{size.width / 2, size.height / 2};
    RunBordered(*this, width, height, width / 2, height / 2,
                [&](const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, K::KSize roi) {
                    // Every cell counts. Made once the bordered copy exists, which is larger.
                    const std::vector<uint8_t> mask(size_t(width) * height, 255);
                    row->erode(src, srcStep, dst, dstStep, roi, mask.data(), size, anchor);
                });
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
    ResampleWhole(*row, m_channels, old.m_data, K::KSize{int(old.m_width), int(old.m_height)}, int(old.m_step),
                  m_data, int(m_step), K::KSize{int(m_width), int(m_height)}, effective);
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
    ResampleWhole(*row, m_channels, m_data, K::KSize{int(m_width), int(m_height)}, int(m_step), result->m_data,
                  int(result->m_step), K::KSize{int(width), int(height)}, effective);
    // The resampled canvas keeps its size in millimetres.
    result->SetPhysicalSize(m_physWidthMm, m_physHeightMm);
    result->SetColourProfile(m_colourProfile);
    *dest = result.release();
}

// ---- quarter and half turns, mirrors ----

namespace {

// Turns the whole image a quarter (any channel count): the old pixels go to a temporary, the
// canvas gets the swapped size in pixels and millimetres and keeps its tag and interpolation
// override. The canvas is left as it was when the new image cannot be allocated.
void TurnQuarter(CCanvasU8& canvas, bool clockwise)
{
    const uint32_t channels = canvas.Channels();
    if (!canvas.HasPixels() || channels < 1 || channels > 4)
        return;
    CCanvasU8 old;
    old.TakeData(canvas);
    old.SetROI(0, 0, old.Width(), old.Height());
    if (!canvas.Allocate(old.Height(), old.Width(), channels, 0)) {
        canvas.TakeData(old);
        return;
    }
    canvas.SetPhysicalSize(canvas.PhysicalHeight(), canvas.PhysicalWidth());
    const uint8_t* src = old.DataU8(0);
    const int srcStep = static_cast<int>(old.Step());
    const K::KSize srcSize{static_cast<int>(old.Width()), static_cast<int>(old.Height())};
    uint8_t* dst = canvas.DataU8(0);
    const int dstStep = static_cast<int>(canvas.Step());
    switch (channels) {
    case 1: K::Rotate90<uint8_t, 1>(src, srcStep, srcSize, dst, dstStep, clockwise); break;
    case 2: K::Rotate90<uint8_t, 2>(src, srcStep, srcSize, dst, dstStep, clockwise); break;
    case 3: K::Rotate90<uint8_t, 3>(src, srcStep, srcSize, dst, dstStep, clockwise); break;
    default: K::Rotate90<uint8_t, 4>(src, srcStep, srcSize, dst, dstStep, clockwise); break;
    }
}

} // namespace

void CCanvasU8::Rotate90()
{
    CDataProxyLocker lock(this);
    Trace("Rotate90");
    TurnQuarter(*this, true);
}

void CCanvasU8::Rotate270()
{
    CDataProxyLocker lock(this);
    Trace("Rotate270");
    TurnQuarter(*this, false);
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

} // namespace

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
    CDataProxyLocker lock(this);
    CDataProxyLocker sourceLock(Proxy(source));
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

} // namespace OrvalisSDK
