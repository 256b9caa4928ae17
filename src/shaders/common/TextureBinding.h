#pragma once
// Texture-unit set-up shared by the material shaders' passes. Each makes the
// unit active through the resource manager (which records it as the
// support's current unit), binds the texture (tracked when tracking is on)
// and enables its target. Nothing happens for a null texture.

#include <GL/gl.h>

namespace OrvalisSDK {

class CGLResourceManager;
class CTextureBase;

// An environment cube map: the texture matrix becomes modelToWorld (so the
// vertex programs carry normals into world space), both wrap modes the
// support's clamp mode, linear filtering without anisotropy. True when bound.
bool BindEnvironmentCube(CGLResourceManager& manager, int unit, CTextureBase* cube,
                         const float* modelToWorld);

// A 2D texture in GL_REPLACE mode, its texture matrix matrix (identity for
// null). Wrap and filtering are the caller's. True when bound.
bool Bind2DTexture(CGLResourceManager& manager, int unit, CTextureBase* texture, const float* matrix);

}  // namespace OrvalisSDK
