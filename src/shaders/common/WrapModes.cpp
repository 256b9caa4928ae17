/*
 * Maps a wrap name to a mode number and that number to a GL constant, asking the support for those
 * that depend on the driver.
 */
#include "shaders/common/WrapModes.h"

#include "render/gl/CRenderSupport.h"

namespace OrvalisSDK {

int WrapModeFromName(const std::string& name)
{
    if (name == "MIRROR")
        return SHADER_WRAP_MIRROR;
    if (name == "BORDER")
        return SHADER_WRAP_BORDER;
    if (name == "WRAP")
        return SHADER_WRAP_REPEAT;
    return SHADER_WRAP_CLAMP;
}

GLenum GLWrapMode(const CRenderSupport& support, int mode)
{
    switch (mode) {
    case SHADER_WRAP_BORDER: return support.BorderWrapMode();
    case SHADER_WRAP_REPEAT: return GL_REPEAT;
    case SHADER_WRAP_MIRROR: return support.MirrorWrapMode();
    // SHADER_WRAP_CLAMP has no case of its own and lands here, as does a stray value such as 7.
    default: return support.EdgeWrapMode();
    }
}

}  // namespace OrvalisSDK
