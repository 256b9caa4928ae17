#pragma once
// A clip from the host on the engine thread: eight render-region values for the render
// target, then a full re-render of the next frame.

#include <cstdint>

#include "viewer/engine/ViewEngineCommand.h"

namespace OrvalisSDK {

class VESetRenderRegionCmd : public ViewEngineCommand {
public:
    VESetRenderRegionCmd(const int32_t (&values)[8], bool synchronous = true);
    // Always 0.
    int32_t Execute(ViewEngineImpl* engine) override;

private:
    int32_t m_values[8];
};

}  // namespace OrvalisSDK
