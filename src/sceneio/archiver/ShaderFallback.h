#pragma once

#include <string>

#include "core/memory/CPtr.h"
#include "scene/shading/CShader.h"

namespace OrvalisSDK {

class C3DCommonMaterial;
class C3DCustomMaterial;
class C3DImagePool;
class C3DImportFactory;
class ImagePoolCanvas;

// Converts between an imported material and a shader of one kind, both ways. Carries no data.
class ShaderFallback {
public:
    virtual ~ShaderFallback() = default;
    // Writes the shader into the material (one custom material for the kinds that need one) and
    // its canvases into the pool; false for a shader of another kind or a missing material/pool.
    virtual bool Export(const std::string& typeName, C3DCommonMaterial* material, C3DImagePool* imagePool,
                        const CPtr<CShader>& shader, C3DImportFactory* factory) = 0;
    // index: the custom material the archiver chose, or -1 for the common parameters only.
    virtual CPtr<CShader> CreateShader(const C3DCommonMaterial* material, int index, C3DImagePool* imagePool,
                                       const ImagePoolCanvas& poolCanvas) = 0;
    // Every named value of the shader into the custom material (names beginning with "debug"
    // left out).
    virtual void WriteCustomMaterial(C3DCustomMaterial* custom, const CPtr<CShader>& shader);
};

}  // namespace OrvalisSDK
