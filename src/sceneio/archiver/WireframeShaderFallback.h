/*
 * Stands for a kind that a shader can be made for but that is never written back: Export refuses
 * every call and leaves material and pool untouched.
 */
#pragma once

#include "sceneio/archiver/ShaderFallback.h"

namespace OrvalisSDK {

// White wires whatever the material; nothing is exported.
class WireframeShaderFallback : public ShaderFallback {
public:
    bool Export(const std::string&, C3DCommonMaterial*, C3DImagePool*, const CPtr<CShader>&,
                C3DImportFactory*) override
    {
        return false;
    }
    CPtr<CShader> CreateShader(const C3DCommonMaterial* material, int index, C3DImagePool* imagePool,
                               const ImagePoolCanvas& poolCanvas) override;
};

}  // namespace OrvalisSDK
