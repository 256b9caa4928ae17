/*
 * Hands the stored width and height to the engine's DoResize.
 */
#include "viewer/engine/VEResizedCmd.h"

#include "viewer/engine/ViewEngineImpl.h"

namespace OrvalisSDK {

int32_t VEResizedCmd::Execute(ViewEngineImpl* engine)
{
    engine->DoResize(m_width, m_height);
    return 0;
}

}  // namespace OrvalisSDK
