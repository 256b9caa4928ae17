#pragma once
// The mirror floor's shader. Pass 0 draws the floor in a flat colour (the
// renderer uses it to mark the mirror's pixels in the stencil); pass 1 blends
// the picture captured before the reflected scene back over it, so that the
// reflection shows with an opacity and fades out towards a screen position.
// Its owner must set "colour", "colourStrength", "normal" and "position",
// and the renderer the four fade values, before it is first drawn.

#include "render/frame/CReflectionCapture.h"
#include "render/overlays/CRenderOverlay.h"
#include "scene/shading/CShader.h"

namespace OrvalisSDK {

class CMirrorShader : public CShader, public CReflectionCapture {
public:
    // Which of the two pass-1 programs is in use (also its resource index).
    enum Program : std::int32_t { PROGRAM_FADE = 1, PROGRAM_FADELESS = 2 };
    static constexpr unsigned CAPTURE_TEXTURE = 3;

    // Stores the two program texts ("fadeProg", "fadelessProg") and nothing
    // else.
    CMirrorShader();
    ~CMirrorShader() override;

    unsigned NumRenderPasses(CRenderer* renderer) override;
    bool IsTransparent() override;
    bool UsesVertexAttributes() override;
    void Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer) override;
    void Update(int& result, CRenderSupport* support) override;

    // Scale and offset of the captured picture's lookup (program local
    // parameters 1 and 2). Render thread only; not guarded by the lock.
    void SetReflectionScale(double x, double y) override;
    void SetReflectionOffset(double x, double y) override;
    // The captured picture lives in a texture filed with the renderer's
    // resource manager under (this, CAPTURE_TEXTURE), so that the shader's
    // queued deletion frees it on the render thread. Its storage is the
    // smallest power of two holding the rectangle; the lookup is scaled to
    // the part filled.
    void CaptureReflection(CRenderer& renderer, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void SetOverlay(const CRenderOverlay& overlay) override { m_overlay = overlay; }
    // Builds the program of the current choice unless its text is unchanged.
    void RebuildPrograms(CRenderer* renderer);
    void ReflectionScale(double& x, double& y) const;
    void ReflectionOffset(double& x, double& y) const;
    std::int32_t CurrentProgram() const { return m_currentProgram; }

    // The two program texts as the constructor stores them.
    static const char* FadeProgramText();
    static const char* FadelessProgramText();

protected:
    // Colour "colour"; floats "colourStrength", "reflectionOpacity",
    // "fadeEnabled", "fadeSize", "fadePosition", "renderCoords"; strings
    // "name", "fadeProg", "fadelessProg"; vectors "normal", "position".
    ShaderParamNames ListParameterNames(int kind) override;

private:
    CRenderOverlay m_overlay;  // where pass 1 draws; replaced by the mirror pass
    // Filled part of the capture texture (captured size / storage size).
    double m_captureFill[2] = {1.0, 1.0};
    bool m_captured = false;
    double m_reflectionScale[2] = {1.0, 1.0};
    double m_reflectionOffset[2] = {0.0, 0.0};
    std::int32_t m_currentProgram = PROGRAM_FADE;
};

}  // namespace OrvalisSDK
