#pragma once
// One engine's command queue and the render thread object that drains it.
// Owned by the engine; destroying it deletes whatever commands are left.

#include <cstdint>

#include "render/frame/CRenderQueue.h"

namespace OrvalisSDK {

class CRenderThread;

class CRenderThreadContext {
public:
    CRenderThreadContext() = default;
    virtual ~CRenderThreadContext() = default;
    CRenderThreadContext(const CRenderThreadContext&) = delete;
    CRenderThreadContext& operator=(const CRenderThreadContext&) = delete;

    // Not owned; set once by the engine.
    void SetThread(CRenderThread* thread) { m_thread = thread; }
    CRenderThread* Thread() const { return m_thread; }
    CRenderQueue& Queue() { return m_queue; }

    // Drains the queue on the calling thread (CRenderThread::RunCommands);
    // true when an exit command stopped it. mode is not used. Without a
    // render thread object nothing runs and the result is false.
    bool Flush(int32_t mode);

private:
    CRenderQueue m_queue;
    CRenderThread* m_thread = nullptr;
};

}  // namespace OrvalisSDK
