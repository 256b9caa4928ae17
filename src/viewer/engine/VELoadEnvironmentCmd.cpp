/*
 * Loads an environment by path, reporting success through the optional result pointer and the
 * return code.
 */
#include "viewer/engine/VELoadEnvironmentCmd.h"

#include "viewer/engine/ViewEngineImpl.h"

namespace OrvalisSDK {

int32_t VELoadEnvironmentCmd::Execute(ViewEngineImpl* engine)
{
    const bool ok = engine->LoadEnvironment(m_path);
    if (m_result != nullptr)
        *m_result = ok;
    return ok ? 0 : 1;
}

}  // namespace OrvalisSDK
