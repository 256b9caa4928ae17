/*
 * Translates the host's normalized pointer input into events for a tree of widgets, and repaints
 * that tree on demand. A pointer position becomes a panel pixel, the root's hit test picks a
 * widget, and the event climbs from there towards the root until accepted. The last position, held
 * buttons and modifiers are remembered between calls, because releases arrive without a position.
 * Until SetRenderEngine has had the derived class build the tree, the calls that need widgets do
 * nothing or answer false.
 */
#include "viewer/panel/ViewerHUDImpl.h"

#include "viewer/panel/HudProgressBar.h"
#include "viewer/panel/HudTextLabel.h"
#include "viewer/panel/HudWidget.h"

namespace OrvalisSDK {

ViewerHUDImpl::ViewerHUDImpl(const std::weak_ptr<HudSignalHandler>& handler) : m_handler(handler) {}

ViewerHUDImpl::~ViewerHUDImpl()
{
    m_handler.reset();
    m_progressBar.reset();
    m_messageLabel.reset();
    m_root.reset();
    // A child keeps its parents alive, so the last hovered widget and its ancestors can survive
    // until this reference goes.
    m_hover.reset();
}

void ViewerHUDImpl::SetRenderEngine(HudOverlayLayer* engine)
{
    m_engine = engine;
    // BuildHud is pure virtual here, so the tree cannot be built from this class's constructor and
    // needs this separate call.
    BuildHud(engine);
}

void ViewerHUDImpl::SetShowHUD(bool shown)
{
    m_shown = shown;
    if (m_root)
        m_root->SetVisible(shown);
    m_forceUpdate = true;
}

void ViewerHUDImpl::SetExclusive(bool on, const char* message)
{
    m_exclusive = on;
    if (!m_messageLabel)
        return;
    if (on && message != nullptr) {
        m_messageLabel->SetText(message);
        m_messageLabel->SetVisible(true);
    } else {
        m_messageLabel->SetText(std::string());
        m_messageLabel->SetVisible(false);
    }
}

void ViewerHUDImpl::SetProgress(float percent)
{
    if (!m_progressBar)
        return;
    // Visibility is only set when it changes: setting it repaints the bar, which would defeat
    // the bar's own rule of repainting only when the fill moves by a pixel.
    if (percent < 0.001f || percent > 99.999f) {
        if (m_progressBar->IsVisible())
            m_progressBar->SetVisible(false);
        return;
    }
    m_progressBar->SetPercent(percent);
    if (!m_progressBar->IsVisible())
        m_progressBar->SetVisible(true);
}

void ViewerHUDImpl::Update()
{
    if (!m_root)
        return;
    // The forced flag only gets past this check; UpdateTree still paints by the dirty flags, so a
    // full repaint also needs InvalidateAll. Without a root the flag stays set for a later call.
    if (!m_forceUpdate && !m_root->IsDirty() && !m_root->IsChildDirty())
        return;
    m_root->UpdateTree();
    m_forceUpdate = false;
}

void ViewerHUDImpl::ToPanelPixel(float x, float y, int32_t& px, int32_t& py) const
{
    const float w = m_root ? float(m_root->Width()) : 0.0f;
    const float h = m_root ? float(m_root->Height()) : 0.0f;
    const float fx = w * x;
    // The host counts y down from the top and the panel counts up from the foot: in a panel 200
    // high, y = 0.25 gives 200 - 50 = 150.
    const float fy = h - h * y;
    // Positions far outside the view (or not numbers) are kept within int range.
    auto clampToInt = [](float v) -> int32_t {
        if (!(v == v))
            return 0;
        // 2147483520 is the largest float below 2^31; converting anything beyond the int32 range
        // would be undefined behaviour.
        if (v >= 2147483520.0f)
            return INT32_MAX;
        if (v <= -2147483520.0f)
            return INT32_MIN;
        return int32_t(v);
    };
    px = clampToInt(fx);
    py = clampToInt(fy);
}

bool ViewerHUDImpl::Bubble(int32_t type, int32_t px, int32_t py, uint32_t buttons, uint32_t modifiers)
{
    if (!m_root)
        return false;
    std::shared_ptr<HudWidget> target = m_root->HitTest(px, py, false);
    bool accepted = false;
    while (target) {
        int32_t lx = 0, ly = 0;
        target->ToLocal(px, py, lx, ly);
        // Each widget on the way up gets a fresh event, because the coordinates are relative to
        // its own frame.
        auto event = std::make_shared<HudMouseEvent>(type, lx, ly, buttons, modifiers);
        target->OnMouse(event);
        accepted = event->IsAccepted();
        if (accepted)
            break;
        target = target->Parent();
    }
    return accepted;
}

bool ViewerHUDImpl::MouseDown(float x, float y, int32_t buttons, int32_t modifiers)
{
    // Buttons are bits: holding 1 and then pressing 2 gives 3, and releasing 1 leaves 2. A press
    // event carries just the new buttons, a drag the whole held set.
    m_heldButtons |= uint32_t(buttons);
    m_pressX = m_lastX = x;
    m_pressY = m_lastY = y;
    m_modifiers = uint32_t(modifiers);
    int32_t px = 0, py = 0;
    ToPanelPixel(x, y, px, py);
    return Bubble(HudMouseEvent::MOUSE_PRESS, px, py, uint32_t(buttons), m_modifiers);
}

bool ViewerHUDImpl::MouseUp(int32_t buttons)
{
    m_heldButtons &= ~uint32_t(buttons);
    int32_t px = 0, py = 0;
    // The release goes to whatever lies under the last known position, which need not be the
    // widget that got the press.
    ToPanelPixel(m_lastX, m_lastY, px, py);
    return Bubble(HudMouseEvent::MOUSE_RELEASE, px, py, uint32_t(buttons), m_modifiers);
}

bool ViewerHUDImpl::MouseMove(float, float, float x, float y)
{
    m_lastX = x;
    m_lastY = y;
    if (!m_root)
        return false;
    int32_t px = 0, py = 0;
    ToPanelPixel(x, y, px, py);
    std::shared_ptr<HudWidget> hover = m_root->HitTest(px, py, false);
    if (hover != m_hover) {
        const std::shared_ptr<HudWidget> previous = m_hover;
        // The new hover is stored before the callbacks run, and the local copy keeps the old
        // widget alive through its OnLeave.
        m_hover = hover;
        if (previous)
            previous->OnLeave(std::make_shared<HudLeaveEvent>());
        if (hover)
            hover->OnEnter(std::make_shared<HudEnterEvent>());
    }
    if (m_heldButtons == 0)
        return false;
    return Bubble(HudMouseEvent::MOUSE_DRAG, px, py, m_heldButtons, m_modifiers);
}

bool ViewerHUDImpl::MouseDoubleClick(float x, float y)
{
    if (!m_root)
        return false;
    int32_t px = 0, py = 0;
    ToPanelPixel(x, y, px, py);
    // No event is sent; a double click merely reports whether it landed on a widget.
    return m_root->HitTest(px, py, false) != nullptr;
}

}  // namespace OrvalisSDK
