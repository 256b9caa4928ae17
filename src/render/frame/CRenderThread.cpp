/*
 * Drains the command queue of one context against one renderer, under the render lock. Commands
 * are popped one at a time, so one queued by a running command is still reached by the same drain.
 */
#include "render/frame/CRenderThread.h"

#include <memory>

#include "core/reporting/CLogging.h"
#include "render/frame/CRenderCommand.h"
#include "render/frame/CRenderLock.h"
#include "render/targets/CRenderTarget.h"
#include "render/targets/CRenderThreadContext.h"

namespace OrvalisSDK {

CRenderThread::CRenderThread(CRenderThreadContext* context, CRenderer* renderer)
    : m_context(context), m_renderer(renderer)
{}

bool CRenderThread::RunCommands()
{
    if (!QUEN_ASSERT(m_context != nullptr) || !QUEN_ASSERT(m_renderer != nullptr))
        return false;
    const CRenderLockGuard lock(this);
    if (!lock.MayDrain())
        return false;

    bool exitMet = false;
    CRenderQueue& queue = m_context->Queue();
    while (CRenderCommand* popped = queue.Pop()) {
        // Owned from here on, so the command is deleted on every way out of the iteration, the
        // break for an exit command included.
        std::unique_ptr<CRenderCommand> command(popped);
        if (command->IsExit()) {
            exitMet = true;
            break;
        }
        int32_t result = RENDER_OK;
        try {
            result = command->Execute(*m_renderer);
        } catch (...) {
            result = RENDER_COMMAND_THREW;
        }
        if (result != RENDER_OK)
            m_lastError = result;
    }
    return exitMet;
}

}  // namespace OrvalisSDK
