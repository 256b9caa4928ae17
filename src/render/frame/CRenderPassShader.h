#pragma once
// What the renderer drives of its program-driven pass shaders (depth peel,
// depth into colour, peel test, fragment positions, copy, depth view, blit).
// The classes live in the shaders layer above and are made through
// CRenderShaderCreators::CreatePassShader; the renderer only ever sees them
// through this interface and CShader. Each class offers the operations its
// pass needs; calling one it does not offer is reported and does nothing.
//
// Textures handed in are not owned: the renderer owns them and keeps them
// alive for as long as the shader may draw with them.

#include "scene/shading/CShader.h"

namespace OrvalisSDK {

class CTextureBase;

class CRenderPassShader : public CShader {
public:
    ~CRenderPassShader() override;

    // Copy and depth view: the texture drawn and its unit.
    virtual void SetSource(CTextureBase* texture, int unit);
    // Blit: the texture, its unit, the tile mode (0 as is, 1 to 4 one
    // quarter downsampled), the target region's origin and the source size.
    virtual void SetSource(CTextureBase* texture, int unit, int mode, int originX, int originY, int width,
                           int height);
    // Peel test: the stored depths, their unit, the tolerance, whether the
    // texture reads upside down, whether depths are stored unencoded, and
    // whether equal depths are kept (else the others).
    virtual void Setup(CTextureBase* texture, int unit, float fudge, bool flip, bool directDepth,
                       bool keepEqual);
    // Depth peel: the previous layer's depths (not null) and their unit.
    virtual void SetDepthTexture(CTextureBase* texture, int unit);

protected:
    CRenderPassShader();

private:
    static void NotOffered(const char* operation);
};

}  // namespace OrvalisSDK
