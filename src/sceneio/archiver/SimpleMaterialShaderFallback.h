#pragma once

#include "sceneio/archiver/ShaderFallback.h"

namespace OrvalisSDK {

// The simple material from the common material's fixed slots; custom materials are ignored.
class SimpleMaterialShaderFallback : public ShaderFallback {
public:
    bool Export(const std::string& typeName, C3DCommonMaterial* material, C3DImagePool* imagePool,
                const CPtr<CShader>& shader, C3DImportFactory* factory) override;
    CPtr<CShader> CreateShader(const C3DCommonMaterial* material, int index, C3DImagePool* imagePool,
                               const ImagePoolCanvas& poolCanvas) override;
};

}  // namespace OrvalisSDK
