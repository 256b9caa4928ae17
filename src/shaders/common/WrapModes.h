#pragma once
// Texture wrap modes named by the material shaders' "wrap" parameters, and
// the GL mode each stands for on the current driver.

#include <GL/gl.h>

#include <string>

namespace OrvalisSDK {

class CRenderSupport;

enum EShaderWrapMode : int {
    SHADER_WRAP_BORDER = 0,
    SHADER_WRAP_REPEAT = 1,
    SHADER_WRAP_CLAMP = 2,
    SHADER_WRAP_MIRROR = 3,
};

// "MIRROR", "BORDER", "WRAP" (exact, case-sensitive); anything else clamps.
int WrapModeFromName(const std::string& name);

// Border: the support's clamp-to-border mode; repeat: GL_REPEAT; mirror: the
// support's mirrored repeat; anything else the support's clamp mode.
GLenum GLWrapMode(const CRenderSupport& support, int mode);

}  // namespace OrvalisSDK
