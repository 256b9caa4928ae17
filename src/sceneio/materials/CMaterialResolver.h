#pragma once

#include "core/memory/CPtr.h"
#include "scene/shading/CShader.h"

namespace OrvalisSDK {

class C3DCommonMaterial;
class C3DImagePool;
class CSubstrateData;

// What the scene builder asks of its owner to turn imported materials into shaders.
class CMaterialResolver {
public:
    virtual ~CMaterialResolver() = default;
    // The shader of surfaces whose material is unknown.
    virtual CPtr<CShader> DefaultShader() = 0;
    virtual CPtr<CShader> Resolve(const C3DCommonMaterial* material, C3DImagePool* imagePool) = 0;
    virtual bool FillSubstrate(CSubstrateData& substrate, const C3DCommonMaterial* material,
                               C3DImagePool* imagePool) = 0;
    virtual void ClearCache() = 0;
};

}  // namespace OrvalisSDK
