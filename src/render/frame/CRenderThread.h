#pragma once
// Performs the drains of one engine's command queue. Despite the name the
// commands run synchronously, on whichever thread asks for the drain; the
// system thread an engine may start for this object (it is copied into the
// thread as its callable) returns at once and never touches the queue.

#include <cstdint>

namespace OrvalisSDK {

class CRenderer;
class CRenderThreadContext;

class CRenderThread {
public:
    // Neither pointer is owned; both must outlive every drain.
    CRenderThread(CRenderThreadContext* context, CRenderer* renderer);
    virtual ~CRenderThread() = default;
    CRenderThread(const CRenderThread&) = default;
    CRenderThread& operator=(const CRenderThread&) = default;

    // The body of the system thread: nothing.
    void operator()() const {}

    // The drain, under the process-wide render lock: runs the queued commands
    // in order until the queue is empty or an exit command is met (deleted,
    // not run). A non-zero result becomes the last error; a command that
    // throws is deleted, recorded as 12, and the drain goes on, so commands
    // queued behind it (the unlock of a frame's shaders among them) still
    // run. True when an exit command stopped the drain. A drain started from
    // inside a command on the same thread is refused: nothing runs, false.
    bool RunCommands();

    // The last non-zero command result; a later success does not clear it.
    int32_t LastError() const { return m_lastError; }
    CRenderer* Renderer() const { return m_renderer; }
    CRenderThreadContext* Context() const { return m_context; }

private:
    CRenderThreadContext* m_context;
    CRenderer* m_renderer;
    int32_t m_lastError = 0;
};

}  // namespace OrvalisSDK
