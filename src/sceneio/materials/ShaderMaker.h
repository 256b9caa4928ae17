#pragma once

#include <cstdint>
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
    void ClearCache() override
    {
        m_cache.clear();
        m_sweepAt = kFirstSweep;
    }

    // The cache entries the sweeps for unused shaders have looked at since the maker was made.
    std::uint64_t EntriesSwept() const { return m_entriesSwept; }

    // The name every unnamed material goes by.
    static const char* UnnamedMaterial() { return "__defaultMat__"; }
    // A new simple material for surfaces without a material of their own: grey-white with a
    // faint sheen (the shader's own defaults, red with a white reflection, would show pink).
    static CPtr<CShader> NewDefaultMaterial();

private:
    static constexpr std::size_t kFirstSweep = 64;
    // Held by the cache alone.
    static bool Unused(const CPtr<CShader>& shader);
    void DropUnused();

    std::map<std::string, CPtr<CShader>> m_cache;
    std::size_t m_sweepAt = kFirstSweep;  // the cache size at which unused entries are dropped
    std::uint64_t m_entriesSwept = 0;
    CPtr<CShader> m_default;
    CPtr<ImageImporter> m_imageImporter;
};

}  // namespace OrvalisSDK
