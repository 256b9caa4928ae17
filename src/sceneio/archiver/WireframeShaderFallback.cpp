#include "sceneio/archiver/WireframeShaderFallback.h"

#include "core/reporting/CLogging.h"
#include "shaders/material/CWireframeShader.h"

namespace OrvalisSDK {

CPtr<CShader> WireframeShaderFallback::CreateShader(const C3DCommonMaterial*, int, C3DImagePool*,
                                                    const ImagePoolCanvas&)
{
    // Model files never name this kind on purpose: reaching it is worth a report.
    AssertionFailed("0", "OrvalisCore/SceneIO/Private/Source/ShaderFallbacks", 0);
    CPtr<CShader> shader(new CWireframeShader);
    shader->SetColour("colour", Colour(1.0f, 1.0f, 1.0f, 1.0f, 0));
    return shader;
}

}  // namespace OrvalisSDK
