/*
 * Keeps two process-wide function pointers, one per fixed shader, and calls the matching one each
 * time a shader is asked for. The setters store with release order and Create loads with acquire
 * order, so what the installing thread wrote beforehand is visible to the creator.
 */
#include "scene/shading/CSceneShaderCreators.h"

#include "scene/shading/CShader.h"

#include <atomic>

namespace OrvalisSDK {

namespace {

std::atomic<CSceneShaderCreators::Creator> g_mirrorCreator{nullptr};
std::atomic<CSceneShaderCreators::Creator> g_skyBoxCreator{nullptr};

CPtr<CShader> Create(const std::atomic<CSceneShaderCreators::Creator>& slot)
{
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // uninstalls it in between.
    const CSceneShaderCreators::Creator creator = slot.load(std::memory_order_acquire);
    return creator ? creator() : CPtr<CShader>();
}

}  // namespace

void CSceneShaderCreators::SetMirrorCreator(Creator creator)
{
    g_mirrorCreator.store(creator, std::memory_order_release);
}

void CSceneShaderCreators::SetSkyBoxCreator(Creator creator)
{
    g_skyBoxCreator.store(creator, std::memory_order_release);
}

CPtr<CShader> CSceneShaderCreators::CreateMirrorShader()
{
    return Create(g_mirrorCreator);
}

CPtr<CShader> CSceneShaderCreators::CreateSkyBoxShader()
{
    return Create(g_skyBoxCreator);
}

}  // namespace OrvalisSDK
