/*
 * Draws an overlay with a fragment program that turns the fragment's window position into its
 * colour; the constructor sets the program text and Render brings the program up to date before
 * drawing.
 */
#include "shaders/pass/CTestFragPosShader.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "render/frame/CRenderer.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CGPUProgram.h"
#include "shaders/pass/PassPrograms.h"

namespace OrvalisSDK {

CTestFragPosShader::CTestFragPosShader() : CPassProgramShader("CTestFragPosShader")
{
    SetString("debug_frag_prog", TestFragPosProgram());
}

CTestFragPosShader::~CTestFragPosShader() = default;

void CTestFragPosShader::Render(int& result, int, CRenderBucket* bucket, CRenderer* renderer)
{
    result = 0;
    // Leaves before any state is pushed or texture tracking begun, so nothing needs undoing. The
    // result is already 0, so a caller cannot tell this skipped draw from a finished one.
    if (renderer == nullptr || !renderer->ResourceManager())
        return;
    CGPUProgram* program = UpkeepProgram(*renderer);
    CGLResourceManager& manager = *renderer->ResourceManager();
    glPushAttrib(GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
    for (GLenum cap : {GL_ALPHA_TEST, GL_NORMALIZE, GL_LIGHTING, GL_BLEND, GL_CULL_FACE})
        glDisable(cap);
    manager.BeginTextureTracking();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    BeginPrograms(*renderer, program);
    manager.PrioritizeTrackedTextures();
    DrawInOverlay(*renderer, bucket, 1.0f);
    EndPrograms();
    manager.EndTextureTracking();
    glPopAttrib();
}

}  // namespace OrvalisSDK
