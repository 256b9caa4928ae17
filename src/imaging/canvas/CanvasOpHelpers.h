#pragma once
// Operation bodies shared by the 8-bit and float canvases. Where an operation does the same
// work for bytes and floats (the bordered neighbourhood filters, resampling through a kernel
// row, quarter turns, row copies, the per-pixel walk, the difference measure), it is written
// here once over the canvas class and its element type; each canvas keeps its own locking,
// tracing and the checks in which the two classes differ.

#include <cstddef>
#include <type_traits>

#include "core/archive/CTgxBinaryArchive.h"
#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvas.h"
#include "imaging/canvas/CCanvasF32.h"
#include "imaging/canvas/CCanvasF32KernelTable.h"
#include "imaging/canvas/CCanvasU8.h"
#include "imaging/canvas/CanvasKernelTable.h"
#include "imaging/kernels/BorderBands.h"
#include "imaging/kernels/ImageMemory.h"
#include "imaging/kernels/KernelTypes.h"
#include "imaging/kernels/PixelKernels.h"
#include "imaging/kernels/RowBands.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace OrvalisSDK {
namespace CanvasOps {

// ---------------------------------------------------------------- small measures

inline Kernels::KSize RoiOf(const CCanvas& canvas)
{
    return Kernels::KSize{static_cast<int>(canvas.ROIWidth()), static_cast<int>(canvas.ROIHeight())};
}

inline int StepOf(const CCanvas& canvas)
{
    return static_cast<int>(canvas.Step());
}

inline bool HasRoiPixels(const CCanvas& canvas)
{
    return canvas.HasPixels() && canvas.ROIWidth() > 0 && canvas.ROIHeight() > 0;
}

inline bool IsKnownInterpolation(int interpolation)
{
    return interpolation == CNV_INTERP_NEAREST || interpolation == CNV_INTERP_LINEAR ||
           interpolation == CNV_INTERP_CUBIC || interpolation == CNV_INTERP_SUPER;
}

// A mask or border side beyond the canvas limits is refused; that also keeps the sizes computed
// from it from wrapping.
inline bool FitsCanvasLimits(uint64_t width, uint64_t height)
{
    return width <= CCanvas::kMaxDimension && height <= CCanvas::kMaxDimension;
}

// ---------------------------------------------------------------- element access

// The element pointers of a canvas by element type (channel c of ROI pixel (x, y)).
template <typename T>
T* PixelAt(CCanvas& canvas, uint32_t x, uint32_t y, uint32_t channel = 0);
template <typename T>
const T* PixelAt(const CCanvas& canvas, uint32_t x, uint32_t y, uint32_t channel = 0);

template <>
inline uint8_t* PixelAt<uint8_t>(CCanvas& canvas, uint32_t x, uint32_t y, uint32_t channel)
{
    return canvas.PixelU8(x, y, channel);
}
template <>
inline const uint8_t* PixelAt<uint8_t>(const CCanvas& canvas, uint32_t x, uint32_t y, uint32_t channel)
{
    return canvas.PixelU8(x, y, channel);
}
template <>
inline float* PixelAt<float>(CCanvas& canvas, uint32_t x, uint32_t y, uint32_t channel)
{
    return canvas.PixelF32(x, y, channel);
}
template <>
inline const float* PixelAt<float>(const CCanvas& canvas, uint32_t x, uint32_t y, uint32_t channel)
{
    return canvas.PixelF32(x, y, channel);
}

// A colour to or from the first n elements of a pixel.
inline void ColourFromPixel(CCanvasColour& colour, const uint8_t* pixel, uint32_t n)
{
    colour.FromU8Pixel(pixel, n);
}
inline void ColourFromPixel(CCanvasColour& colour, const float* pixel, uint32_t n)
{
    colour.FromF32Pixel(pixel, n);
}
inline void ColourToPixel(const CCanvasColour& colour, uint8_t* pixel, uint32_t n)
{
    colour.ToU8Pixel(pixel, n);
}
inline void ColourToPixel(const CCanvasColour& colour, float* pixel, uint32_t n)
{
    colour.ToF32Pixel(pixel, n);
}

// ROI pixel (x, y) as a colour; the default colour outside the ROI or without pixels.
template <typename T>
CCanvasColour ReadRoiPixel(const CCanvas& canvas, uint32_t x, uint32_t y)
{
    CCanvasColour colour;
    if (canvas.HasPixels() && x < canvas.ROIWidth() && y < canvas.ROIHeight())
        ColourFromPixel(colour, PixelAt<T>(canvas, x, y), canvas.Channels());
    return colour;
}

// Sets ROI pixel (x, y); nothing outside the ROI or without pixels.
template <typename T>
void WriteRoiPixel(CCanvas& canvas, uint32_t x, uint32_t y, const CCanvasColour& colour)
{
    if (canvas.HasPixels() && x < canvas.ROIWidth() && y < canvas.ROIHeight())
        ColourToPixel(colour, PixelAt<T>(canvas, x, y), canvas.Channels());
}

// Whether other holds T elements and pixels, has the given channel count and a ROI of at
// least w x h, so a kernel over w x h stays inside its pixels.
template <typename T>
bool IsOperandOf(const CCanvas& other, uint32_t channels, uint32_t w, uint32_t h)
{
    return other.ElemSize() == sizeof(T) && other.HasPixels() && other.Channels() == channels &&
           other.ROIWidth() >= w && other.ROIHeight() >= h;
}

// One channel of an NS-channel image into one channel of an ND-channel one (channel
// pointers), for every pairing of 1 to 4 channels; null for any other count.
template <typename T>
using ChannelCopy = void (*)(const T* src, int srcStep, T* dst, int dstStep, Kernels::KSize roi);

template <typename T>
ChannelCopy<T> ChannelCopier(uint32_t sourceChannels, uint32_t destChannels)
{
    namespace K = Kernels;
    static constexpr ChannelCopy<T> table[4][4] = {
        {&K::CopyChannelToChannel<T, 1, 1>, &K::CopyChannelToChannel<T, 1, 2>,
         &K::CopyChannelToChannel<T, 1, 3>, &K::CopyChannelToChannel<T, 1, 4>},
        {&K::CopyChannelToChannel<T, 2, 1>, &K::CopyChannelToChannel<T, 2, 2>,
         &K::CopyChannelToChannel<T, 2, 3>, &K::CopyChannelToChannel<T, 2, 4>},
        {&K::CopyChannelToChannel<T, 3, 1>, &K::CopyChannelToChannel<T, 3, 2>,
         &K::CopyChannelToChannel<T, 3, 3>, &K::CopyChannelToChannel<T, 3, 4>},
        {&K::CopyChannelToChannel<T, 4, 1>, &K::CopyChannelToChannel<T, 4, 2>,
         &K::CopyChannelToChannel<T, 4, 3>, &K::CopyChannelToChannel<T, 4, 4>},
    };
    if (sourceChannels < 1 || sourceChannels > 4 || destChannels < 1 || destChannels > 4)
        return nullptr;
    return table[sourceChannels - 1][destChannels - 1];
}

// What the shared bodies need to know of a canvas class: its element, its kernel row, and
// how to make a work canvas of its kind (no tag) or reallocate one.
template <typename Canvas>
struct CanvasTraits;

template <>
struct CanvasTraits<CCanvasU8> {
    using Elem = uint8_t;
    using Row = CanvasKernelRowU8;
    static CCanvasU8 Make(uint32_t width, uint32_t height, uint32_t channels)
    {
        return CCanvasU8(width, height, channels, 0);
    }
    static CCanvasU8* New(uint32_t width, uint32_t height, uint32_t channels)
    {
        return new CCanvasU8(width, height, channels, 0);
    }
    static bool Allocate(CCanvasU8& canvas, uint32_t width, uint32_t height, uint32_t channels)
    {
        return canvas.Allocate(width, height, channels, 0);
    }
};

template <>
struct CanvasTraits<CCanvasF32> {
    using Elem = float;
    using Row = CanvasKernelRowF32;
    static CCanvasF32 Make(uint32_t width, uint32_t height, uint32_t channels)
    {
        return CCanvasF32(width, height, channels);
    }
    static CCanvasF32* New(uint32_t width, uint32_t height, uint32_t channels)
    {
        return new CCanvasF32(width, height, channels);
    }
    static bool Allocate(CCanvasF32& canvas, uint32_t width, uint32_t height, uint32_t channels)
    {
        return canvas.Allocate(width, height, channels);
    }
};

// ---------------------------------------------------------------- channels

// A new 1-channel canvas of the ROI's size (caller owns) holding channel c of the ROI; null
// for a channel the canvas does not have. The caller holds the lock.
template <typename Canvas>
CCanvas* ExtractChannelOf(const Canvas& canvas, const typename CanvasTraits<Canvas>::Row* row,
                          uint32_t channel)
{
    using T = typename CanvasTraits<Canvas>::Elem;
    if (channel >= canvas.Channels())
        return nullptr;
    Canvas* result = CanvasTraits<Canvas>::New(canvas.ROIWidth(), canvas.ROIHeight(), 1);
    if (canvas.HasPixels() && result->HasPixels()) {
        const ChannelCopy<T> copy =
            row->copyChannelToPlane ? row->copyChannelToPlane : ChannelCopier<T>(canvas.Channels(), 1);
        copy(PixelAt<T>(canvas, 0, 0, channel), StepOf(canvas), PixelAt<T>(*result, 0, 0), StepOf(*result),
             RoiOf(*result));
    }
    return result;
}

// The 1-channel plane into channel c of the ROI. A plane of another element size would be
// read as the wrong type, so it is refused; a 1-channel canvas takes the plane by Copy. The
// caller holds both locks.
template <typename Canvas>
void InsertChannelOf(Canvas& canvas, const typename CanvasTraits<Canvas>::Row* row, const CCanvas& plane,
                     uint32_t channel)
{
    using T = typename CanvasTraits<Canvas>::Elem;
    if (!QUEN_CHECK(canvas.ElemSize() == plane.ElemSize(), "m_elemSize == oneChannel.ElemSize()"))
        return;
    if (plane.Channels() != 1 || channel >= canvas.Channels() || !canvas.HasPixels())
        return;
    if (canvas.Channels() == 1) {
        canvas.Copy(plane);
        return;
    }
    if (!QUEN_CHECK(IsOperandOf<T>(plane, 1, canvas.ROIWidth(), canvas.ROIHeight()), "plane covers ROI"))
        return;
    const ChannelCopy<T> copy =
        row->copyPlaneToChannel ? row->copyPlaneToChannel : ChannelCopier<T>(1, canvas.Channels());
    copy(PixelAt<T>(plane, 0, 0), StepOf(plane), PixelAt<T>(canvas, 0, 0, channel), StepOf(canvas),
         RoiOf(canvas));
}

// Channel fromChannel of from's ROI into channel toChannel of canvas's ROI (both of one
// element type; from must cover the ROI). The caller holds both locks.
template <typename T>
void CopyChannelOf(CCanvas& canvas, const CCanvas& from, uint32_t fromChannel, uint32_t toChannel)
{
    if (!QUEN_CHECK(canvas.ElemSize() == from.ElemSize(), "m_elemSize == fromCanvas.ElemSize()"))
        return;
    if (!canvas.HasPixels() || toChannel >= canvas.Channels() || fromChannel >= from.Channels())
        return;
    if (!QUEN_CHECK(IsOperandOf<T>(from, from.Channels(), canvas.ROIWidth(), canvas.ROIHeight()),
                    "source covers ROI"))
        return;
    ChannelCopier<T>(from.Channels(), canvas.Channels())(PixelAt<T>(from, 0, 0, fromChannel), StepOf(from),
                                                         PixelAt<T>(canvas, 0, 0, toChannel), StepOf(canvas),
                                                         RoiOf(canvas));
}

// ---------------------------------------------------------------- bordered filters

// The neighbourhood filters read around every pixel of the ROI: pixels at the ROI's edge see
// real neighbours where the image has them and the image's replicated edge pixels beyond it.
// The reads reach left/top pixels before and (bw - left)/(bh - top) after every pixel; the
// ROI is filtered in place band by band from small bordered copies (Kernels::FilterInBands).
// filter(src, srcStep, dst, dstStep, roi) writes one band.
// Whether the image with a border of (bw, bh) would still be a canvas (each side and the pixel
// bytes within the limits): larger borders are refused, as they were when the filters read a
// bordered copy of the whole image.
template <typename Canvas>
bool BorderedFits(const Canvas& canvas, uint32_t bw, uint32_t bh)
{
    using T = typename CanvasTraits<Canvas>::Elem;
    const uint64_t w = uint64_t(canvas.Width()) + bw, h = uint64_t(canvas.Height()) + bh;
    return FitsCanvasLimits(w, h) && w * h * canvas.Channels() * sizeof(T) <= Kernels::kMaxImageBytes;
}

// The image's first pixel, from the ROI's.
template <typename Canvas>
typename CanvasTraits<Canvas>::Elem* ImageOrigin(Canvas& canvas)
{
    using T = typename CanvasTraits<Canvas>::Elem;
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(PixelAt<T>(canvas, 0, 0)) -
                                size_t(canvas.ROIY()) * canvas.Step() -
                                size_t(canvas.ROIX()) * canvas.Channels() * sizeof(T));
}

template <typename Canvas>
Kernels::KRect RoiRect(const Canvas& canvas)
{
    return Kernels::KRect{canvas.ROIX(), canvas.ROIY(), int(canvas.ROIWidth()), int(canvas.ROIHeight())};
}

template <typename Canvas, typename Filter>
void RunBordered(Canvas& canvas, uint32_t bw, uint32_t bh, uint32_t left, uint32_t top, Filter&& filter)
{
    using T = typename CanvasTraits<Canvas>::Elem;
    if (!HasRoiPixels(canvas) || !BorderedFits(canvas, bw, bh))
        return;
    const Kernels::KBorder border{int(left), int(top), int(bw - left), int(bh - top)};
    const Kernels::KRect roi = RoiRect(canvas);
    const T* image = ImageOrigin(canvas);
    Kernels::FilterInBands(image, StepOf(canvas), Kernels::KSize{int(canvas.Width()), int(canvas.Height())},
                           int(canvas.Channels()), roi, border, PixelAt<T>(canvas, 0, 0), StepOf(canvas),
                           [&](const T* src, int srcStep, T* dst, Kernels::KSize band) {
                               filter(src, srcStep, dst, StepOf(canvas), band);
                           });
}

// RunBordered for a width x height mask anchored at its centre: the border is the mask size,
// and filter(src, srcStep, dst, dstStep, roi, maskSize, anchor) writes the ROI.
template <typename Canvas, typename Filter>
void RunBorderedMask(Canvas& canvas, uint32_t width, uint32_t height, Filter&& filter)
{
    using T = typename CanvasTraits<Canvas>::Elem;
    const Kernels::KSize size{static_cast<int>(width), static_cast<int>(height)};
    const Kernels::KPoint anchor{size.width / 2, size.height / 2};
    RunBordered(canvas, width, height, width / 2, height / 2,
                [&](const T* src, int srcStep, T* dst, int dstStep, Kernels::KSize roi) {
                    filter(src, srcStep, dst, dstStep, roi, size, anchor);
                });
}

// The Gaussian of mask code 33 or 55 over the ROI (the caller holds the lock). inPlace (a
// direct entry, may be null or nullptr_t) filters the image's own rows; where it declines, the
// row's kernel filters bordered copies.
template <typename Canvas, typename InPlace = std::nullptr_t>
void GaussianOn(Canvas& canvas, const typename CanvasTraits<Canvas>::Row* row, int mask,
                InPlace inPlace = nullptr)
{
    using T = typename CanvasTraits<Canvas>::Elem;
    if (!row || !row->gaussFilter)
        return;
    const uint32_t border = mask == Kernels::kGauss3x3 ? 2 : 4;
    if constexpr (!std::is_same_v<InPlace, std::nullptr_t>) {
        if (!HasRoiPixels(canvas) || !BorderedFits(canvas, border, border))
            return;
        if (inPlace &&
            inPlace(ImageOrigin(canvas), StepOf(canvas),
                    Kernels::KSize{int(canvas.Width()), int(canvas.Height())}, RoiRect(canvas), mask))
            return;
    }
    RunBordered(canvas, border, border, border / 2, border / 2,
                [&](const T* src, int srcStep, T* dst, int dstStep, Kernels::KSize roi) {
                    row->gaussFilter(src, srcStep, dst, dstStep, roi, mask);
                });
}

// The box mean of width x height over the ROI (the caller holds the lock). A mask of at most
// one cell changes nothing.
template <typename Canvas>
void BoxFilterOn(Canvas& canvas, const typename CanvasTraits<Canvas>::Row* row, uint32_t width,
                 uint32_t height)
{
    using T = typename CanvasTraits<Canvas>::Elem;
    QUEN_ASSERT(width < canvas.Width());
    QUEN_ASSERT(height < canvas.Height());
    if (uint64_t(width) * height <= 1)
        return;
    if (!row || !row->boxFilter || !FitsCanvasLimits(width, height))
        return;
    RunBorderedMask(
        canvas, width, height,
        [&](const T* src, int srcStep, T* dst, int dstStep, Kernels::KSize roi, Kernels::KSize mask,
            Kernels::KPoint anchor) { row->boxFilter(src, srcStep, dst, dstStep, roi, mask, anchor); });
}

// Dilation or erosion (kernel: the row's dilate or erode entry, null when missing) over a
// full width x height mask (the caller holds the lock). inPlace (may be null) is the direct
// entry that filters the image's own rows; where it declines, the kernel filters bordered copies.
template <typename Canvas, typename Morphology, typename InPlace>
void MorphologyOn(Canvas& canvas, Morphology kernel, InPlace inPlace, uint32_t width, uint32_t height)
{
    using T = typename CanvasTraits<Canvas>::Elem;
    if (!kernel || uint64_t(width) * height == 0 || !FitsCanvasLimits(width, height))
        return;
    // Every cell counts (the mask is smaller than the bordered image, which must fit).
    if (!HasRoiPixels(canvas) || !BorderedFits(canvas, width, height))
        return;
    const Kernels::KSize maskSize{static_cast<int>(width), static_cast<int>(height)};
    if (inPlace && inPlace(ImageOrigin(canvas), StepOf(canvas),
                           Kernels::KSize{int(canvas.Width()), int(canvas.Height())}, RoiRect(canvas),
                           maskSize, Kernels::KPoint{maskSize.width / 2, maskSize.height / 2}))
        return;
    const std::vector<uint8_t> mask(size_t(width) * height, 255);
    RunBorderedMask(
        canvas, width, height,
        [&](const T* src, int srcStep, T* dst, int dstStep, Kernels::KSize roi, Kernels::KSize size,
            Kernels::KPoint anchor) { kernel(src, srcStep, dst, dstStep, roi, mask.data(), size, anchor); });
}

// ---------------------------------------------------------------- resampling and turns

// Resamples a whole image (src at its first pixel) into a whole dst image with the kernel row
// of its channel count. Supersampling is used only when the image shrinks both ways (otherwise
// it falls back to cubic). Its averaging window is clamped to the image by the kernel, which
// reads exactly the edge pixels a replicated border would repeat, so no bordered copy is made.
template <typename Canvas>
void ResampleWhole(const typename CanvasTraits<Canvas>::Row& row, uint32_t,
                   const typename CanvasTraits<Canvas>::Elem* src, Kernels::KSize srcSize, int srcStep,
                   typename CanvasTraits<Canvas>::Elem* dst, int dstStep, Kernels::KSize dstSize,
                   int interpolation)
{
    const double xFactor = double(dstSize.width) / double(srcSize.width);
    const double yFactor = double(dstSize.height) / double(srcSize.height);
    if (interpolation == CNV_INTERP_SUPER &&
        !(dstSize.width < srcSize.width && dstSize.height < srcSize.height))
        interpolation = CNV_INTERP_CUBIC;
    row.resize(src, srcSize, srcStep, Kernels::KRect{0, 0, srcSize.width, srcSize.height}, dst, dstStep,
               dstSize, xFactor, yFactor, interpolation);
}

// Turns the whole image a quarter with rotate (a Rotate90 kernel of the channel count): the old
// pixels go to a temporary, the canvas gets the swapped size in pixels and millimetres and keeps
// its tag and interpolation override. The canvas is left as it was when the new image cannot
// be allocated.
template <typename Canvas, typename Rotate>
void TurnQuarter(Canvas& canvas, Rotate rotate, bool clockwise)
{
    using T = typename CanvasTraits<Canvas>::Elem;
    if (!canvas.HasPixels() || !rotate)
        return;
    Canvas old;
    old.TakeData(canvas);
    old.SetROI(0, 0, old.Width(), old.Height());
    if (!CanvasTraits<Canvas>::Allocate(canvas, old.Height(), old.Width(), old.Channels())) {
        canvas.TakeData(old);
        return;
    }
    canvas.SetPhysicalSize(canvas.PhysicalHeight(), canvas.PhysicalWidth());
    rotate(PixelAt<T>(static_cast<const CCanvas&>(old), 0, 0), StepOf(old),
           Kernels::KSize{static_cast<int>(old.Width()), static_cast<int>(old.Height())},
           PixelAt<T>(canvas, 0, 0), StepOf(canvas), clockwise);
}

// ---------------------------------------------------------------- rows and pixels

// The ROI's rows into dest, destStep bytes apart (the caller holds the lock and has checked
// that destStep holds a row).
template <typename T>
void CopyRoiRows(const CCanvas& canvas, void* dest, size_t destStep)
{
    const size_t rowBytes = size_t(canvas.ROIWidth()) * canvas.Channels() * sizeof(T);
    uint8_t* out = static_cast<uint8_t*>(dest);
    for (uint32_t y = 0; y < canvas.ROIHeight(); ++y)
        std::memcpy(out + y * destStep, PixelAt<T>(canvas, 0, y), rowBytes);
}

// The block's ROI into canvas's ROI at (x, y). False (nothing copied) for a block of another
// element type or channel count, without pixels, at negative offsets (rows before the image)
// or not inside the ROI; the last is traced with refusal.
template <typename T>
bool MergeBlockInto(CCanvas& canvas, const CCanvas& block, int32_t x, int32_t y, const char* refusal)
{
    if (!canvas.HasPixels() || block.ElemSize() != sizeof(T) || block.Channels() != canvas.Channels() ||
        !block.HasPixels())
        return false;
    if (x < 0 || y < 0 || uint64_t(x) + block.ROIWidth() > canvas.ROIWidth() ||
        uint64_t(y) + block.ROIHeight() > canvas.ROIHeight()) {
        canvas.Trace(refusal);
        return false;
    }
    const size_t rowBytes = size_t(block.ROIWidth()) * canvas.Channels() * sizeof(T);
    for (uint32_t i = 0; i < block.ROIHeight(); ++i)
        std::memcpy(PixelAt<T>(canvas, uint32_t(x), uint32_t(y) + i), PixelAt<T>(block, 0, i), rowBytes);
    return true;
}

// visit(value, channel) for every value of the ROI (nothing for an empty ROI).
template <typename T, typename Visit>
void ForEachRoiValue(const CCanvas& canvas, Visit&& visit)
{
    if (!HasRoiPixels(canvas))
        return;
    const uint32_t channels = canvas.Channels();
    for (uint32_t y = 0; y < canvas.ROIHeight(); ++y) {
        const T* p = PixelAt<T>(canvas, 0, y);
        for (uint32_t x = 0; x < canvas.ROIWidth(); ++x, p += channels)
            for (uint32_t c = 0; c < channels; ++c)
                visit(p[c], c);
    }
}

// op.Apply for every ROI pixel, with the pixel centre in millimetres.
template <typename T>
void ApplyToRoiPixels(CCanvas& canvas, CCanvasOp& op)
{
    const float sx = canvas.PhysicalWidth() / float(canvas.Width());
    const float sy = canvas.PhysicalHeight() / float(canvas.Height());
    float ym = sy * 0.5f;
    for (uint32_t y = 0; y < canvas.ROIHeight(); ++y) {
        float xm = sx * 0.5f;
        for (uint32_t x = 0; x < canvas.ROIWidth(); ++x) {
            op.Apply(PixelAt<T>(canvas, x, y), canvas.Channels(), x, y, xm, ym);
            xm += sx;
        }
        ym += sy;
    }
}

// Root mean square difference of the values of two canvases of one shape and element type:
// -1 for another shape, 0 for an empty ROI. The other canvas is read from its own ROI origin
// over this ROI's extent; one whose pixels do not reach that far cannot be compared.
template <typename T>
float RootMeanSquareErrorOf(const CCanvas& canvas, const CCanvas& other)
{
    if (canvas.ElemSize() != other.ElemSize() || canvas.Width() != other.Width() ||
        canvas.Height() != other.Height() || canvas.Channels() != other.Channels())
        return -1.0f;
    if (!HasRoiPixels(canvas))
        return 0.0f;
    const uint32_t width = canvas.ROIWidth();
    const uint32_t height = canvas.ROIHeight();
    if (!other.HasPixels() || int64_t(other.ROIX()) + width > int64_t(other.Width()) ||
        int64_t(other.ROIY()) + height > int64_t(other.Height()))
        return -1.0f;
    float sum = 0.0f;
    const size_t values = size_t(width) * canvas.Channels();
    for (uint32_t y = 0; y < height; ++y) {
        const T* a = PixelAt<T>(canvas, 0, y);
        const T* b = PixelAt<T>(other, 0, y);
        for (size_t i = 0; i < values; ++i) {
            const float d = float(a[i]) - float(b[i]);
            sum += d * d;
        }
    }
    return std::sqrt(sum / float(uint64_t(width) * height));
}

// ---------------------------------------------------------------- canvas records

// The most a zlib stream of `bytes` input bytes can take (stored blocks plus framing), with a
// wide margin: a stored block size beyond it cannot belong to such a plane.
inline uint64_t MaxPackedSize(uint64_t bytes)
{
    return bytes + bytes / 64 + 1024;
}

// Whether `bytes` more bytes can still be read, where the device knows its size.
inline bool DeviceHolds(CTgxBinaryArchive& archive, uint64_t bytes)
{
    const int64_t size = archive.DeviceSize();
    const int position = archive.Tell();
    if (size < 0 || position < 0)
        return true;
    return int64_t(position) <= size && bytes <= uint64_t(size - position);
}

}  // namespace CanvasOps
}  // namespace OrvalisSDK
