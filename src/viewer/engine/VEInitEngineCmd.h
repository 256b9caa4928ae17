#pragma once
// Runs the engine's GL start-up on the engine thread.

#include "viewer/engine/ViewEngineCommand.h"

namespace OrvalisSDK {

class CNativeWindowDesc;

class VEInitEngineCmd : public ViewEngineCommand {
public:
    // Keeps its own copy of the description (released with the command).
    VEInitEngineCmd(const CNativeWindowDesc& window, int32_t samples);
    ~VEInitEngineCmd() override;
    int32_t Execute(ViewEngineImpl* engine) override;

private:
    CNativeWindowDesc* m_window;  // owned
    int32_t m_samples;
};

}  // namespace OrvalisSDK
