/*
 * Forwards to the engine's DoPaint, with nothing to report back.
 */
#include "viewer/engine/VEPaintCmd.h"

#include "viewer/engine/ViewEngineImpl.h"

namespace OrvalisSDK {

int32_t VEPaintCmd::Execute(ViewEngineImpl* engine)
{
    engine->DoPaint();
    return 0;
}

}  // namespace OrvalisSDK
