#pragma once
// A unit of engine-thread work: built by a host thread, queued, run by the engine thread,
// which then deletes it. A synchronous command carries the completion semaphore of the
// caller waiting in ViewEngineCmdQueue::Push; whatever the command writes for its caller
// (a result, a name) is written before that semaphore is posted, and nothing of the caller
// is touched afterwards.

#include <cstdint>

namespace OrvalisSDK {

class KvSemaphore;
class ViewEngineImpl;

class ViewEngineCommand {
public:
    explicit ViewEngineCommand(bool synchronous = true) : m_synchronous(synchronous) {}
    virtual ~ViewEngineCommand();
    ViewEngineCommand(const ViewEngineCommand&) = delete;
    ViewEngineCommand& operator=(const ViewEngineCommand&) = delete;

    // The work on the engine (null only for commands that need none). A non-zero result
    // becomes the engine thread's status.
    virtual int32_t Execute(ViewEngineImpl* engine) = 0;
    // A command that ends the engine thread.
    virtual bool IsQuit() const { return false; }

    bool IsSynchronous() const { return m_synchronous; }
    // The caller's semaphore (not owned); null for an asynchronous command.
    KvSemaphore* Completion() const { return m_completion; }
    void SetCompletion(KvSemaphore* completion) { m_completion = completion; }

private:
    KvSemaphore* m_completion = nullptr;
    bool m_synchronous;
};

}  // namespace OrvalisSDK
