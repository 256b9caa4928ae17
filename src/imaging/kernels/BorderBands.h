#pragma once
// Neighbourhood filters without a bordered copy of the whole image: the region is filtered in
// bands of rows, each read from a small copy of the rows and columns around it (a few hundred
// KiB, so it stays in cache) whose pixels beyond the image repeat the image's edge pixels.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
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

// The rows a neighbourhood filter reads around a region of an image (channels elements per
// pixel), cut into chunks of rows for several threads (RowBands.h). The rows around every cut
// are copied when the plan is made, before any chunk writes, so that a chunk filtering in place
// reads the original pixels of its neighbours' rows too. Columns [first, end) of a row,
// relative to the region's first column, lie inside the image; the filter's other columns
// repeat the image's edge pixels.
template <typename T>
class BorderedRows {
public:
    // Valid() is false for an empty region, a region outside the image or a negative border.
    BorderedRows(const T* image, int imageStep, KSize imageSize, int channels, KRect roi, KBorder border,
                 int minChunkRows)
        : m_image(image),
          m_imageStep(imageStep),
          m_imageSize(imageSize),
          m_channels(channels),
          m_roi(roi),
          m_border(border)
    {
        m_valid = image && channels > 0 && roi.width > 0 && roi.height > 0 && roi.x >= 0 && roi.y >= 0 &&
                  roi.x + roi.width <= imageSize.width && roi.y + roi.height <= imageSize.height &&
                  border.left >= 0 && border.top >= 0 && border.right >= 0 && border.bottom >= 0;
        if (!m_valid)
            return;
        m_rowElems = static_cast<std::size_t>(roi.width + border.left + border.right) *
                     static_cast<std::size_t>(channels);
        m_first = std::max(-border.left, -roi.x);
        m_end = std::min(roi.width + border.right, imageSize.width - roi.x);
        // Chunks at least as high as the border on either side, so that a chunk reads rows of
        // its two neighbours only, never of a chunk further away.
        m_plan = PlanRowBands(roi.height, std::max({border.top, border.bottom, minChunkRows}),
                              m_rowElems * sizeof(T));
        // The rows read across every cut, [cut - top, cut + bottom), as they are before any writes.
        const std::size_t cutRows = CutRows();
        m_cuts.resize(static_cast<std::size_t>(m_plan.bands > 1 ? m_plan.bands - 1 : 0) * cutRows *
                      m_rowElems);
        for (int cut = 1; cut < m_plan.bands; ++cut) {
            T* rows = m_cuts.data() + static_cast<std::size_t>(cut - 1) * cutRows * m_rowElems;
            for (std::size_t r = 0; r < cutRows; ++r)
                CopyRow(m_plan.Begin(cut) - border.top + static_cast<int>(r), rows + r * m_rowElems);
        }
    }

    bool Valid() const { return m_valid; }
    const RowBandPlan& Plan() const { return m_plan; }
    // Elements of a bordered row (the region's width plus the border, all channels).
    std::size_t RowElems() const { return m_rowElems; }
    int First() const { return m_first; }
    int End() const { return m_end; }

    // Row ry of the region (negative above it, clamped to the image), with its border columns,
    // into out (RowElems() elements).
    void CopyRow(int ry, T* out) const
    {
        const std::size_t pixelElems = static_cast<std::size_t>(m_channels);
        const std::size_t pixelBytes = pixelElems * sizeof(T);
        const T* s = ImageRow(ry);
        std::memcpy(out + static_cast<std::size_t>(m_first + m_border.left) * pixelElems,
                    s + static_cast<std::ptrdiff_t>(m_roi.x + m_first) * m_channels,
                    static_cast<std::size_t>(m_end - m_first) * pixelBytes);
        const T* leftEdge = s;
        for (int c = -m_border.left; c < m_first; ++c)
            std::memcpy(out + static_cast<std::size_t>(c + m_border.left) * pixelElems, leftEdge, pixelBytes);
        const T* rightEdge = s + static_cast<std::size_t>(m_imageSize.width - 1) * pixelElems;
        for (int c = m_end; c < m_roi.width + m_border.right; ++c)
            std::memcpy(out + static_cast<std::size_t>(c + m_border.left) * pixelElems, rightEdge,
                        pixelBytes);
    }

    // The saved bordered copy of row ry where chunk `chunk` (rows [chunkFirst, chunkEnd)) reads
    // it from a neighbouring chunk, else null.
    const T* Saved(int chunk, int chunkFirst, int chunkEnd, int ry) const
    {
        const std::size_t cutRows = CutRows();
        if (chunk > 0 && ry < chunkFirst && ry >= chunkFirst - m_border.top)
            return m_cuts.data() + (static_cast<std::size_t>(chunk - 1) * cutRows +
                                    static_cast<std::size_t>(ry - (chunkFirst - m_border.top))) *
                                       m_rowElems;
        if (chunk + 1 < m_plan.bands && ry >= chunkEnd && ry < chunkEnd + m_border.bottom)
            return m_cuts.data() + (static_cast<std::size_t>(chunk) * cutRows +
                                    static_cast<std::size_t>(ry - (chunkEnd - m_border.top))) *
                                       m_rowElems;
        return nullptr;
    }

    // Row ry of the region as chunk `chunk` reads it, at the region's first column: the saved
    // copy across a cut, else the image row (clamped to the image). Columns [First(), End())
    // hold pixels.
    const T* ReadRow(int chunk, int chunkFirst, int chunkEnd, int ry) const
    {
        if (const T* saved = Saved(chunk, chunkFirst, chunkEnd, ry))
            return saved + static_cast<std::size_t>(m_border.left) * static_cast<std::size_t>(m_channels);
        return ImageRow(ry) + static_cast<std::ptrdiff_t>(m_roi.x) * m_channels;
    }

private:
    std::size_t CutRows() const { return static_cast<std::size_t>(m_border.top + m_border.bottom); }

    // Image row of region row ry (clamped), at the image's first column.
    const T* ImageRow(int ry) const
    {
        int iy = m_roi.y + ry;
        iy = iy < 0 ? 0 : (iy >= m_imageSize.height ? m_imageSize.height - 1 : iy);
        return RowAt(m_image, m_imageStep, iy);
    }

    const T* m_image;
    int m_imageStep;
    KSize m_imageSize;
    int m_channels;
    KRect m_roi;
    KBorder m_border;
    bool m_valid = false;
    std::size_t m_rowElems = 0;
    int m_first = 0;
    int m_end = 0;
    RowBandPlan m_plan;
    std::vector<T> m_cuts;
};

// Runs filter(src, srcStep, dst, dstStep, bandSize) over roi (a rectangle inside the image of
// imageSize at image, channels elements per pixel) band by band: src addresses the band's first
// pixel in the copy, which carries `border` around it; dst the band's first pixel in the output.
// dst addresses roi's first output pixel and may be the image itself (filtering in place): every
// band's copy is made before the band above it is written. Large regions are cut into chunks of
// rows that run on several threads (BorderedRows), and filter must be safe to call from several
// threads at once. Nothing happens for an empty region, a region outside the image or a
// negative border.
template <typename T, typename Filter>
void FilterInBands(const T* image, int imageStep, KSize imageSize, int channels, KRect roi, KBorder border,
                   T* dst, int dstStep, Filter&& filter)
{
    if (!dst)
        return;
    const std::size_t rowElems = static_cast<std::size_t>(roi.width + border.left + border.right) *
                                 static_cast<std::size_t>(channels > 0 ? channels : 0);
    // Bands of about 256 KiB, and at least as high as the border above, so that the copy of band
    // k + 2 (made after band k is written) reads no row of band k.
    constexpr std::size_t kBandBytes = std::size_t(256) << 10;
    const int byBytes = static_cast<int>(
        std::max<std::size_t>(1, kBandBytes / std::max<std::size_t>(1, rowElems * sizeof(T))));
    // Bands also at least four times as high as the rows they copy twice (the border above and
    // below), whatever the width.
    const int bandRows = std::min(
        roi.height, std::max({byBytes, border.top, border.bottom, 4 * (border.top + border.bottom), 1}));
    const BorderedRows<T> rows(image, imageStep, imageSize, channels, roi, border, bandRows);
    if (!rows.Valid())
        return;
    const std::size_t copyRows = static_cast<std::size_t>(bandRows + border.top + border.bottom);
    const std::size_t pixelElems = static_cast<std::size_t>(channels);

    RunRowBands(rows.Plan(), [&](int chunk, int chunkFirst, int chunkEnd) {
        // Row ry of the region for this chunk: rows written by a neighbouring chunk come from
        // the copies of the cuts.
        auto sourceRow = [&](int ry, T* out) {
            if (const T* saved = rows.Saved(chunk, chunkFirst, chunkEnd, ry))
                std::memcpy(out, saved, rowElems * sizeof(T));
            else
                rows.CopyRow(ry, out);
        };
        const int height = chunkEnd - chunkFirst;
        std::vector<T> copies[2] = {std::vector<T>(copyRows * rowElems), std::vector<T>(copyRows * rowElems)};
        const int bands = (height + bandRows - 1) / bandRows;
        auto copyBand = [&](int band, T* out) {
            const int y0 = chunkFirst + band * bandRows;
            const int count = std::min(bandRows, chunkEnd - y0) + border.top + border.bottom;
            for (int r = 0; r < count; ++r)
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

// Row ry of a filter's region as the filter reads it from the image itself (no bordered copy):
// Row(ry) addresses the region's first column; columns [first, end) from there hold pixels
// (rows beyond the image repeat its edge rows), and the filter repeats pixel first for the
// columns left of it and pixel end - 1 for those from end on.
template <typename T>
struct KRowSource {
    std::function<const T*(int ry)> Row;
    int first = 0;
    int end = 0;
};

// Runs filter(rows, y0, y1, dst) over roi chunk by chunk, where the filter reads every row it
// needs through rows (a KRowSource) and writes output rows [y0, y1) of the region, dst
// addressing row y0's first pixel. dst may be the image itself as long as the filter has read
// every source row it needs from rows y <= r before it writes output row r (a ring of rows
// kept by the filter). Chunks run on several threads as in FilterInBands.
template <typename T, typename Filter>
void FilterRowsInPlace(const T* image, int imageStep, KSize imageSize, int channels, KRect roi,
                       KBorder border, T* dst, int dstStep, Filter&& filter)
{
    if (!dst)
        return;
    const BorderedRows<T> rows(image, imageStep, imageSize, channels, roi, border,
                               4 * (border.top + border.bottom));
    if (!rows.Valid())
        return;
    RunRowBands(rows.Plan(), [&](int chunk, int chunkFirst, int chunkEnd) {
        KRowSource<T> source;
        source.first = rows.First();
        source.end = rows.End();
        source.Row = [&rows, chunk, chunkFirst, chunkEnd](int ry) {
            return rows.ReadRow(chunk, chunkFirst, chunkEnd, ry);
        };
        filter(static_cast<const KRowSource<T>&>(source), chunkFirst, chunkEnd,
               RowAt(dst, dstStep, chunkFirst));
    });
}

}  // namespace Kernels
}  // namespace OrvalisSDK
