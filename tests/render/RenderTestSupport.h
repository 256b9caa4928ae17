#pragma once
// Shared pieces of the render tests: a recorder of assertion reports and log
// messages, and a pixel reader for the canvases the targets return.

#include <cmath>
#include <string>
#include <vector>

#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvasU8.h"

namespace OrvalisSDK {
namespace RenderTest {

// Records every assertion condition and message while alive.
class LogRecorder : public CLogListener {
public:
    LogRecorder() { CLogging::Instance()->AddListener(this); }
    ~LogRecorder() override { CLogging::Instance()->RemoveListener(this); }
    void OnAssertion(const std::string& condition, const std::string&, int) override
    {
        assertions.push_back(condition);
    }
    void OnMessage(const std::string& text) override { messages.push_back(text); }
    void OnTrace(const std::string&) override {}

    bool Asserted(const std::string& condition) const
    {
        for (const std::string& a : assertions)
            if (a == condition)
                return true;
        return false;
    }

    std::vector<std::string> assertions;
    std::vector<std::string> messages;
};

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
