/*
 * Looks up fallbacks by shader name and uses them to turn an imported material into a shader.
 * Register files each creator and fallback pair in two tables under one mutex, and
 * RegisterDefaults does this for the built-in kinds. CreateShader tries the material's custom
 * blocks and then the simple material, so registration must come first; without it no fallback is
 * found and the result is empty.
 */
#include "sceneio/archiver/CShaderArchiver.h"

#include <cstring>

#include "core/text/Strings.h"
#include "sceneio/archiver/BoardEdgeShaderFallback.h"
#include "sceneio/archiver/PrintModelShaderFallback.h"
#include "sceneio/archiver/SimpleMaterialShaderFallback.h"
#include "sceneio/archiver/WireframeShaderFallback.h"
#include "shaders/edge/CBoardEdgeShader.h"
#include "shaders/material/CSimpleMaterialShader.h"
#include "shaders/material/CWireframeShader.h"
#include "shaders/print/CPrintModelShader.h"
#include "threedio/materials/C3DCommonMaterial.h"
#include "threedio/materials/C3DCustomMaterial.h"

namespace OrvalisSDK {

CShaderArchiver::CShaderArchiver() = default;

CShaderArchiver::~CShaderArchiver()
{
    std::lock_guard<std::mutex> lock(m_tablesMutex);
    m_names.clear();
    m_classNames.clear();
}

void CShaderArchiver::Cleanup() {}

bool CShaderArchiver::Register(std::unique_ptr<CShaderCreatorBase> creator,
                               std::unique_ptr<ShaderFallback> fallback)
{
    if (!creator)
        return false;
    // Both keys are read before the move below, which leaves creator null.
    const std::wstring name = creator->Name(), className = creator->ClassName();
    // Shared ownership lets both tables hold the same pair, which lives until the last entry goes.
    Entry entry{std::shared_ptr<CShaderCreatorBase>(std::move(creator)),
                std::shared_ptr<ShaderFallback>(std::move(fallback))};
    std::lock_guard<std::mutex> lock(m_tablesMutex);
    // The two inserts are separate statements so that the class table is tried even when the name
    // went in; joined directly by || the second would be skipped.
    const bool byName = m_names.emplace(name, entry).second;
    const bool byClass = m_classNames.emplace(className, entry).second;
    return byName || byClass;
}

bool CShaderArchiver::RegisterDefaults()
{
    // Later callers wait until the first has finished. Register locks m_tablesMutex itself, so
    // that mutex must not be held here.
    std::call_once(m_defaultsOnce, [this] {
        Register(std::make_unique<CShaderCreator<CSimpleMaterialShader>>(L"CSimpleMaterialShader"),
                 std::make_unique<SimpleMaterialShaderFallback>());
        Register(std::make_unique<CShaderCreator<CPrintModelShader>>(L"CPrintModelShader"),
                 std::make_unique<PrintModelShaderFallback>());
        Register(std::make_unique<CShaderCreator<CBoardEdgeShader>>(L"CBoardEdgeShader"),
                 std::make_unique<BoardEdgeShaderFallback>());
        Register(std::make_unique<CShaderCreator<CWireframeShader>>(L"CWireframeShader"),
                 std::make_unique<WireframeShaderFallback>());
    });
    return true;
}

ShaderFallback* CShaderArchiver::Fallback(const std::wstring& name) const
{
    std::lock_guard<std::mutex> lock(m_tablesMutex);
    const auto it = m_names.find(name);
    // The raw pointer outlives the lock because entries are removed only in the destructor; it
    // must not be used after the archiver is gone.
    return it == m_names.end() ? nullptr : it->second.fallback.get();
}

CPtr<CShader> CShaderArchiver::CreateShader(const C3DCommonMaterial* material, C3DImagePool* imagePool,
                                            const ImagePoolCanvas& poolCanvas) const
{
    CPtr<CShader> result;
    if (!material)
        return result;
    // The loop does not stop at a match, so with several usable blocks the last one decides the
    // result.
    for (unsigned i = 0; i < material->NumCustomMaterials(); ++i) {
        const C3DCustomMaterial* custom = material->GetCustomMaterial(static_cast<int>(i));
        if (!custom || !custom->GetProfile())
            continue;
        const char* profile = custom->GetProfile();
        if (std::strcmp(profile, "QUORT_CUSTOM_MATERIAL") != 0 && std::strcmp(profile, "QUORT") != 0)
            continue;
        ShaderFallback* fallback = Fallback(Utf8ToWide(custom->GetType() ? custom->GetType() : ""));
        if (fallback)
            result = fallback->CreateShader(material, static_cast<int>(i), imagePool, poolCanvas);
    }
    // Reached when no block gave a shader. Index -1 tells the fallback that there is no custom
    // block to read.
    if (!result)
        if (ShaderFallback* simple = Fallback(L"CSimpleMaterialShader"))
            result = simple->CreateShader(material, -1, imagePool, poolCanvas);
    return result;
}

}  // namespace OrvalisSDK
