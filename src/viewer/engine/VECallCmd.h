#pragma once
// Any work that must run where the GL context lives (tests and tools read the window's
// pixels this way).

#include <functional>
#include <utility>

#include "viewer/engine/ViewEngineCommand.h"

namespace OrvalisSDK {

class VECallCmd : public ViewEngineCommand {
public:
    explicit VECallCmd(std::function<void(ViewEngineImpl*)> work) : m_work(std::move(work)) {}
    int32_t Execute(ViewEngineImpl* engine) override;

private:
    std::function<void(ViewEngineImpl*)> m_work;
};

}  // namespace OrvalisSDK
