/*
 * Keeps owning pointers in a deque; Pop removes a command before handing it over, so the
 * destructor cannot delete it again.
 */
#include "render/frame/CRenderQueue.h"

#include "core/reporting/CLogging.h"
#include "render/frame/CRenderCommand.h"

namespace OrvalisSDK {

CRenderQueue::~CRenderQueue()
{
    for (CRenderCommand* command : m_commands)
        delete command;
}

void CRenderQueue::Push(CRenderCommand* command)
{
    if (!QUEN_ASSERT(command != nullptr))
        return;
    // The caller has already given the pointer up, so a failed push_back would leak it.
    try {
        m_commands.push_back(command);
    } catch (...) {
        delete command;
        throw;
    }
}

CRenderCommand* CRenderQueue::Pop()
{
    if (m_commands.empty())
        return nullptr;
    CRenderCommand* front = m_commands.front();
    m_commands.pop_front();
    return front;
}

}  // namespace OrvalisSDK
