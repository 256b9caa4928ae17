// CCanvasF32: extremes, value range, the difference measure and the normal map computed from
// a height map. Per-channel extremes go through the direct kernels; the masked and partial
// measures and the normal map are plain loops.

#include "imaging/canvas/CCanvasF32.h"

#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvasF32KernelTable.h"
#include "imaging/canvas/CanvasOpHelpers.h"

#include <cmath>
#include <memory>

namespace OrvalisSDK {

using namespace CanvasOps;

// Nothing is computed for float canvases: the call asserts and leaves the caller's arrays
// unwritten.
void CCanvasF32::HistogramEven(int32_t*[], int32_t*[], int32_t[], int32_t[], int32_t[])
{
    QUEN_ASSERT(0);
}

void CCanvasF32::HistogramStretch()
{
    QUEN_ASSERT(0);
}

uint32_t CCanvasF32::StatisticalMode(CCanvasColour&, CCanvasColour&, CCanvasColour&)
{
    QUEN_ASSERT(0);
    return 0;
}

// Refuses a 2-channel canvas with both outputs untouched, which is why MinMax handles that count
// itself.
void CCanvasF32::MinMaxColour(CCanvasColour& min, CCanvasColour& max)
{
    CDataProxyLocker lock(this);
    if (!QUEN_CHECK(m_channels != 2, "m_channels != 2")) {
        QUEN_ASSERT(0);
        return;
    }
    // An ROI without pixels skips the kernel and passes these seeds on, so the minimum 1e10 comes
    // out above the maximum -1e10.
    float minima[4] = {1e10f, 1e10f, 1e10f, 1e10f};
    float maxima[4] = {-1e10f, -1e10f, -1e10f, -1e10f};
    if (HasRoiPixels(*this))
        DirectKernels()->minMax(DataF32(0), int(m_step), Kernels::KSize{int(m_roiWidth), int(m_roiHeight)},
                                minima, maxima);
    min.FromF32Pixel(minima, m_channels);
    max.FromF32Pixel(maxima, m_channels);
}

void CCanvasF32::MinMax(CCanvasColour& min, CCanvasColour& max)
{
    CDataProxyLocker lock(this);
    Trace("MinMax");
    if (m_channels != 2) {
        MinMaxColour(min, max);
        return;
    }
    float minima[2] = {1e10f, 1e10f};
    float maxima[2] = {-1e10f, -1e10f};
    ForEachRoiValue<float>(*this, [&](float v, uint32_t c) {
        // Both comparisons are false for a NaN, so it leaves the extremes alone: 0.2, NaN, 0.5
        // gives 0.2 and 0.5.
        minima[c] = v < minima[c] ? v : minima[c];
        maxima[c] = v > maxima[c] ? v : maxima[c];
    });
    min.FromF32Pixel(minima, 2);
    max.FromF32Pixel(maxima, 2);
}

// Bit c of channelMask selects channel c, so 5 takes channels 0 and 2. With skipZeros, values
// within 1e-5 of zero on either side are passed over. If no value qualifies, the result is 1e10.
void CCanvasF32::Min(float& result, uint32_t channelMask, bool skipZeros)
{
    CDataProxyLocker lock(this);
    Trace("Min", float(channelMask), skipZeros ? 1.0f : 0.0f);
    float smallest = 1e10f;
    ForEachRoiValue<float>(*this, [&](float v, uint32_t c) {
        if (!(channelMask & (1u << c)) || (skipZeros && std::fabs(v) <= 1e-5f))
            return;
        smallest = v < smallest ? v : smallest;
    });
    result = smallest;
}

// Mask bits choose channels as in Min; a mask that selects none, or an empty ROI, gives -1e10.
void CCanvasF32::Max(float& result, uint32_t channelMask)
{
    CDataProxyLocker lock(this);
    Trace("Max", float(channelMask));
    float largest = -1e10f;
    ForEachRoiValue<float>(*this, [&](float v, uint32_t c) {
        if (channelMask & (1u << c))
            largest = v > largest ? v : largest;
    });
    result = largest;
}

void CCanvasF32::Range(float& min, float& max)
{
    CDataProxyLocker lock(this);
    Trace("Range");
    // An empty ROI returns these seeds, which differ from the 1e10 pair of MinMax.
    min = 1e8f;
    max = -1e8f;
    // The colour channels only: an alpha channel does not widen the range.
    ForEachRoiValue<float>(*this, [&](float v, uint32_t c) {
        if (c > 2)
            return;
        min = v < min ? v : min;
        max = v > max ? v : max;
    });
}

float CCanvasF32::RootMeanSquareError(const CCanvas& other)
{
    CDataProxyLocker lock({this, Proxy(other)});
    Trace("RootMeanSquareError");
    return RootMeanSquareErrorOf<float>(*this, other);
}

// Builds a new canvas that the caller must delete, or returns null. withZ equal to 1 stores x, y
// and z; any other value stores x and y only, though z still enters the length.
CCanvasF32* CCanvasF32::HeightToNormalMap(int withZ)
{
    CDataProxyLocker lock(this);
    QUEN_CHECK(Channels() == 1, "Channels() == 1");
    QUEN_CHECK(ElemSize() == 4, "ElemSize() == 4");
    // The border takes the values of the pixels inside it, which a map narrower or lower than
    // two pixels does not have.
    if (!m_data || !QUEN_CHECK(m_width >= 2 && m_height >= 2, "Width() >= 2 && Height() >= 2"))
        return nullptr;
    const int w = int(m_width);
    const int h = int(m_height);
    // The size of one pixel in millimetres: 100 pixels over 50 mm give 0.5.
    const float sx = 1.0f / (float(m_width) / m_physWidthMm);
    const float sy = 1.0f / (float(m_height) / m_physHeightMm);
    const uint32_t outChannels = withZ == 1 ? 3 : 2;
    auto result = std::make_unique<CCanvasF32>(m_width, m_height, outChannels);
    if (!result->HasPixels())
        return nullptr;

    // Heights are channel 0 of the whole image, from its first pixel.
    const float* image = reinterpret_cast<const float*>(m_data);
    const size_t rowFloats = m_step / sizeof(float);
    auto height = [&](int x, int y) { return image[size_t(y) * rowFloats + size_t(x) * m_channels]; };
    auto out = [&](int x, int y) { return result->PixelF32(uint32_t(x), uint32_t(y), 0); };
    // The normal (-dx / sx, -dy / sy, 1) is multiplied through by sx * sy, which keeps its
    // direction and avoids dividing by the pixel size.
    const float z = sx * sy;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float g = height(x, y);
            const bool up = y > 0, down = y + 1 < h, left = x > 0, right = x + 1 < w;
            // A diagonal neighbour off the map counts as no difference. That affects border pixels
            // only, and those are overwritten below.
            const float ul = up && left ? (height(x - 1, y - 1) - g) * 0.001f : 0.0f;
            const float ur = up && right ? (height(x + 1, y - 1) - g) * 0.001f : 0.0f;
            const float dl = down && left ? (height(x - 1, y + 1) - g) * 0.001f : 0.0f;
            const float dr = down && right ? (height(x + 1, y + 1) - g) * 0.001f : 0.0f;
            // Left and right diagonals lie two pixels apart, hence the last halving. Heights
            // rising 1000 per pixel in x give +1 and -1, so dx is 1; with sx and sy at 1 the
            // vector is (-1, 0, 1) and p[0] becomes about 0.146.
            const float dx = ((dr + ur) * 0.5f - (dl + ul) * 0.5f) * 0.5f;
            const float dy = ((dr + dl) * 0.5f - (ur + ul) * 0.5f) * 0.5f;
            const float nx = -dx * sy;
            const float ny = -dy * sx;
            const float length = std::sqrt(nx * nx + ny * ny + z * z);
            float* p = out(x, y);
            // n * 0.5 + 0.5 rounds to nearest, so no component comes out as a negative zero.
            p[0] = nx / length * 0.5f + 0.5f;
            p[1] = ny / length * 0.5f + 0.5f;
            if (outChannels == 3)
                p[2] = z / length * 0.5f + 0.5f;
        }
    }

    // The border repeats its inner neighbours: rows, then columns, then the corners.
    auto take = [&](int x, int y, int fromX, int fromY) {
        const float* from = out(fromX, fromY);
        float* to = out(x, y);
        for (uint32_t c = 0; c < outChannels; ++c)
            to[c] = from[c];
    };
    for (int x = 1; x + 1 < w; ++x) {
        take(x, 0, x, 1);
        take(x, h - 1, x, h - 2);
    }
    for (int y = 1; y + 1 < h; ++y) {
        take(0, y, 1, y);
        take(w - 1, y, w - 2, y);
    }
    // From 3 by 3 upwards, each corner copies the diagonal pixel inside it, which the border
    // passes do not write.
    take(0, 0, 1, 1);
    take(w - 1, 0, w - 2, 1);
    take(0, h - 1, 1, h - 2);
    take(w - 1, h - 1, w - 2, h - 2);
    return result.release();
}

}  // namespace OrvalisSDK
