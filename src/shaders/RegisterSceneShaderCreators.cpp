/*
 * Wraps the constructors of the concrete shaders in free functions and hands their addresses to
 * two registries, so that scene and render code can get these shaders through function pointers
 * without naming the classes. Nothing is constructed here at registration; a shader comes into
 * being when its creator is called.
 */
#include "shaders/RegisterSceneShaderCreators.h"

#include "render/frame/CRenderPassShader.h"
#include "render/frame/CRenderShaderCreators.h"
#include "scene/shading/CSceneShaderCreators.h"
#include "shaders/CMirrorShader.h"
#include "shaders/COverlayShader.h"
#include "shaders/CSkyBoxShader.h"
#include "shaders/pass/CBlitTextureShader.h"
#include "shaders/pass/CCopyTextureShader.h"
#include "shaders/pass/CDepthOnlyShader.h"
#include "shaders/pass/CDepthPeelShader.h"
#include "shaders/pass/CPeelTestShader.h"
#include "shaders/pass/CPlainColourShader.h"
#include "shaders/pass/CShaderDepthOnlyShader.h"
#include "shaders/pass/CShowDepthTextureShader.h"
#include "shaders/pass/CTestFragPosShader.h"

namespace OrvalisSDK {

namespace {

CPtr<CShader> NewMirrorShader()
{
    return CPtr<CShader>(new CMirrorShader);
}

CPtr<CShader> NewSkyBoxShader()
{
    return CPtr<CShader>(new CSkyBoxShader);
}

// Returns a bare pointer where the other creators return a CPtr. Nothing here keeps it, so the
// caller has to take ownership of the new shader.
COverlayShaderBase* NewOverlayShader(const CPtr<CCanvas>& canvas, const Colour& oneChannelColour, float x,
                                     float y, float width, float height, float opacity)
{
    return new COverlayShader(canvas, oneChannelColour, x, y, width, height, opacity);
}

CPtr<CShader> NewDepthOnlyShader()
{
    return CPtr<CShader>(new CDepthOnlyShader);
}

CPtr<CShader> NewPlainColourShader(const Colour& colour)
{
    return CPtr<CShader>(new CPlainColourShader(colour));
}

CPtr<CRenderPassShader> NewPassShader(EPassShader kind)
{
    // Without a default label, compilers that check enum switches can point out a new kind that
    // has no case. A value outside the list reaches the null pointer below, which callers must be
    // ready for.
    switch (kind) {
    case EPassShader::DEPTH_PEEL: return CPtr<CRenderPassShader>(new CDepthPeelShader);
    case EPassShader::SHADER_DEPTH_ONLY: return CPtr<CRenderPassShader>(new CShaderDepthOnlyShader);
    case EPassShader::PEEL_TEST: return CPtr<CRenderPassShader>(new CPeelTestShader);
    case EPassShader::TEST_FRAG_POS: return CPtr<CRenderPassShader>(new CTestFragPosShader);
    case EPassShader::COPY_TEXTURE: return CPtr<CRenderPassShader>(new CCopyTextureShader);
    case EPassShader::SHOW_DEPTH_TEXTURE: return CPtr<CRenderPassShader>(new CShowDepthTextureShader);
    case EPassShader::BLIT_TEXTURE: return CPtr<CRenderPassShader>(new CBlitTextureShader);
    }
    return CPtr<CRenderPassShader>();
}

}  // namespace

// The creators have internal linkage, yet their addresses can be called from anywhere while this
// code is loaded.
void RegisterSceneShaderCreators()
{
    CSceneShaderCreators::SetMirrorCreator(&NewMirrorShader);
    CSceneShaderCreators::SetSkyBoxCreator(&NewSkyBoxShader);
    CRenderShaderCreators::SetOverlayCreator(&NewOverlayShader);
    CRenderShaderCreators::SetDepthOnlyCreator(&NewDepthOnlyShader);
    CRenderShaderCreators::SetPlainColourCreator(&NewPlainColourShader);
    CRenderShaderCreators::SetPassShaderCreator(&NewPassShader);
}

}  // namespace OrvalisSDK
