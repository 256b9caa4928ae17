#pragma once
// Draws the cut edges of board material: an edge image lit by the
// environment's irradiance where its mask is 1 and shown unlit where it is 0,
// with configurable wrapping. Without an image or mask a plain white edge
// lit by the environment is drawn (a white 2 x 2 canvas is put in at the
// first draw).

#include "scene/shading/CShader.h"

namespace OrvalisSDK {

class CBoardEdgeShader : public CShader {
public:
    // Resource indexes: texture 1 "image", texture 2 "mask", program 1.
    enum { TEXTURE_IMAGE = 1, TEXTURE_MASK = 2, PROGRAM_EDGE = 1 };

    // "version" 1, the generated program, "wrap_st" "WRAP", "border_colour"
    // opaque black.
    CBoardEdgeShader();
    ~CBoardEdgeShader() override;

    unsigned NumRenderPasses(CRenderer* renderer) override;
    bool IsTransparent() override;
    bool UsesVertexAttributes() override;
    void Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer) override;
    void Update(int& result, CRenderSupport* support) override;

    // The "debug_frag_prog" text; a new text is compiled at the next draw.
    virtual std::string GetFragmentProgram();
    virtual void SetFragmentProgram(const std::string& text);

    // colour = image x lerp(1, irradiance, mask), alpha = image alpha.
    static const char* GeneratedProgramText();

    // Puts the white 2 x 2 default into "image" or "mask" when it has no
    // canvas (stamp unchanged). Render thread, shared hold.
    void PutDefaultCanvas(const char* name);

protected:
    // Canvases "image", "mask"; colour "border_colour"; float "version";
    // strings "name", "debug_frag_prog", "wrap_st".
    ShaderParamNames ListParameterNames(int kind) override;

private:
    // Render thread, shared hold: environment, textures (defaults put in
    // first), program.
    void RebuildProgram(CRenderer& renderer);
    // Wrap and border of the 2D texture bound on the active unit.
    void ApplyWrapMode(CRenderSupport& support);

    int32_t m_wrapMode = 1;
    Colour m_borderColour{CLR_RGB, 0};
};

}  // namespace OrvalisSDK
