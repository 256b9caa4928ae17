#pragma once
// The body of an engine thread: runs the commands of its queue one at a time, in order of
// arrival, until its stop flag is set. An exception escaping a command releases that
// command's caller and sets the status to 2; the thread goes on with the next command.
// The engine owns this object and the operating-system thread that runs Run.

#include <cstdint>
#include <mutex>

namespace OrvalisSDK {

class ViewEngineCmdQueue;
class ViewEngineImpl;

class ViewEngineThread {
public:
    // Neither is owned; engine may be null (the commands then get none).
    ViewEngineThread(ViewEngineImpl* engine, ViewEngineCmdQueue* queue);
    ViewEngineThread(const ViewEngineThread&) = delete;
    ViewEngineThread& operator=(const ViewEngineThread&) = delete;

    void Run();
    // Runs queued commands until the queue is empty or the stop flag is set; true only when
    // a command asked the thread to end.
    bool ProcessCommands();
    // Sets the stop flag to stop; with stop and wait both true, then sleeps 500 ms. A set
    // flag wakes the thread at once.
    void Stop(bool stop, bool wait);
    bool IsStopped() const;

    // The last non-zero command result; 2 after a command threw.
    int32_t Status() const;

private:
    ViewEngineImpl* m_engine;
    ViewEngineCmdQueue* m_queue;
    int32_t m_status = 0;  // guarded by m_executionMutex
    mutable std::mutex m_executionMutex;
    mutable std::mutex m_stopMutex;
    bool m_stop = false;  // guarded by m_stopMutex
};

}  // namespace OrvalisSDK
