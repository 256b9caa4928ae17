/*
 * Runs a caller's function with the engine, skipping an empty one, which would throw if called.
 */
#include "viewer/engine/VECallCmd.h"

namespace OrvalisSDK {

int32_t VECallCmd::Execute(ViewEngineImpl* engine)
{
    if (m_work)
        m_work(engine);
    return 0;
}

}  // namespace OrvalisSDK
