/*
 * Flushes by having the render thread run its commands; without a thread it returns false.
 */
#include "render/targets/CRenderThreadContext.h"

#include "core/reporting/CLogging.h"
#include "render/frame/CRenderThread.h"

namespace OrvalisSDK {

bool CRenderThreadContext::Flush(int32_t)
{
    if (!QUEN_ASSERT(m_thread != nullptr))
        return false;
    return m_thread->RunCommands();
}

}  // namespace OrvalisSDK
