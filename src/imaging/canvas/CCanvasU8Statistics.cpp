// CCanvasU8: statistics (histograms, extremes, modes, comparison) and error-diffusion
// dithering. Histograms, extremes and tables go through the canvas's direct kernels; the
// measures that need positions or masks are plain loops over the ROI.

#include "imaging/canvas/CCanvasU8.h"

#include "core/memory/CDataProxy.h"
#include "core/reporting/CLogging.h"
#include "core/system/CRandom.h"
#include "imaging/canvas/CCanvasLibrary.h"
#include "imaging/canvas/CModeHistogram.h"
#include "imaging/canvas/CanvasKernelTable.h"
#include "imaging/canvas/CanvasOpHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace OrvalisSDK {

using namespace CanvasOps;

namespace K = OrvalisSDK::Kernels;

namespace {

// Row y of the ROI.
const uint8_t* RoiRow(const CCanvas& canvas, uint32_t y)
{
    return canvas.DataU8(0) + size_t(y) * canvas.Step();
}

}  // namespace

void CCanvasU8::HistogramEven(int32_t* hist[], int32_t* levels[], int32_t nLevels[], int32_t lower[],
                              int32_t upper[])
{
    CDataProxyLocker lock(this);
    Trace("HistogramEven");
    if (m_channels == 2 || !HasRoiPixels(*this) || !hist || !levels || !nLevels || !lower || !upper)
        return;
    for (uint32_t c = 0; c < m_channels; ++c)
        if (!hist[c] || !levels[c])
            return;
    const CanvasDirectKernelsU8* direct = DirectKernels();
    if (!direct || !direct->histogramEven)
        return;
    // The histogram has 256 bins: levels outside 0..256 would stand for bins that do not exist.
    int32_t lowest[4] = {};
    int32_t highest[4] = {};
    for (uint32_t c = 0; c < m_channels; ++c) {
        lowest[c] = std::clamp(lower[c], 0, 256);
        highest[c] = std::clamp(upper[c], 0, 256);
    }
    direct->histogramEven(DataU8(0), static_cast<int>(m_step), RoiOf(*this), hist, levels, nLevels, lowest,
                          highest);
}

void CCanvasU8::HistogramStretch()
{
    CDataProxyLocker lock(this);
    Trace("HistogramStretch");
    const CanvasDirectKernelsU8* direct = DirectKernels();
    if (!HasRoiPixels(*this) || !direct || !direct->minMax || !direct->applyLut)
        return;
    uint8_t minima[4] = {255, 255, 255, 255};
    uint8_t maxima[4] = {0, 0, 0, 0};
    direct->minMax(DataU8(0), static_cast<int>(m_step), RoiOf(*this), minima, maxima);
    const uint8_t lo = *std::min_element(minima, minima + m_channels);
    const uint8_t hi = *std::max_element(maxima, maxima + m_channels);
    if (lo == 0 && hi == 255)
        return;

    uint8_t table[256];
    if (lo == hi) {
        // A constant image becomes black, or stays white.
        const uint8_t k = lo == 255 ? 255 : 0;
        if (m_channels != 2) {
            SetWholeColour(CCanvasColour::FromBytes(k, k, k, 255));
            return;
        }
        std::fill(table, table + 256, k);
    } else {
        for (int v = 0; v < 256; ++v) {
            if (v < lo) {
                table[v] = 0;
                continue;
            }
            const float stretched = float(v - lo) * 255.0f / float(hi - lo);
            table[v] = static_cast<uint8_t>(std::min(255.0f, stretched));
        }
    }
    direct->applyLut(table, DataU8(0), static_cast<int>(m_step), RoiOf(*this));
}

uint32_t CCanvasU8::StatisticalMode(CCanvasColour& first, CCanvasColour& second, CCanvasColour& third)
{
    CDataProxyLocker lock(this);
    Trace("StatisticalMode");
    first = second = third = CCanvasColour(0.0f, 0.0f, 0.0f, 0.0f);
    if (!HasRoiPixels(*this) || m_channels < 1 || m_channels > 4)
        return 0;

    CModeHistogram histogram;
    for (uint32_t y = 0; y < m_roiHeight; ++y) {
        const uint8_t* p = RoiRow(*this, y);
        for (uint32_t x = 0; x < m_roiWidth; ++x, p += m_channels) {
            const uint32_t b0 = p[0];
            const uint32_t b1 = m_channels >= 2 ? p[1] : b0;
            const uint32_t b2 = m_channels >= 3 ? p[2] : b1;
            const uint32_t b3 = m_channels >= 4 ? p[3] : 255u;
            histogram.Add(b0 | (b1 << 8) | (b2 << 16) | (b3 << 24));
        }
    }
    histogram.FindTopThree();

    auto unpack = [&](uint32_t index) {
        const uint32_t v = static_cast<uint32_t>(histogram.Mode(index));
        return CCanvasColour::FromBytes(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24));
    };
    first = unpack(0);
    second = unpack(1);
    third = unpack(2);
    return histogram.Count();
}

void CCanvasU8::MinMax(CCanvasColour& min, CCanvasColour& max)
{
    CDataProxyLocker lock(this);
    Trace("MinMax");
    uint8_t minima[4] = {255, 255, 255, 255};
    uint8_t maxima[4] = {0, 0, 0, 0};
    const CanvasDirectKernelsU8* direct = DirectKernels();
    // An empty ROI answers the starting values, as Min and Max do.
    if (HasRoiPixels(*this) && direct && direct->minMax)
        direct->minMax(DataU8(0), static_cast<int>(m_step), RoiOf(*this), minima, maxima);
    const uint32_t n = std::min<uint32_t>(m_channels, 4);
    min.FromU8Pixel(minima, n);
    max.FromU8Pixel(maxima, n);
}

void CCanvasU8::Min(float& result, uint32_t channelMask, bool skipZeros)
{
    CDataProxyLocker lock(this);
    Trace("Min", float(channelMask), skipZeros ? 1.0f : 0.0f);
    uint8_t smallest = 255;
    ForEachRoiValue<uint8_t>(*this, [&](uint8_t v, uint32_t c) {
        if (!(channelMask & (1u << c)) || (skipZeros && v == 0))
            return;
        smallest = std::min(smallest, v);
    });
    result = smallest / 255.0f;
}

void CCanvasU8::Max(float& result, uint32_t channelMask)
{
    CDataProxyLocker lock(this);
    Trace("Max", float(channelMask));
    uint8_t largest = 0;
    ForEachRoiValue<uint8_t>(*this, [&](uint8_t v, uint32_t c) {
        if (channelMask & (1u << c))
            largest = std::max(largest, v);
    });
    result = largest / 255.0f;
}

void CCanvasU8::Range(float&, float&)
{
    // The value range is a float-canvas measure.
    QUEN_ASSERT(0);
}

void CCanvasU8::MinMaxBytes(CCanvasColour& min, CCanvasColour& max, int& minX, int& minY, int& maxX,
                            int& maxY)
{
    CDataProxyLocker lock(this);
    Trace("MinMax");
    minX = minY = maxX = maxY = 0;
    if (!HasRoiPixels(*this))
        return;
    float darkest = 255.0f;
    float brightest = 0.0f;
    for (uint32_t y = 0; y < m_roiHeight; ++y) {
        const uint8_t* p = RoiRow(*this, y);
        for (uint32_t x = 0; x < m_roiWidth; ++x, p += m_channels) {
            float luminance = 0.299f * p[0];
            if (m_channels >= 2)
                luminance += 0.587f * p[1];
            if (m_channels >= 3)
                luminance += 0.114f * p[2];
            // Ties go to the later pixel in row order.
            if (luminance <= darkest) {
                darkest = luminance;
                minX = int(x);
                minY = int(y);
            }
            if (luminance >= brightest) {
                brightest = luminance;
                maxX = int(x);
                maxY = int(y);
            }
        }
    }
    if (m_channels == 2) {
        QUEN_ASSERT(0);
        return;
    }
    auto colourAt = [&](int x, int y) {
        const uint8_t* p = PixelU8(uint32_t(x), uint32_t(y), 0);
        if (m_channels == 1)
            return CCanvasColour::FromBytes(p[0], p[0], p[0], 255);
        return CCanvasColour::FromBytes(p[0], p[1], p[2], m_channels >= 4 ? p[3] : 255);
    };
    min = colourAt(minX, minY);
    max = colourAt(maxX, maxY);
}

float CCanvasU8::RootMeanSquareError(const CCanvas& other)
{
    CDataProxyLocker lock({this, Proxy(other)});
    Trace("RootMeanSquareError");
    return RootMeanSquareErrorOf<uint8_t>(*this, other);
}

bool CCanvasU8::IsBlank()
{
    CDataProxyLocker lock(this);
    Trace("IsBlank");
    if (!HasRoiPixels(*this))
        return true;
    const size_t values = size_t(m_roiWidth) * m_channels;
    for (uint32_t y = 0; y < m_roiHeight; ++y) {
        const uint8_t* p = RoiRow(*this, y);
        if (!std::all_of(p, p + values, [](uint8_t v) { return v == 255; }))
            return false;
    }
    return true;
}

// ---- dithering ----

namespace {

// Quantisation table of evenly spaced grey levels: each value goes to the nearer end of its
// interval. From 256 levels on every value is its own level, so more levels change nothing.
void BuildQuantisation(int levels, uint8_t q[256])
{
    levels = std::min(levels, 256);
    // Where float truncation leaves the last interval short of 255, the value in the gap keeps
    // itself instead of an undefined level.
    for (int v = 0; v < 256; ++v)
        q[v] = uint8_t(v);
    const float s = 255.0f / float(levels - 1);
    for (int i = 0; i <= levels - 2; ++i) {
        const int lo = int(float(i) * s);
        const int hi = std::min(255, int(float(i + 1) * s));
        for (int v = lo; v < hi; ++v)
            q[v] = uint8_t(2 * (v - lo) < hi - lo ? lo : hi);
    }
    q[0] = 0;
    q[255] = 255;
}

// The per-image random choices between the two weight sets: about one byte in three is 1.
// The generator restarts from seed 0 every time, so a dither is the same on every run; the
// canvas library's random-table lock keeps the float noise, the generator's other user, out
// meanwhile.
std::vector<uint8_t> DrawWeightChoices(size_t count)
{
    std::vector<uint8_t> choices(count);
    CCanvasLibrary* library = CCanvasLibrary::Instance();
    CRandomTableLock hold;
    if (library)
        hold = library->LockRandomTable();
    CRandom::Seed(0);
    for (uint8_t& choice : choices)
        choice = CRandom::Next() > 21844 ? 1 : 0;
    return choices;
}

// Error diffusion of a 1-channel image in place (serpentine scan, Stucki-like weights whose
// eights and fours trade places where the random choice is 0).
void DiffuseErrors(uint8_t* data, size_t step, int width, int height, const uint8_t q[256],
                   const std::vector<uint8_t>& choices)
{
    std::vector<int> rows[3] = {std::vector<int>(size_t(width), 0), std::vector<int>(size_t(width), 0),
                                std::vector<int>(size_t(width), 0)};
    const size_t choiceCount = choices.size();
    size_t p = 0;
    for (int y = 0; y < height; ++y) {
        std::vector<int>& current = rows[y % 3];
        std::vector<int>& next = rows[(y + 1) % 3];
        std::vector<int>& after = rows[(y + 2) % 3];
        std::fill(after.begin(), after.end(), 0);
        const bool leftToRight = (y % 2) == 1;
        const int dir = leftToRight ? 1 : -1;
        uint8_t* line = data + size_t(y) * step;
        auto spread = [&](std::vector<int>& target, int x, int offset, int amount) {
            const int at = x + offset * dir;
            if (at >= 0 && at < width)
                target[size_t(at)] += amount;
        };
        for (int i = 0; i < width; ++i) {
            const int x = leftToRight ? i : width - 1 - i;
            const int v = std::clamp(current[size_t(x)] / 42 + int(line[x]), 0, 255);
            line[x] = q[v];
            const int e = v - q[v];
            if (e == 0)
                continue;
            const bool stucki = choiceCount > 0 && choices[p] == 1;
            const int a = stucki ? 8 * e : 4 * e;
            const int b = stucki ? 4 * e : 8 * e;
            spread(current, x, 1, a);
            spread(current, x, 2, b);
            spread(next, x, -2, 2 * e);
            spread(next, x, -1, b);
            spread(next, x, 0, a);
            spread(next, x, 1, b);
            spread(next, x, 2, 2 * e);
            spread(after, x, -2, e);
            spread(after, x, -1, 2 * e);
            spread(after, x, 0, b);
            spread(after, x, 1, 2 * e);
            spread(after, x, 2, e);
            if (leftToRight && choiceCount > 0)
                p = (p + 1) % choiceCount;
        }
    }
}

}  // namespace

void CCanvasU8::Dither(int levels)
{
    CDataProxyLocker lock(this);
    Trace("Dither", float(levels));
    if (!QUEN_ASSERT(Channels() == 1))
        return;
    // Fewer than two levels leave no interval to quantise into.
    if (!QUEN_ASSERT(levels >= 2))
        return;
    if (!m_data || m_width == 0 || m_height == 0)
        return;
    uint8_t q[256];
    BuildQuantisation(levels, q);
    const std::vector<uint8_t> choices = DrawWeightChoices(size_t(m_width) * 9 / 2);
    // Dithering covers the whole image from its first pixel, whatever the ROI.
    DiffuseErrors(m_data, m_step, int(m_width), int(m_height), q, choices);
}

}  // namespace OrvalisSDK
