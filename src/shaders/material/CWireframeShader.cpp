/*
 * Gives the fixed answers of a line-drawing shader, one opaque pass without vertex attributes or
 * update work, and stores a default line width but no colour, which the owner must supply before
 * anything is drawn.
 */
#include "shaders/material/CWireframeShader.h"

namespace OrvalisSDK {

CWireframeShader::CWireframeShader()
{
    SetFloat("linewidth", 1.0f);
}

CWireframeShader::~CWireframeShader() = default;

ShaderParamNames CWireframeShader::ListParameterNames(int kind)
{
    switch (kind) {
    case PARAM_COLOUR: return {"colour"};
    case PARAM_FLOAT: return {"linewidth"};
    case PARAM_STRING: return {"name"};
    default: return {};
    }
}

unsigned CWireframeShader::NumRenderPasses(CRenderer*)
{
    return 1;
}

bool CWireframeShader::IsTransparent()
{
    return false;
}

bool CWireframeShader::UsesVertexAttributes()
{
    return false;
}

void CWireframeShader::Update(int& result, CRenderSupport*)
{
    result = 0;
}

}  // namespace OrvalisSDK
