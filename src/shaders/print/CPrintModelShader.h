#pragma once
// The shader of printed surfaces: ink colour with coverage, fluorescent ink,
// gloss and haze, an internal specular layer, relief and diffraction
// gratings lit by the environment's point lights. The input canvases are
// turned into six prepared maps ("calc" canvases) at the frame's Update and
// then dropped; the maps become textures and the surface is built up in the
// framebuffer pass by pass with generated fragment programs.
//
// Input canvases are shared with their owner and never changed: every
// computation works on copies.

#include "scene/shading/CShader.h"

#include <GL/gl.h>

#include <cstdint>
#include <functional>
#include <initializer_list>

namespace OrvalisSDK {

class CCanvas;
class CCanvasU8;
class CGLResourceManager;
class CGPUProgram;
class CGPUVertexProgram;

class CPrintModelShader : public CShader {
public:
    // Texture indexes of the prepared maps and program indexes.
    enum {
        TEXTURE_RGBA = 1,
        TEXTURE_SPEC_INTERNAL = 2,
        TEXTURE_NORMAL = 3,
        TEXTURE_GRATING = 4,
        TEXTURE_GRATING_MASK = 5,
        TEXTURE_SPECTRUM = 6,  // border index of the environment's spectrum
        TEXTURE_SPEC = 7,
    };
    enum { PROGRAM_BASE = 1, PROGRAM_REFLECTION = 2, PROGRAM_FILTER = 3, PROGRAM_GRATING = 4 };

    CPrintModelShader();
    ~CPrintModelShader() override;

    void SetCanvas(const std::string& name, const CPtr<CCanvas>& canvas) override;
    void SetFloat(const std::string& name, float value) override;
    void SetString(const std::string& name, const std::string& value) override;

    unsigned NumRenderPasses(CRenderer* renderer) override;
    bool IsTransparent() override;
    bool UsesVertexAttributes() override;
    void Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer) override;
    // Turns the inputs present into prepared maps (render thread, shared hold).
    void Update(int& result, CRenderSupport* support) override;

    virtual void SetTextureTransform(const float matrix[16]);
    virtual int MaxTextureSize() { return m_maxTextureSize; }

    unsigned NumReflectionPasses(CRenderer* renderer);
    // The pass count and reflection variant as the support decides them:
    // fewer than 8 image units, or the unit limit option below 8.
    static bool MultiPassReflection(const CRenderSupport& support);

    // Texture wrap and border of a 2D map bound on the active unit.
    void ApplyTextureBorder(CRenderSupport* support, GLenum target, int textureIndex);

    // The parts of a draw that need no renderer: the prepared maps made
    // textures (filed under this shader, rebuilt when a map's stamp changed,
    // deleted when a map has gone) and the four programs brought up to date.
    // Render thread, context current, shared hold.
    void UploadTextures(CRenderSupport& support, CGLResourceManager& manager);
    void BuildPrograms(CRenderSupport& support, CGLResourceManager& manager);

    std::uint64_t ProgramStamp() const { return m_programStamp; }
    const float* TextureTransform() const { return m_textureTransform; }

protected:
    ShaderParamNames ListParameterNames(int kind) override;

private:
    // Exclusive hold (or the render thread's shared hold) taken by the caller.
    void TransparencyFromCoverage();
    void TransparencyFromMap();
    float FloatParam(const char* name, float fallback) const;
    CPtr<CCanvas> CanvasParam(const char* name) const;
    // Stores a map the shader made (stamp + 1).
    void StoreMap(const char* name, const CPtr<CCanvas>& canvas);
    // Drops an input: its canvas goes, its stamp stays.
    void Drop(const char* name);
    // Replaces the map by a copy of at least n x n (stamp + 1); false when it
    // was large enough or absent.
    bool EnsureMinimumSize(const char* name, uint32_t n);

    // The passes; draw draws the bucket or one triangle of it.
    bool BindMap(CRenderer& renderer, int unit, unsigned index, const float* matrix, bool nearest);
    static void EnablePrograms(CGPUVertexProgram* vertex, CGPUProgram* fragment);
    static void EndPass(CRenderer& renderer, std::initializer_list<int> units);
    void BasePass(CRenderer& renderer, CRenderBucket& bucket, const std::function<void()>& draw);
    void FluorescencePass(CRenderer& renderer, const std::function<void()>& draw);
    void GratingPass(CRenderer& renderer, CRenderBucket& bucket, const std::function<void()>& draw);
    void ReflectionPass(CRenderer& renderer, CRenderBucket& bucket, int level,
                        const std::function<void()>& draw);

    void CalcRgba(const CPtr<CCanvasU8>& colour);
    void CalcSpecRgbH();
    void CalcSpecInternalRgbH();
    void CalcNormal(CRenderSupport* support);
    void CalcDiffGrating(const CPtr<CCanvasU8>& colour);

    float m_textureTransform[16];
    bool m_transparent = false;
    bool m_doubleGrating = false;
    std::uint64_t m_programStamp = 0;
    int m_reflectionLevels = 5;
    int m_maxTextureSize = 2048;
};

}  // namespace OrvalisSDK
