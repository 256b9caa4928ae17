#pragma once
// The control panel's working base: turns the host's mouse input into widget events and
// keeps the panel's flags. The concrete panel (ViewerHUDImplSmooth) builds and lays out the
// widget tree. Takes no lock: the view engine serialises every call under its state lock.

#include <cstdint>
#include <memory>
#include <string>

#include "viewer/panel/HudSignalHandler.h"

namespace OrvalisSDK {

class HudOverlayLayer;
class HudProgressBar;
class HudTextLabel;
class HudWidget;

class ViewerHUDImpl {
public:
    // The handler (not owned) receives the buttons' signals.
    explicit ViewerHUDImpl(const std::weak_ptr<HudSignalHandler>& handler);
    virtual ~ViewerHUDImpl();
    ViewerHUDImpl(const ViewerHUDImpl&) = delete;
    ViewerHUDImpl& operator=(const ViewerHUDImpl&) = delete;

    virtual void Resize(uint32_t width, uint32_t height) = 0;
    virtual void SetFilenameLabel(const std::string& text) = 0;
    virtual void BuildHud(HudOverlayLayer* engine) = 0;

    // Stores the engine (not owned) and builds the widget tree with it. Comes first.
    void SetRenderEngine(HudOverlayLayer* engine);
    void SetShowHUD(bool shown);
    // Off, or on without a message, hides the message label; on with one shows it.
    void SetExclusive(bool on, const char* message);
    bool IsExclusive() const { return m_exclusive; }
    // Shows the progress bar at the percentage; hides it near 0 and near 100.
    void SetProgress(float percent);
    // Repaints the dirty part of the tree (everything after a forced update).
    void Update();

    // Pointer positions are normalized to the view: 0 to 1 from the left edge and from the
    // top edge. Each answers whether the panel took the input.
    bool MouseDown(float x, float y, int32_t buttons, int32_t modifiers);
    bool MouseUp(int32_t buttons);
    bool MouseMove(float dx, float dy, float x, float y);
    bool MouseDoubleClick(float x, float y);

    // The panel pixel of a normalized host position.
    void ToPanelPixel(float x, float y, int32_t& px, int32_t& py) const;

    const std::shared_ptr<HudWidget>& RootWidget() const { return m_root; }
    const std::shared_ptr<HudTextLabel>& MessageLabel() const { return m_messageLabel; }
    const std::shared_ptr<HudProgressBar>& ProgressBar() const { return m_progressBar; }
    const std::shared_ptr<HudWidget>& HoverWidget() const { return m_hover; }

protected:
    // Sends a mouse event to the widget under the panel pixel and on up through its
    // parents until one accepts it; false when none did or none was hit.
    bool Bubble(int32_t type, int32_t px, int32_t py, uint32_t buttons, uint32_t modifiers);
    void ForceUpdate() { m_forceUpdate = true; }

    bool m_shown = true;
    bool m_exclusive = false;
    float m_pressX = 0.0f, m_pressY = 0.0f;
    float m_lastX = 0.0f, m_lastY = 0.0f;
    uint32_t m_heldButtons = 0;
    uint32_t m_modifiers = 0;
    std::shared_ptr<HudWidget> m_hover;
    HudOverlayLayer* m_engine = nullptr;
    std::shared_ptr<HudWidget> m_root;
    std::shared_ptr<HudTextLabel> m_messageLabel;
    std::shared_ptr<HudProgressBar> m_progressBar;
    std::weak_ptr<HudSignalHandler> m_handler;
    bool m_forceUpdate = true;
};

}  // namespace OrvalisSDK
