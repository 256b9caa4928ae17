#pragma once
// Small helpers shared by the canvas tests: canvases from bytes, the bytes of a canvas,
// and a listener that records assertion reports and traces.

#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvasF32.h"
#include "imaging/canvas/CCanvasU8.h"
#include "support/LogRecorder.h"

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

using LogRecorder = OrvalisSDK::TestSupport::LogRecorder;

// A copy of the canvas in the other element type (bytes <-> floats), same size and channels.
inline std::unique_ptr<OrvalisSDK::CCanvas> InOtherType(const OrvalisSDK::CCanvas& canvas)
{
    std::unique_ptr<OrvalisSDK::CCanvas> out;
    if (canvas.ElemSize() == 1)
        out = std::make_unique<OrvalisSDK::CCanvasF32>(canvas.Width(), canvas.Height(), canvas.Channels());
    else
        out = std::make_unique<OrvalisSDK::CCanvasU8>(canvas.Width(), canvas.Height(), canvas.Channels(), 0);
    out->Copy(canvas);
    return out;
}

}  // namespace CanvasTest
