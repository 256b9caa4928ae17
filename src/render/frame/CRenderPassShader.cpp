/*
 * Gives each optional pass operation a body that reports its own name and returns, so a pass
 * shader overrides just the ones it supports.
 */
#include "render/frame/CRenderPassShader.h"

#include "core/reporting/CLogging.h"

namespace OrvalisSDK {

CRenderPassShader::CRenderPassShader() = default;
CRenderPassShader::~CRenderPassShader() = default;

void CRenderPassShader::NotOffered(const char* operation)
{
    // The line reported is this one for every caller, so the operation text is what tells them
    // apart.
    AssertionFailed(operation, "render/frame/CRenderPassShader.cpp", __LINE__);
}

void CRenderPassShader::SetSource(CTextureBase*, int)
{
    NotOffered("SetSource(texture, unit) is offered by this pass shader");
}

void CRenderPassShader::SetSource(CTextureBase*, int, int, int, int, int, int)
{
    NotOffered("SetSource(texture, unit, mode, origin, size) is offered by this pass shader");
}

void CRenderPassShader::Setup(CTextureBase*, int, float, bool, bool, bool)
{
    NotOffered("Setup is offered by this pass shader");
}

void CRenderPassShader::SetDepthTexture(CTextureBase*, int)
{
    NotOffered("SetDepthTexture is offered by this pass shader");
}

}  // namespace OrvalisSDK
