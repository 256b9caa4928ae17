#pragma once
// Depth peeling of transparent surfaces: keeps only fragments in front of the
// previous layer's depth (read from a texture) by more than the fudge, and
// writes their depth. Which survivor forms the layer is the depth test's.

#include "shaders/pass/CPassProgramShader.h"

namespace OrvalisSDK {

class CDepthPeelShader : public CPassProgramShader {
public:
    CDepthPeelShader();
    ~CDepthPeelShader() override;

    void Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer) override;

    // texture is not owned and must not be null.
    void SetDepthTexture(CTextureBase* texture, int unit) override;

protected:
    // Canvas "debug_depth_texture"; float "debug_depth_tex_unit"; string
    // "name", "debug_frag_prog".
    ShaderParamNames ListParameterNames(int kind) override;

private:
    std::string ProgramText() const;

    CTextureBase* m_depthTexture = nullptr;  // the renderer's
    int m_unit = 0;
    unsigned m_target = 0;
    unsigned m_width = 0, m_height = 0;
    bool m_flip = true;
    bool m_directDepth = true;
    float m_fudge = 0.0f;
};

}  // namespace OrvalisSDK
