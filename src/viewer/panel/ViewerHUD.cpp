/*
 * Forwards the host's calls to the panel implementation, which is created in the constructor and
 * therefore exists before any widget does. Only the choice of overlay layer has logic of its own:
 * a render engine is first wrapped in a layer owned here, while a ready-made layer is passed
 * straight through. Either route makes the implementation build its widget tree.
 */
#include "viewer/panel/ViewerHUD.h"

#include "viewer/panel/EngineOverlayLayer.h"
#include "viewer/panel/ViewerHUDImplSmooth.h"

namespace OrvalisSDK {

ViewerHUD::ViewerHUD(const std::weak_ptr<HudSignalHandler>& handler)
    : m_impl(new ViewerHUDImplSmooth(handler))
{}

ViewerHUD::~ViewerHUD()
{
    m_impl.reset();
}

void ViewerHUD::SetRenderEngine(CRenderEngine* engine)
{
    // The widgets of the panel being replaced take their overlays out of the old layer as they
    // go: it outlives them.
    const std::unique_ptr<EngineOverlayLayer> previous = std::move(m_engineLayer);
    // A null engine still gets a wrapper here, but the implementation is handed null instead of
    // that wrapper. The local above holds the old layer until this function returns, which is
    // after the new tree has been built.
    m_engineLayer.reset(new EngineOverlayLayer(engine));
    m_impl->SetRenderEngine(engine != nullptr ? m_engineLayer.get() : nullptr);
}

void ViewerHUD::SetOverlayLayer(HudOverlayLayer* layer)
{
    m_impl->SetRenderEngine(layer);
}

void ViewerHUD::Update()
{
    m_impl->Update();
}

void ViewerHUD::SetShowHUD(bool shown)
{
    m_impl->SetShowHUD(shown);
}

float ViewerHUD::CoveredShare() const
{
    return m_impl->CoveredShare();
}

void ViewerHUD::SetExclusive(bool on, const char* message)
{
    m_impl->SetExclusive(on, message);
}

bool ViewerHUD::IsExclusive() const
{
    return m_impl->IsExclusive();
}

void ViewerHUD::SetProgress(float percent)
{
    m_impl->SetProgress(percent);
}

void ViewerHUD::Resize(uint32_t width, uint32_t height)
{
    m_impl->Resize(width, height);
}

void ViewerHUD::SetFilenameLabel(const std::string& text)
{
    m_impl->SetFilenameLabel(text);
}

bool ViewerHUD::MouseDown(float x, float y, int32_t buttons, int32_t modifiers)
{
    return m_impl->MouseDown(x, y, buttons, modifiers);
}

bool ViewerHUD::MouseUp(int32_t buttons)
{
    return m_impl->MouseUp(buttons);
}

bool ViewerHUD::MouseMove(float dx, float dy, float x, float y)
{
    return m_impl->MouseMove(dx, dy, x, y);
}

bool ViewerHUD::MouseDoubleClick(float x, float y)
{
    return m_impl->MouseDoubleClick(x, y);
}

}  // namespace OrvalisSDK
