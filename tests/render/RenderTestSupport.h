#pragma once
// Shared pieces of the render tests: a recorder of assertion reports and log
// messages, and a pixel reader for the canvases the targets return.

#include <cmath>
#include <string>
#include <vector>

#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvasU8.h"
#include "support/LogRecorder.h"

namespace OrvalisSDK {
namespace RenderTest {

using LogRecorder = TestSupport::LogRecorder;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

inline Rgb PixelAt(const CCanvasU8& canvas, uint32_t x, uint32_t y)
{
    const CCanvasColour c = canvas.GetPixel(x, y);
    auto byte = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    return Rgb{byte(c.m_red), byte(c.m_green), byte(c.m_blue)};
}

inline std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

}  // namespace RenderTest
}  // namespace OrvalisSDK
