#pragma once
// One frame on the engine thread. Asynchronous when the engine itself makes up for a
// paint that was skipped while a load ran.

#include "viewer/engine/ViewEngineCommand.h"

namespace OrvalisSDK {

class VEPaintCmd : public ViewEngineCommand {
public:
    explicit VEPaintCmd(bool synchronous = true) : ViewEngineCommand(synchronous) {}
    int32_t Execute(ViewEngineImpl* engine) override;
};

}  // namespace OrvalisSDK
