#pragma once
// The FIFO of render commands of one engine. It owns every command in it;
// Pop hands ownership to the caller. Posting and draining happen on the one
// thread that drives the engine, so the queue has no lock.

#include <cstddef>
#include <deque>

namespace OrvalisSDK {

class CRenderCommand;

class CRenderQueue {
public:
    CRenderQueue() = default;
    // Deletes every command still queued, front to back, without running it.
    virtual ~CRenderQueue();
    CRenderQueue(const CRenderQueue&) = delete;
    CRenderQueue& operator=(const CRenderQueue&) = delete;

    // Appends at the back and takes ownership. A null command is reported and
    // ignored; when the queue cannot grow the command is deleted and the
    // failure propagates.
    void Push(CRenderCommand* command);
    // The front command, removed (the caller owns it); null when empty.
    CRenderCommand* Pop();

    size_t Size() const { return m_commands.size(); }
    bool IsEmpty() const { return m_commands.empty(); }

private:
    std::deque<CRenderCommand*> m_commands;
};

}  // namespace OrvalisSDK
