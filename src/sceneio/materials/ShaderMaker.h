#pragma once

#include <map>
#include <string>

#include "sceneio/materials/CMaterialResolver.h"
#include "sceneio/materials/ImageImporter.h"

namespace OrvalisSDK {

// The engine's material resolver: shaders by material name, cached for one import, built by
// the shader archiver. The default is the simple material with its defaults (a solid
// grey-white surface), one shader shared by every caller.
class ShaderMaker : public CMaterialResolver {
public:
    explicit ShaderMaker(const CPtr<ImageImporter>& imageImporter);
    ~ShaderMaker() override;

    CPtr<CShader> DefaultShader() override { return m_default; }
    CPtr<CShader> Resolve(const C3DCommonMaterial* material, C3DImagePool* imagePool) override;
    bool FillSubstrate(CSubstrateData&, const C3DCommonMaterial*, C3DImagePool*) override { return false; }
    void ClearCache() override { m_cache.clear(); }

    // The name every unnamed material goes by.
    static const char* UnnamedMaterial() { return "__defaultMat__"; }
    // A new simple material for surfaces without a material of their own: grey-white with a
    // faint sheen (the shader's own defaults, red with a white reflection, would show pink).
    static CPtr<CShader> NewDefaultMaterial();

private:
    std::map<std::string, CPtr<CShader>> m_cache;
    CPtr<CShader> m_default;
    CPtr<ImageImporter> m_imageImporter;
};

}  // namespace OrvalisSDK
