// The print model shader's passes: base, fluorescence, grating and
// reflection, drawn through the renderer.

#include "shaders/print/CPrintModelShader.h"

namespace OrvalisSDK {

unsigned CPrintModelShader::NumRenderPasses(CRenderer*)
{
    return 4;
}

unsigned CPrintModelShader::NumReflectionPasses(CRenderer*)
{
    return 1;
}

void CPrintModelShader::Render(int& result, int, CRenderBucket*, CRenderer*)
{
    result = 0;
}

}  // namespace OrvalisSDK
