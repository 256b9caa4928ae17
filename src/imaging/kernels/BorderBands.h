#pragma once
// Neighbourhood filters without a bordered copy of the whole image: the region is filtered in
// bands of rows, each read from a small copy of the rows and columns around it (a few hundred
// KiB, so it stays in cache) whose pixels beyond the image repeat the image's edge pixels.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "imaging/kernels/KernelTypes.h"

namespace OrvalisSDK {
namespace Kernels {

// How far a filter reads around every pixel, in pixels on each side.
struct KBorder {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Runs filter(src, srcStep, dst, dstStep, bandSize) over roi (a rectangle inside the image of
// imageSize at image, channels elements per pixel) band by band: src addresses the band's first
// pixel in the copy, which carries `border` around it; dst the band's first pixel in the output.
// dst addresses roi's first output pixel and may be the image itself (filtering in place): every
// band's copy is made before the band above it is written. Nothing happens for an empty region,
// a region outside the image or a negative border.
template <typename T, typename Filter>
void FilterInBands(const T* image, int imageStep, KSize imageSize, int channels, KRect roi, KBorder border,
                   T* dst, int dstStep, Filter&& filter)
{
    if (!image || !dst || channels <= 0 || roi.width <= 0 || roi.height <= 0 || roi.x < 0 || roi.y < 0 ||
        roi.x + roi.width > imageSize.width || roi.y + roi.height > imageSize.height || border.left < 0 ||
        border.top < 0 || border.right < 0 || border.bottom < 0)
        return;
    const std::size_t pixelElems = static_cast<std::size_t>(channels);
    const int copyWidth = roi.width + border.left + border.right;
    const std::size_t rowElems = static_cast<std::size_t>(copyWidth) * pixelElems;
    // Bands of about 256 KiB, and at least as high as the border above, so that the copy of band
    // k + 2 (made after band k is written) reads no row of band k.
    constexpr std::size_t kBandBytes = std::size_t(256) << 10;
    const int byBytes = static_cast<int>(std::max<std::size_t>(1, kBandBytes / (rowElems * sizeof(T))));
    const int bandRows = std::min(roi.height, std::max({byBytes, border.top, border.bottom, 1}));
    const std::size_t copyRows = static_cast<std::size_t>(bandRows + border.top + border.bottom);
    std::vector<T> copies[2] = {std::vector<T>(copyRows * rowElems), std::vector<T>(copyRows * rowElems)};
    const int bands = (roi.height + bandRows - 1) / bandRows;
    // Columns of the copy inside the image: [first, end) relative to roi.x.
    const int first = std::max(-border.left, -roi.x);
    const int end = std::min(roi.width + border.right, imageSize.width - roi.x);
    const std::size_t pixelBytes = pixelElems * sizeof(T);

    auto copyBand = [&](int band, T* out) {
        const int y0 = band * bandRows;
        const int rows = std::min(bandRows, roi.height - y0) + border.top + border.bottom;
        for (int r = 0; r < rows; ++r) {
            int iy = roi.y + y0 - border.top + r;
            iy = iy < 0 ? 0 : (iy >= imageSize.height ? imageSize.height - 1 : iy);
            const T* s = RowAt(image, imageStep, iy);
            T* d = out + static_cast<std::size_t>(r) * rowElems;
            std::memcpy(d + static_cast<std::size_t>(first + border.left) * pixelElems,
                        s + static_cast<std::size_t>(roi.x + first) * pixelElems,
                        static_cast<std::size_t>(end - first) * pixelBytes);
            const T* leftEdge = s;
            for (int c = -border.left; c < first; ++c)
                std::memcpy(d + static_cast<std::size_t>(c + border.left) * pixelElems, leftEdge, pixelBytes);
            const T* rightEdge = s + static_cast<std::size_t>(imageSize.width - 1) * pixelElems;
            for (int c = end; c < roi.width + border.right; ++c)
                std::memcpy(d + static_cast<std::size_t>(c + border.left) * pixelElems, rightEdge,
                            pixelBytes);
        }
    };

    copyBand(0, copies[0].data());
    for (int band = 0; band < bands; ++band) {
        if (band + 1 < bands)
            copyBand(band + 1, copies[(band + 1) & 1].data());
        const T* src = copies[band & 1].data() + static_cast<std::size_t>(border.top) * rowElems +
                       static_cast<std::size_t>(border.left) * pixelElems;
        const int y0 = band * bandRows;
        filter(src, static_cast<int>(rowElems * sizeof(T)), RowAt(dst, dstStep, y0),
               KSize{roi.width, std::min(bandRows, roi.height - y0)});
    }
}

}  // namespace Kernels
}  // namespace OrvalisSDK
