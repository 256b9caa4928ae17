#pragma once
// The GPU-resource upkeep every concrete shader follows: a texture made from
// a canvas parameter and a program made from a text parameter are filed in
// the resource manager under (shader, index), keep the stamp of the
// parameter they were built from, and are rebuilt exactly when that stamp
// has changed. Call inside a render command, with the context current and
// the shader's parameter lock held (shared is enough).

#include <string>

#include "core/memory/CPtr.h"
#include "scene/shading/CShader.h"

namespace OrvalisSDK {

class CCanvas;
class CGLResourceManager;
class CGPUProgram;
class CTextureBase;

// The texture filed under (shader, index) when its stamp equals stamp;
// otherwise the old one is deleted and a new one is made from canvas
// (CreateCanvasTexture) with that stamp. Null when canvas is null.
CTextureBase* ShaderCanvasTexture(CGLResourceManager& manager, const CShader* shader, unsigned index,
                                  const CPtr<CCanvas>& canvas, const CDirtyStamp& stamp, int interpolation,
                                  unsigned maxSize, unsigned flags);

// The same upkeep with the texture shared between every slot drawn from
// this canvas with the same settings (CGLResourceManager::ShareCanvasTexture).
// A slot that viewed this very canvas and is stamped anew gets a fresh
// texture: its stamp says the canvas changed, so the held one is stale.
CTextureBase* ShaderSharedCanvasTexture(CGLResourceManager& manager, const CShader* shader, unsigned index,
                                        const CPtr<CCanvas>& canvas, const CDirtyStamp& stamp,
                                        int interpolation, unsigned maxSize, unsigned flags);

// The same upkeep for an 8-bit picture drawn as it is: a CTexture with
// exactly the flags given, so a one-channel canvas uploads as alpha (its
// coverage) unless flags hold TEXTURE_LUMINANCE. Null when canvas is null.
CTextureBase* ShaderPictureTexture(CGLResourceManager& manager, const CShader* shader, unsigned index,
                                   const CPtr<CCanvas>& canvas, const CDirtyStamp& stamp, int interpolation,
                                   unsigned maxSize, unsigned flags);

// How a shader reports a program that does not compile: the message
// "<prefix> line <error position> : <error text>", then an assertion report
// "0" with the shader's own source path and line.
struct CProgramErrorReport {
    std::string prefix;
    std::string sourcePath;
    int line = 0;
};

// The fragment program filed under (shader, index) when its source stamp
// equals stamp; otherwise the old one is deleted and a new one compiled from
// text with that stamp, reported when it is not valid. An invalid program
// stays filed, so it is not compiled again until the text changes.
CGPUProgram* ShaderFragmentProgram(CGLResourceManager& manager, const CShader* shader, unsigned index,
                                   const std::string& text, const CDirtyStamp& stamp,
                                   const CProgramErrorReport& report);

}  // namespace OrvalisSDK
