/*
 * Adapts the custom material path to one shader class: the base fills what NewShader returns, and
 * Export checks the type before writing.
 */
#pragma once

#include "sceneio/archiver/CustomMaterialShaderFallback.h"

namespace OrvalisSDK {

class BoardEdgeShaderFallback : public CustomMaterialShaderFallback {
public:
    bool Export(const std::string& typeName, C3DCommonMaterial* material, C3DImagePool* imagePool,
                const CPtr<CShader>& shader, C3DImportFactory* factory) override;

protected:
    CPtr<CShader> NewShader() const override;
};

}  // namespace OrvalisSDK
