#pragma once
// A model load on the engine thread. The path, the environment name and the result belong
// to the caller, who waits until the command has run.

#include <string>

#include "viewer/engine/ViewEngineCommand.h"

namespace OrvalisSDK {

class VELoadModelFromDiskCmd : public ViewEngineCommand {
public:
    VELoadModelFromDiskCmd(bool* result, const char* path, std::wstring* environmentName)
        : m_result(result), m_path(path), m_environmentName(environmentName)
    {}
    // 1 when the load failed, else 0.
    int32_t Execute(ViewEngineImpl* engine) override;

private:
    bool* m_result;
    const char* m_path;
    std::wstring* m_environmentName;
};

}  // namespace OrvalisSDK
