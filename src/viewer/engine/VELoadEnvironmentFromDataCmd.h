#pragma once
// An environment package load from bytes on the engine thread. The bytes and the result
// belong to the caller, who waits until the command has run.

#include "viewer/engine/ViewEngineCommand.h"

namespace OrvalisSDK {

class VELoadEnvironmentFromDataCmd : public ViewEngineCommand {
public:
    VELoadEnvironmentFromDataCmd(const uint8_t* data, int32_t size, bool* result)
        : m_data(data), m_size(size), m_result(result)
    {}
    // 1 when the load failed, else 0.
    int32_t Execute(ViewEngineImpl* engine) override;

private:
    const uint8_t* m_data;
    int32_t m_size;
    bool* m_result;
};

}  // namespace OrvalisSDK
