#include "sceneio/materials/ShaderMaker.h"

#include "sceneio/archiver/CShaderArchiver.h"
#include "sceneio/materials/VEImagePoolCanvas.h"
#include "shaders/material/CSimpleMaterialShader.h"
#include "threedio/materials/C3DCommonMaterial.h"

#include <algorithm>

namespace OrvalisSDK {

ShaderMaker::ShaderMaker(const CPtr<ImageImporter>& imageImporter)
    : m_default(NewDefaultMaterial()), m_imageImporter(imageImporter)
{}

CPtr<CShader> ShaderMaker::NewDefaultMaterial()
{
    CPtr<CShader> shader(new CSimpleMaterialShader);
    const float* grey = C3DCommonMaterial::kNeutralDiffuse;
    shader->SetColour("diffuse", Colour(grey[0], grey[1], grey[2], grey[3], 0));
    shader->SetColour("specular", Colour(0.1f, 0.1f, 0.1f, 1.0f, 0));
    return shader;
}

ShaderMaker::~ShaderMaker()
{
    m_cache.clear();
}

bool ShaderMaker::Unused(const CPtr<CShader>& shader)
{
    return shader && shader.RefCount() == 1;
}

void ShaderMaker::DropUnused()
{
    m_entriesSwept += m_cache.size();
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (Unused(it->second))
            it = m_cache.erase(it);
        else
            ++it;
    }
    m_sweepAt = std::max(kFirstSweep, 2 * m_cache.size());
}

CPtr<CShader> ShaderMaker::Resolve(const C3DCommonMaterial* material, C3DImagePool* imagePool)
{
    // A shader only the cache holds is never handed out again (the lookup below makes a new
    // one in its place), so sweeping such entries is only about memory: the sweep runs once the
    // cache has doubled since the last, which keeps resolving n materials linear in n.
    if (m_cache.size() >= m_sweepAt)
        DropUnused();
    CShaderArchiver* archiver = CShaderArchiver::Instance();
    if (!archiver || !material)
        return CPtr<CShader>();
    archiver->RegisterDefaults();
    const char* name = material->GetName();
    const std::string key = name && *name ? name : UnnamedMaterial();
    const auto found = m_cache.find(key);
    if (found != m_cache.end()) {
        if (!Unused(found->second))
            return found->second;
        m_cache.erase(found);
    }
    const VEImagePoolCanvas poolCanvas(m_imageImporter);
    CPtr<CShader> shader = archiver->CreateShader(material, imagePool, poolCanvas);
    m_cache[key] = shader;
    return shader;
}

}  // namespace OrvalisSDK
