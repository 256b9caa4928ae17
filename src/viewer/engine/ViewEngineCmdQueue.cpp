#include "viewer/engine/ViewEngineCmdQueue.h"

#include "core/threads/KvSemaphore.h"
#include "viewer/engine/ViewEngineCommand.h"

namespace OrvalisSDK {

ViewEngineCmdQueue::~ViewEngineCmdQueue()
{
    for (ViewEngineCommand* command : m_commands)
        delete command;
}

void ViewEngineCmdQueue::Push(ViewEngineCommand* command)
{
    if (command == nullptr)
        return;
    // The semaphore's single unit is taken first, so the second Wait below returns only
    // after the engine thread's Post. Post notifies under the semaphore's own mutex, so
    // the semaphore may go out of scope as soon as that Wait returns.
    KvSemaphore completion(1);
    const bool synchronous = command->IsSynchronous();
    if (synchronous) {
        command->SetCompletion(&completion);
        completion.Wait();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_commands.push_back(command);
    }
    m_condition.notify_all();
    if (synchronous)
        completion.Wait();
}

ViewEngineCommand* ViewEngineCmdQueue::Pop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_commands.empty())
        return nullptr;
    ViewEngineCommand* command = m_commands.front();
    m_commands.pop_front();
    return command;
}

size_t ViewEngineCmdQueue::Size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands.size();
}

void ViewEngineCmdQueue::WaitForCommand()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_condition.wait_for(lock, kIdleWait, [this] { return !m_commands.empty() || m_woken; });
    m_woken = false;
}

void ViewEngineCmdQueue::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
    }
    m_condition.notify_all();
}

}  // namespace OrvalisSDK
