#pragma once
// Small canvases for the material shader tests.

#include <cstdint>

#include "core/colour/Colour.h"
#include "core/memory/CPtr.h"
#include "imaging/canvas/CCanvasF32.h"
#include "imaging/canvas/CCanvasU8.h"

namespace OrvalisSDK {
namespace ShaderTest {

// A width x height canvas of channels bytes, every channel set to value.
inline CPtr<CCanvas> FilledU8(uint32_t width, uint32_t height, uint32_t channels, uint8_t value, int tag = 0)
{
    CPtr<CCanvas> canvas(new CCanvasU8(width, height, channels, tag));
    canvas->SetWholeColour(CCanvasColour::FromBytes(value, value, value, value));
    return canvas;
}

inline uint8_t ByteAt(const CCanvas& canvas, uint32_t x, uint32_t y, uint32_t channel)
{
    return *canvas.PixelU8(x, y, channel);
}

// Channels and alpha within 0.001, whatever profile code the colour carries
// (a colour equal to the last one converted is stored as passed).
inline bool SameValues(const Colour& a, const Colour& b)
{
    Colour x(a), y(b);
    x.SetProfile(0);
    y.SetProfile(0);
    return x == y;
}

inline CPtr<CCanvas> FilledF32(uint32_t width, uint32_t height, float value)
{
    CPtr<CCanvas> canvas(new CCanvasF32(width, height, 1));
    canvas->SetWholeColour(CCanvasColour(value, value, value, value));
    return canvas;
}

}  // namespace ShaderTest
}  // namespace OrvalisSDK
