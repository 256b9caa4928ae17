#pragma once
// Neighbourhood filters without a bordered copy of the whole image: the region is filtered in
// bands of rows, each read from a small copy of the rows and columns around it (a few hundred
// KiB, so it stays in cache) whose pixels beyond the image repeat the image's edge pixels.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "imaging/kernels/KernelTypes.h"
#include "imaging/kernels/RowBands.h"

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
// band's copy is made before the band above it is written. Large regions are cut into chunks of
// rows that run on several threads (RowBands.h); the rows around every cut are copied before
// any chunk writes, so each chunk reads the original pixels there too, and filter must be safe
// to call from several threads at once. Nothing happens for an empty region, a region outside
// the image or a negative border.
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
    // Bands also at least four times as high as the rows they copy twice (the border above and
    // below), whatever the width.
    const int bandRows = std::min(
        roi.height, std::max({byBytes, border.top, border.bottom, 4 * (border.top + border.bottom), 1}));
    const std::size_t copyRows = static_cast<std::size_t>(bandRows + border.top + border.bottom);
    // Columns of the copy inside the image: [first, end) relative to roi.x.
    const int first = std::max(-border.left, -roi.x);
    const int end = std::min(roi.width + border.right, imageSize.width - roi.x);
    const std::size_t pixelBytes = pixelElems * sizeof(T);

    // Row ry of the region (negative above it), with its border columns, into out.
    auto copyRow = [&](int ry, T* out) {
        int iy = roi.y + ry;
        iy = iy < 0 ? 0 : (iy >= imageSize.height ? imageSize.height - 1 : iy);
        const T* s = RowAt(image, imageStep, iy);
        std::memcpy(out + static_cast<std::size_t>(first + border.left) * pixelElems,
                    s + static_cast<std::size_t>(roi.x + first) * pixelElems,
                    static_cast<std::size_t>(end - first) * pixelBytes);
        const T* leftEdge = s;
        for (int c = -border.left; c < first; ++c)
            std::memcpy(out + static_cast<std::size_t>(c + border.left) * pixelElems, leftEdge, pixelBytes);
        const T* rightEdge = s + static_cast<std::size_t>(imageSize.width - 1) * pixelElems;
        for (int c = end; c < roi.width + border.right; ++c)
            std::memcpy(out + static_cast<std::size_t>(c + border.left) * pixelElems, rightEdge, pixelBytes);
    };

    // Chunks at least as high as the border on either side, so that a chunk reads rows of its two
    // neighbours only, never of a chunk further away.
    const RowBandPlan plan =
        PlanRowBands(roi.height, std::max({border.top, border.bottom, bandRows}), rowElems * sizeof(T));
    // The rows read across every cut, [cut - top, cut + bottom), as they are before any writes.
    const std::size_t cutRows = static_cast<std::size_t>(border.top + border.bottom);
    std::vector<T> cuts(static_cast<std::size_t>(plan.bands > 1 ? plan.bands - 1 : 0) * cutRows * rowElems);
    for (int cut = 1; cut < plan.bands; ++cut) {
        T* rows = cuts.data() + static_cast<std::size_t>(cut - 1) * cutRows * rowElems;
        for (std::size_t r = 0; r < cutRows; ++r)
            copyRow(plan.Begin(cut) - border.top + static_cast<int>(r), rows + r * rowElems);
    }

    RunRowBands(plan, [&](int chunk, int chunkFirst, int chunkEnd) {
        // Row ry of the region for this chunk: rows written by a neighbouring chunk come from
        // the copies of the cuts.
        auto sourceRow = [&](int ry, T* out) {
            const T* saved = nullptr;
            if (chunk > 0 && ry < chunkFirst && ry >= chunkFirst - border.top)
                saved = cuts.data() + (static_cast<std::size_t>(chunk - 1) * cutRows +
                                       static_cast<std::size_t>(ry - (chunkFirst - border.top))) *
                                          rowElems;
            else if (chunk + 1 < plan.bands && ry >= chunkEnd && ry < chunkEnd + border.bottom)
                saved = cuts.data() + (static_cast<std::size_t>(chunk) * cutRows +
                                       static_cast<std::size_t>(ry - (chunkEnd - border.top))) *
                                          rowElems;
            if (saved)
                std::memcpy(out, saved, rowElems * sizeof(T));
            else
                copyRow(ry, out);
        };
        const int height = chunkEnd - chunkFirst;
        std::vector<T> copies[2] = {std::vector<T>(copyRows * rowElems), std::vector<T>(copyRows * rowElems)};
        const int bands = (height + bandRows - 1) / bandRows;
        auto copyBand = [&](int band, T* out) {
            const int y0 = chunkFirst + band * bandRows;
            const int rows = std::min(bandRows, chunkEnd - y0) + border.top + border.bottom;
            for (int r = 0; r < rows; ++r)
                sourceRow(y0 - border.top + r, out + static_cast<std::size_t>(r) * rowElems);
        };
        copyBand(0, copies[0].data());
        for (int band = 0; band < bands; ++band) {
            if (band + 1 < bands)
                copyBand(band + 1, copies[(band + 1) & 1].data());
            const T* src = copies[band & 1].data() + static_cast<std::size_t>(border.top) * rowElems +
                           static_cast<std::size_t>(border.left) * pixelElems;
            const int y0 = chunkFirst + band * bandRows;
            filter(src, static_cast<int>(rowElems * sizeof(T)), RowAt(dst, dstStep, y0),
                   KSize{roi.width, std::min(bandRows, chunkEnd - y0)});
        }
    });
}

}  // namespace Kernels
}  // namespace OrvalisSDK
