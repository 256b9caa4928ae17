#include "shaders/RegisterSceneShaderCreators.h"

#include "scene/shading/CSceneShaderCreators.h"
#include "shaders/CMirrorShader.h"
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

}  // namespace

void RegisterSceneShaderCreators()
{
    CSceneShaderCreators::SetMirrorCreator(&NewMirrorShader);
    CSceneShaderCreators::SetSkyBoxCreator(&NewSkyBoxShader);
}

}  // namespace OrvalisSDK
