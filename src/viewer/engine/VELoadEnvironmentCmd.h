#pragma once
// An environment package load from a file on the engine thread. The path and the result
// belong to the caller, who waits until the command has run.

#include "viewer/engine/ViewEngineCommand.h"

namespace OrvalisSDK {

class VELoadEnvironmentCmd : public ViewEngineCommand {
public:
    VELoadEnvironmentCmd(const char* path, bool* result) : m_path(path), m_result(result) {}
    // 1 when the load failed, else 0.
    int32_t Execute(ViewEngineImpl* engine) override;

private:
    const char* m_path;
    bool* m_result;
};

}  // namespace OrvalisSDK
