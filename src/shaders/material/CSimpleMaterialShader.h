#pragma once
// The shader of ordinary (unprinted) materials: a diffuse colour or texture
// lit by the environment's irradiance, a specular colour or texture that
// reflects the environment's blurred reflections (the blur chosen by
// shininess), emission, a metal factor that tints reflections by the diffuse
// colour, and transparency. Drawn with four generated fragment programs: one
// for opaque surfaces, three blended ones for transparent surfaces.

#include "scene/shading/CShader.h"
#include "shaders/material/SimpleMaterialPrograms.h"

namespace OrvalisSDK {

class CGLResourceManager;

class CSimpleMaterialShader : public CShader {
public:
    // Resource indexes under this shader: textures 1 (diffuse) and 2
    // (specular), programs 1 to 4 from the four program-text parameters.
    enum { TEXTURE_DIFFUSE = 1, TEXTURE_SPECULAR = 2 };
    static const char* const kProgramNames[4];

    // Stores the defaults: emission black, diffuse red, specular white (the
    // border colours alike), shininess 0.5, transparency 0, index of
    // refraction 1, metal 0, wrap "CLAMP" both ways.
    CSimpleMaterialShader();
    ~CSimpleMaterialShader() override;

    void SetCanvas(const std::string& name, const CPtr<CCanvas>& canvas) override;
    void SetColour(const std::string& name, const Colour& colour) override;
    void SetFloat(const std::string& name, float value) override;
    void SetString(const std::string& name, const std::string& value) override;

    unsigned NumRenderPasses(CRenderer* renderer) override;
    bool IsTransparent() override;
    bool UsesVertexAttributes() override;
    void Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer) override;
    void Update(int& result, CRenderSupport* support) override;

    // --- what a draw works from (caller holds the parameter lock) ---
    // The colours after the metal rule, RGB.
    struct CDrawColours {
        Colour diffuse, specular, emission, borderDiffuse, borderSpecular;
    };
    CDrawColours DrawColours() const;
    // The canvases after the metal rule: new canvases, the parameters are not
    // changed. Null without the canvas.
    CPtr<CCanvas> DrawDiffuseCanvas() const;
    CPtr<CCanvas> DrawSpecularCanvas() const;
    // "shininess" limited to 0..1: the blur level and fraction it selects
    // never name a level beyond the environment's last one.
    float Shininess() const;
    // The program inputs the current parameters ask for.
    CSimpleMaterialProgramOptions ProgramOptions() const;
    // When the programs are stale: generates the four texts and stores each
    // one that differs from what its parameter holds (stamp + 1), so an
    // unchanged program is not compiled again. Render thread, shared hold.
    void RefreshProgramTexts();
    int WrapModeS() const { return m_wrapS; }
    int WrapModeT() const { return m_wrapT; }

protected:
    ShaderParamNames ListParameterNames(int kind) override;

private:
    // Render thread, shared hold: the environment, both textures (made from
    // the metal-adjusted canvases when their stamp changed) and the four
    // programs brought up to date.
    void BuildPrograms(CRenderer& renderer);
    void UpdateTexture(CGLResourceManager& manager, unsigned index, const char* name, bool wanted,
                       CPtr<CCanvas> (CSimpleMaterialShader::*canvas)() const, unsigned maxSize);
    // Exclusive hold taken by the caller.
    void UpdateTransparency();
    float MetalFactor() const;
    bool HasCanvas(const char* name) const;
    void TouchCanvasStamp(const char* name);

    bool m_hasDiffuseTexture = false;
    bool m_hasSpecularTexture = false;
    bool m_transparent = false;
    bool m_programsStale = true;
    int m_wrapS = 2;
    int m_wrapT = 2;
    float m_metal = 0.0f;  // the value the textures were last stamped for
};

}  // namespace OrvalisSDK
