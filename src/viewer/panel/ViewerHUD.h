#pragma once
// The control panel as the view engine holds it: every operation goes to the panel's
// implementation (ViewerHUDImplSmooth), which the facade owns. Texts are UTF-8.

#include <cstdint>
#include <memory>
#include <string>

#include "viewer/panel/HudSignalHandler.h"

namespace OrvalisSDK {

class CRenderEngine;
class EngineOverlayLayer;
class HudOverlayLayer;
class ViewerHUDImplSmooth;

class ViewerHUD {
public:
    // The handler (not owned) receives the buttons' signals.
    explicit ViewerHUD(const std::weak_ptr<HudSignalHandler>& handler);
    ~ViewerHUD();
    ViewerHUD(const ViewerHUD&) = delete;
    ViewerHUD& operator=(const ViewerHUD&) = delete;

    // Builds the widget tree over the engine's foreground overlays (the engine is not owned
    // and outlives the panel); comes before every other call.
    void SetRenderEngine(CRenderEngine* engine);
    // The same over any overlay layer (not owned).
    void SetOverlayLayer(HudOverlayLayer* layer);
    void Update();
    void SetShowHUD(bool shown);
    // The share of the view's height, from its foot, the shown panel covers; 0 while hidden.
    float CoveredShare() const;
    void SetExclusive(bool on, const char* message);
    bool IsExclusive() const;
    void SetProgress(float percent);
    void Resize(uint32_t width, uint32_t height);
    void SetFilenameLabel(const std::string& text);

    bool MouseDown(float x, float y, int32_t buttons, int32_t modifiers);
    bool MouseUp(int32_t buttons);
    bool MouseMove(float dx, float dy, float x, float y);
    bool MouseDoubleClick(float x, float y);

    ViewerHUDImplSmooth& Impl() { return *m_impl; }

private:
    // Declared first so it dies last: the widgets take their overlays out of it as they go.
    std::unique_ptr<EngineOverlayLayer> m_engineLayer;
    std::unique_ptr<ViewerHUDImplSmooth> m_impl;
};

}  // namespace OrvalisSDK
