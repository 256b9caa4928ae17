/*
 * Drains a command queue on an engine thread and reports how the commands went. Run sleeps in the
 * queue until work or a wake-up arrives, then ProcessCommands executes and deletes commands until
 * the queue is empty, a quit command comes or the stop flag is seen. The stop flag and the status
 * have separate mutexes, so Stop need not wait for a running command.
 */
#include "viewer/engine/ViewEngineThread.h"

#include <thread>

#include "core/threads/KvSemaphore.h"
#include "viewer/engine/ViewEngineCmdQueue.h"
#include "viewer/engine/ViewEngineCommand.h"
#include "viewer/engine/ViewEngineImpl.h"

namespace OrvalisSDK {

ViewEngineThread::ViewEngineThread(ViewEngineImpl* engine, ViewEngineCmdQueue* queue)
    : m_engine(engine), m_queue(queue)
{}

void ViewEngineThread::Run()
{
    Stop(false, false);
    for (;;) {
        if (ProcessCommands())
            break;
        if (IsStopped())
            break;
    }
    // The context must not stay current on a thread that is gone: the engine's tear-down
    // makes it current on the thread that destroys the engine.
    if (m_engine != nullptr)
        m_engine->ReleaseContext();
}

bool ViewEngineThread::ProcessCommands()
{
    if (m_queue->Size() == 0)
        m_queue->WaitForCommand();
    for (;;) {
        if (IsStopped())
            return false;
        ViewEngineCommand* command = m_queue->Pop();
        if (command == nullptr)
            return false;
        std::unique_lock<std::mutex> execution(m_executionMutex);
        if (command->IsQuit()) {
            // The semaphore is reached through the command, so it is posted before the command is
            // deleted.
            if (KvSemaphore* completion = command->Completion())
                completion->Post();
            delete command;
            return true;
        }
        int32_t result = 0;
        try {
            result = command->Execute(m_engine);
        } catch (...) {
            if (KvSemaphore* completion = command->Completion())
                completion->Post();
            delete command;
            m_status = 2;
            // Returning false sends Run round its loop again, so only the stop flag or a quit
            // command ends the thread.
            return false;
        }
        if (KvSemaphore* completion = command->Completion())
            completion->Post();
        delete command;
        if (result != 0)
            m_status = result;
    }
}

void ViewEngineThread::Stop(bool stop, bool wait)
{
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stop = stop;
    }
    // Without the wake-up, a thread blocked in WaitForCommand would not look at the flag until the
    // next command came.
    if (stop)
        m_queue->Wake();
    if (stop && wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

bool ViewEngineThread::IsStopped() const
{
    std::lock_guard<std::mutex> lock(m_stopMutex);
    return m_stop;
}

int32_t ViewEngineThread::Status() const
{
    // This mutex is held for the whole of Execute, so the call waits for a running command to
    // finish.
    std::lock_guard<std::mutex> lock(m_executionMutex);
    return m_status;
}

}  // namespace OrvalisSDK
