/*
 * Holds four process-wide function pointers and makes shaders through them. Each setter stores
 * into one atomic slot; the matching create call loads that slot once into a local, then tests and
 * calls the local, so another thread storing null in between cannot make it call through null. The
 * slots do not depend on one another and may be set in any order.
 */
#include "render/frame/CRenderShaderCreators.h"

#include <atomic>

#include "render/frame/CRenderPassShader.h"
#include "render/overlays/COverlayShaderBase.h"

namespace OrvalisSDK {

namespace {

// Constant-initialised to null before any dynamic initialisation, so a creator installed from
// another file's static initialiser is not wiped later.
std::atomic<CRenderShaderCreators::OverlayCreator> g_overlay{nullptr};
std::atomic<CRenderShaderCreators::ShaderCreator> g_depthOnly{nullptr};
std::atomic<CRenderShaderCreators::ColourShaderCreator> g_plainColour{nullptr};
std::atomic<CRenderShaderCreators::PassShaderCreator> g_pass{nullptr};

}  // namespace

void CRenderShaderCreators::SetOverlayCreator(OverlayCreator creator)
{
    g_overlay.store(creator);
}

void CRenderShaderCreators::SetDepthOnlyCreator(ShaderCreator creator)
{
    g_depthOnly.store(creator);
}

void CRenderShaderCreators::SetPlainColourCreator(ColourShaderCreator creator)
{
    g_plainColour.store(creator);
}

void CRenderShaderCreators::SetPassShaderCreator(PassShaderCreator creator)
{
    g_pass.store(creator);
}

COverlayShaderBase* CRenderShaderCreators::CreateOverlayShader(const CPtr<CCanvas>& canvas,
                                                               const Colour& oneChannelColour, float x,
                                                               float y, float width, float height,
                                                               float opacity)
{
    // The store in SetOverlayCreator does not wait for calls in progress: a creator loaded here
    // can still run after it has been uninstalled.
    const OverlayCreator creator = g_overlay.load();
    return creator != nullptr ? creator(canvas, oneChannelColour, x, y, width, height, opacity) : nullptr;
}

CPtr<CShader> CRenderShaderCreators::CreateDepthOnlyShader()
{
    const ShaderCreator creator = g_depthOnly.load();
    return creator != nullptr ? creator() : CPtr<CShader>();
}

CPtr<CShader> CRenderShaderCreators::CreatePlainColourShader(const Colour& colour)
{
    const ColourShaderCreator creator = g_plainColour.load();
    return creator != nullptr ? creator(colour) : CPtr<CShader>();
}

CPtr<CRenderPassShader> CRenderShaderCreators::CreatePassShader(EPassShader kind)
{
    const PassShaderCreator creator = g_pass.load();
    return creator != nullptr ? creator(kind) : CPtr<CRenderPassShader>();
}

}  // namespace OrvalisSDK
