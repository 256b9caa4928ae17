/*
 * Passes the caller's bytes to the engine without copying them, and reports success through the
 * optional result pointer and the return code.
 */
#include "viewer/engine/VELoadEnvironmentFromDataCmd.h"

#include "viewer/engine/ViewEngineImpl.h"

namespace OrvalisSDK {

int32_t VELoadEnvironmentFromDataCmd::Execute(ViewEngineImpl* engine)
{
    const bool ok = engine->LoadEnvironmentFromData(m_data, m_size);
    if (m_result != nullptr)
        *m_result = ok;
    return ok ? 0 : 1;
}

}  // namespace OrvalisSDK
