#include "shaders/CSkyBoxShader.h"

namespace OrvalisSDK {

CSkyBoxShader::CSkyBoxShader()
{
    SetFloat("max_skybox_resolution", 1024.0F);
}

CSkyBoxShader::~CSkyBoxShader() = default;

ShaderParamNames CSkyBoxShader::ListParameterNames(int kind)
{
    switch (kind) {
    case PARAM_CANVAS: return {"cubeface"};
    case PARAM_FLOAT: return {"max_skybox_resolution"};
    case PARAM_STRING: return {"name"};
    default: return {};
    }
}

unsigned CSkyBoxShader::NumRenderPasses(CRenderer*)
{
    return 1;
}

bool CSkyBoxShader::IsTransparent()
{
    return false;
}

bool CSkyBoxShader::UsesVertexAttributes()
{
    return false;
}

void CSkyBoxShader::Render(int& result, int, CRenderBucket*, CRenderer*)
{
    // The face is drawn through the renderer's services, which arrive with
    // the render layer's resources; until then there is nothing to draw.
    result = 0;
}

void CSkyBoxShader::Update(int& result, CRenderSupport*)
{
    result = 0;
}

}  // namespace OrvalisSDK
