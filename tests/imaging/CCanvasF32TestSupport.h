#pragma once
// Float canvases from values and the values of a float canvas, for the float canvas tests.

#include "imaging/canvas/CCanvasF32.h"

#include <cstring>
#include <memory>
#include <vector>

namespace CanvasF32Test {

using Floats = std::vector<float>;

// A canvas of width x height x channels holding values row by row (interleaved channels).
inline std::unique_ptr<OrvalisSDK::CCanvasF32> FromFloats(uint32_t width, uint32_t height, uint32_t channels,
                                                          const Floats& values)
{
    auto canvas = std::make_unique<OrvalisSDK::CCanvasF32>(width, height, channels);
    const size_t row = size_t(width) * channels;
    for (uint32_t y = 0; y < height && canvas->HasPixels(); ++y)
        std::memcpy(canvas->PixelF32(0, y, 0), values.data() + y * row, row * sizeof(float));
    return canvas;
}

inline std::unique_ptr<OrvalisSDK::CCanvasF32> FlatF32(uint32_t width, uint32_t height, uint32_t channels,
                                                       float value)
{
    return FromFloats(width, height, channels, Floats(size_t(width) * height * channels, value));
}

// Values i * step + start, i counting every value in row order.
inline Floats Ramp(size_t count, float start, float step)
{
    Floats values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = start + float(i) * step;
    return values;
}

// The values of the whole image (whatever the ROI), row by row, without padding.
inline Floats AllFloats(const OrvalisSDK::CCanvas& canvas)
{
    Floats out(size_t(canvas.Width()) * canvas.Height() * canvas.Channels());
    const size_t row = size_t(canvas.Width()) * canvas.Channels();
    const float* origin = canvas.PixelF32(0, 0, 0) - (size_t(canvas.ROIX()) * canvas.Channels()) -
                          size_t(canvas.ROIY()) * (canvas.Step() / sizeof(float));
    for (uint32_t y = 0; y < canvas.Height(); ++y)
        std::memcpy(out.data() + y * row, origin + y * (canvas.Step() / sizeof(float)), row * sizeof(float));
    return out;
}

}  // namespace CanvasF32Test
