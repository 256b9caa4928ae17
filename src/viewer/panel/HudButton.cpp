/*
 * Turns pointer events into one of four looks and shows that look's picture as an overlay. Events
 * change the state and mark the button dirty; Paint, run later by UpdateTree, picks the picture
 * and hands it to the overlay slot. A press also signals the handler while SetChecked does not, so
 * a group can set its buttons from within a signal without a loop.
 */
#include "viewer/panel/HudButton.h"

#include "imaging/canvas/CCanvasU8.h"

namespace OrvalisSDK {

HudButton::HudButton(const std::shared_ptr<HudWidget>& parent, const std::weak_ptr<HudSignalHandler>& handler,
                     int32_t id)
    : HudWidget(parent), m_id(id), m_handler(handler), m_overlay(Engine())
{}

HudButton::~HudButton() = default;

void HudButton::SetStateImage(int32_t state, const CPtr<CCanvasU8>& image)
{
    if (state >= 0 && state < 4)
        m_images[state] = image;
}

CPtr<CCanvasU8> HudButton::StateImage(int32_t state) const
{
    if (state < 0 || state > 3)
        return CPtr<CCanvasU8>();
    if (m_images[state])
        return m_images[state];
    // Each fallback asks again, so the search ends at normal: with just picture 0 set, pressed
    // asks hover, hover asks normal, and picture 0 comes back. With normal missing too, the result
    // is null.
    switch (state) {
    case STATE_PRESSED: return StateImage(STATE_HOVER);
    case STATE_HOVER:
    case STATE_DISABLED: return StateImage(STATE_NORMAL);
    default: return CPtr<CCanvasU8>();
    }
}

void HudButton::SetCheckable(bool checkable)
{
    m_checkable = checkable;
    SetDirty(true);
}

void HudButton::SetChecked(bool checked)
{
    m_checked = checked;
    if (m_checkable)
        m_state = checked ? STATE_PRESSED : STATE_NORMAL;
    SetDirty(true);
}

void HudButton::OnMouse(const std::shared_ptr<HudMouseEvent>& event)
{
    if (!IsRootEnabled()) {
        event->Ignore();
        return;
    }
    switch (event->Type()) {
    case HudMouseEvent::MOUSE_PRESS: {
        m_state = STATE_PRESSED;
        if (std::shared_ptr<HudSignalHandler> handler = m_handler.lock()) {
            // Flipped before the signal so that the receiver has the last word: in an exclusive
            // group, pressing the checked button turns true into false here, and CheckOnly then
            // makes it true again.
            m_checked = !m_checked;
            if (!m_checkable)
                handler->OnHudButton(m_id, shared_from_this());
            else
                handler->OnHudToggle(m_id, m_checked, shared_from_this());
        }
        event->Accept();
        SetDirty(true);
        break;
    }
    case HudMouseEvent::MOUSE_RELEASE:
        // A checked button keeps its pressed look after release; enter and leave follow the same
        // rule.
        if (!m_checkable || !m_checked)
            m_state = STATE_HOVER;
        event->Accept();
        SetDirty(true);
        break;
    default: event->Ignore(); break;
    }
}

void HudButton::OnEnter(const std::shared_ptr<HudEnterEvent>&)
{
    if (!m_checkable || !m_checked)
        m_state = STATE_HOVER;
    SetDirty(true);
}

void HudButton::OnLeave(const std::shared_ptr<HudLeaveEvent>&)
{
    if (!m_checkable || !m_checked)
        m_state = STATE_NORMAL;
    SetDirty(true);
}

void HudButton::Paint()
{
    if (!IsVisibleInTree()) {
        m_overlay.Hide();
        return;
    }
    if (!IsRootEnabled())
        m_state = STATE_DISABLED;
    const CPtr<CCanvasU8> picture = StateImage(m_state);
    if (!picture)
        return;
    HudOverlayLayer* layer = Engine();
    m_overlay.Show(*this, [layer, picture](float x, float y, float w, float h, float opacity) {
        return layer->MakeCanvasOverlay(picture, x, y, w, h, opacity);
    });
}

}  // namespace OrvalisSDK
