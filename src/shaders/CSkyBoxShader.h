#pragma once
// Draws one face of the environment's sky box: an unlit texture made from
// its "cubeface" canvas on the inside of the box, drawn before the model
// without writing depth. The sky-box node holds one per face.

#include "scene/shading/CShader.h"

namespace OrvalisSDK {

class CSkyBoxShader : public CShader {
public:
    // "max_skybox_resolution" 1024; no face image yet.
    CSkyBoxShader();
    ~CSkyBoxShader() override;

    unsigned NumRenderPasses(CRenderer* renderer) override;
    bool IsTransparent() override;
    bool UsesVertexAttributes() override;
    // Every pass value, -1 included, draws the same way.
    void Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer) override;
    void Update(int& result, CRenderSupport* support) override;

    // The face texture's size limit: the setting truncated, at least 512
    // (a negative setting counts as very large), at most the driver's maximum.
    static unsigned FaceSizeLimit(float maxResolution, int maxTextureSize);

protected:
    // Canvas "cubeface"; float "max_skybox_resolution"; string "name".
    ShaderParamNames ListParameterNames(int kind) override;
};

}  // namespace OrvalisSDK
