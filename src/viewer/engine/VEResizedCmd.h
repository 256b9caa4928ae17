#pragma once
// A new window size on the engine thread.

#include "viewer/engine/ViewEngineCommand.h"

namespace OrvalisSDK {

class VEResizedCmd : public ViewEngineCommand {
public:
    VEResizedCmd(int32_t width, int32_t height, bool synchronous = true)
        : ViewEngineCommand(synchronous), m_width(width), m_height(height)
    {}
    int32_t Execute(ViewEngineImpl* engine) override;

private:
    int32_t m_width;
    int32_t m_height;
};

}  // namespace OrvalisSDK
