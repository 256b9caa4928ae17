/*
 * Loads a model and reports success through the optional result pointer and the return code.
 */
#include "viewer/engine/VELoadModelFromDiskCmd.h"

#include "viewer/engine/ViewEngineImpl.h"

namespace OrvalisSDK {

int32_t VELoadModelFromDiskCmd::Execute(ViewEngineImpl* engine)
{
    // Takes the place of the caller's string when no environment name was asked for.
    std::wstring ignored;
    const bool ok = engine->DoLoadModelFromDisk(m_path, m_environmentName ? *m_environmentName : ignored);
    if (m_result != nullptr)
        *m_result = ok;
    return ok ? 0 : 1;
}

}  // namespace OrvalisSDK
