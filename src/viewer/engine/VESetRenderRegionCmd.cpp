/*
 * Carries eight region values to the engine. They are copied on construction, so the caller's
 * array may be gone by the time the command runs.
 */
#include "viewer/engine/VESetRenderRegionCmd.h"

#include <algorithm>
#include <iterator>

#include "viewer/engine/ViewEngineImpl.h"

namespace OrvalisSDK {

VESetRenderRegionCmd::VESetRenderRegionCmd(const int32_t (&values)[8], bool synchronous)
    : ViewEngineCommand(synchronous)
{
    std::copy(std::begin(values), std::end(values), std::begin(m_values));
}

int32_t VESetRenderRegionCmd::Execute(ViewEngineImpl* engine)
{
    engine->DoSetRenderRegion(m_values);
    return 0;
}

}  // namespace OrvalisSDK
