/*
 * Supplies the virtual answer by which a drain tells its end marker from ordinary work.
 */
#include "render/frame/CRenderCommand.h"

namespace OrvalisSDK {

CRenderCommand::~CRenderCommand() = default;

bool CRenderCommand::IsExit()
{
    return false;
}

int32_t CRenderExitCmd::Execute(CRenderer&)
{
    return 0;
}

bool CRenderExitCmd::IsExit()
{
    return true;
}

}  // namespace OrvalisSDK
