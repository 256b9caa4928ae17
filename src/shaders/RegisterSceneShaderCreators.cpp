#include "shaders/RegisterSceneShaderCreators.h"

#include "render/frame/CRenderShaderCreators.h"
#include "scene/shading/CSceneShaderCreators.h"
#include "shaders/CDepthOnlyShader.h"
#include "shaders/CMirrorShader.h"
#include "shaders/COverlayShader.h"
#include "shaders/CPlainColourShader.h"
#include "shaders/CSkyBoxShader.h"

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

}  // namespace

void RegisterSceneShaderCreators()
{
    CSceneShaderCreators::SetMirrorCreator(&NewMirrorShader);
    CSceneShaderCreators::SetSkyBoxCreator(&NewSkyBoxShader);
    CRenderShaderCreators::SetOverlayCreator(&NewOverlayShader);
    CRenderShaderCreators::SetDepthOnlyCreator(&NewDepthOnlyShader);
    CRenderShaderCreators::SetPlainColourCreator(&NewPlainColourShader);
}

}  // namespace OrvalisSDK
