#pragma once
// The engine's command queue: host threads append, the one engine thread pops, first in,
// first out. The mutex is held only to append, pop or read the size, and while waiting on
// the condition.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace OrvalisSDK {

class ViewEngineCommand;

class ViewEngineCmdQueue {
public:
    // How long the engine thread sleeps at most before it looks at its stop flag again.
    static constexpr std::chrono::milliseconds kIdleWait{500};

    ViewEngineCmdQueue() = default;
    // Deletes every command still queued without running it (no caller waits for one then:
    // each waiting caller keeps the engine, and so this queue, alive).
    ~ViewEngineCmdQueue();
    ViewEngineCmdQueue(const ViewEngineCmdQueue&) = delete;
    ViewEngineCmdQueue& operator=(const ViewEngineCmdQueue&) = delete;

    // Takes ownership. A synchronous command returns only after the engine thread has run
    // and deleted it; an asynchronous one is appended and the engine thread woken.
    void Push(ViewEngineCommand* command);
    // The front command, or null when the queue is empty.
    ViewEngineCommand* Pop();
    size_t Size() const;
    // Waits until a command is queued, Wake is called or kIdleWait has passed.
    void WaitForCommand();
    // Wakes the engine thread (to look at its stop flag).
    void Wake();

private:
    mutable std::mutex m_mutex;
    std::deque<ViewEngineCommand*> m_commands;
    std::condition_variable m_condition;
    bool m_woken = false;
};

}  // namespace OrvalisSDK
