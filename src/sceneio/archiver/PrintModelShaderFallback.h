#pragma once

#include "sceneio/archiver/CustomMaterialShaderFallback.h"

namespace OrvalisSDK {

// Adds the normal map, rebuilt from its two one-channel maps "calcNormal_chan0" and "_chan1".
class PrintModelShaderFallback : public CustomMaterialShaderFallback {
public:
    bool Export(const std::string& typeName, C3DCommonMaterial* material, C3DImagePool* imagePool,
                const CPtr<CShader>& shader, C3DImportFactory* factory) override;

protected:
    CPtr<CShader> NewShader() const override;
    bool IsOwnMap(const std::string& name) const override;
    void FinishShader(CShader& shader, const C3DCustomMaterial& custom, const C3DImagePool* pool,
                      const ImagePoolCanvas& poolCanvas) override;
};

}  // namespace OrvalisSDK
