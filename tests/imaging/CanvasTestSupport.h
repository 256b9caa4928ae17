#pragma once
// Small helpers shared by the canvas tests: canvases from bytes, the bytes of a canvas,
// and a listener that records assertion reports and traces.

#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvasU8.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace CanvasTest {

using Bytes = std::vector<uint8_t>;

inline std::unique_ptr<OrvalisSDK::CCanvasU8> FromBytes(uint32_t width, uint32_t height, uint32_t channels,
                                                        const Bytes& bytes, int tag = 0)
{
    auto canvas = std::make_unique<OrvalisSDK::CCanvasU8>();
    canvas->ImportRawData(width, height, channels, bytes.data(), size_t(width) * channels, tag);
    return canvas;
}

inline std::unique_ptr<OrvalisSDK::CCanvasU8> Flat(uint32_t width, uint32_t height, uint32_t channels,
                                                   uint8_t value)
{
    return FromBytes(width, height, channels, Bytes(size_t(width) * height * channels, value));
}

// The ROI's bytes, row by row, without padding.
inline Bytes RoiBytes(const OrvalisSDK::CCanvas& canvas)
{
    Bytes out(size_t(canvas.ROIWidth()) * canvas.ROIHeight() * canvas.Channels());
    if (!out.empty())
        const_cast<OrvalisSDK::CCanvas&>(canvas).CopyRawData(out.data(),
                                                             size_t(canvas.ROIWidth()) * canvas.Channels());
    return out;
}

// Records assertion conditions and traces reported while it lives.
class LogRecorder : public OrvalisSDK::CLogListener {
public:
    LogRecorder() { OrvalisSDK::CLogging::Instance()->AddListener(this); }
    ~LogRecorder() override { OrvalisSDK::CLogging::Instance()->RemoveListener(this); }
    void OnAssertion(const std::string& condition, const std::string&, int) override
    {
        m_conditions.push_back(condition);
    }
    void OnMessage(const std::string&) override {}
    void OnTrace(const std::string&) override { ++m_traces; }
    bool Saw(const std::string& condition) const
    {
        return std::find(m_conditions.begin(), m_conditions.end(), condition) != m_conditions.end();
    }

    std::vector<std::string> m_conditions;
    int m_traces = 0;
};

}  // namespace CanvasTest
