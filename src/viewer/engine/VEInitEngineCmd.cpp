/*
 * Carries a cloned window description to the engine's start-up and frees it with the command, so
 * the caller's original need not outlive the constructor. Execute returns 0 whatever the start-up
 * achieved.
 */
#include "viewer/engine/VEInitEngineCmd.h"

#include "render/targets/CNativeWindowDesc.h"
#include "viewer/engine/ViewEngineImpl.h"

namespace OrvalisSDK {

VEInitEngineCmd::VEInitEngineCmd(const CNativeWindowDesc& window, int32_t samples)
    : m_window(window.Clone()), m_samples(samples)
{}

VEInitEngineCmd::~VEInitEngineCmd()
{
    CNativeWindowDesc::DeleteHeld(m_window);
}

int32_t VEInitEngineCmd::Execute(ViewEngineImpl* engine)
{
    engine->InitEngine(*m_window, m_samples);
    return 0;
}

}  // namespace OrvalisSDK
