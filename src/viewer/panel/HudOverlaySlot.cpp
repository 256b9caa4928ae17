/*
 * Swaps a widget's overlay in the engine's foreground list at each repaint: the widget's corners
 * become fractions of the root's size, the maker builds a new overlay from them, and this takes
 * the old one's list position. With a null layer nothing is made or listed.
 */
#include "viewer/panel/HudOverlaySlot.h"

#include "viewer/panel/HudWidget.h"

namespace OrvalisSDK {

namespace {
const Colour kBlack(0.0f, 0.0f, 0.0f, 1.0f, 0);
}

HudOverlaySlot::HudOverlaySlot(HudOverlayLayer* layer) : m_layer(layer)
{
    if (m_layer != nullptr) {
        m_placeholder = m_layer->MakeColourOverlay(kBlack, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        m_current = m_layer->MakeColourOverlay(kBlack, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    }
}

HudOverlaySlot::~HudOverlaySlot()
{
    if (m_layer != nullptr && m_current)
        m_layer->Remove(m_current);
}

void HudOverlaySlot::Show(const HudWidget& widget, const Maker& maker)
{
    float fx = 0, fy = 0, gx = 0, gy = 0;
    if (m_layer == nullptr || !widget.IsVisibleInTree() ||
        !widget.ToNormalized(widget.X(), widget.Y(), fx, fy) ||
        !widget.ToNormalized(widget.X() + int32_t(widget.Width()), widget.Y() + int32_t(widget.Height()), gx,
                             gy)) {
        Hide();
        return;
    }
    HudOverlayLayer::Overlay next = maker(fx, fy, gx - fx, gy - fy, widget.EffectiveOpacity());
    if (!next) {
        Hide();
        return;
    }
    // Looked up before m_current changes, as the list still holds the old token. In a list A, B, C
    // with B current, the index is 1, and removing then inserting at 1 gives A, new, C.
    const int32_t index = m_current ? m_layer->IndexOf(m_current) : -1;
    m_current = next;
    if (index >= 0) {
        m_layer->RemoveAt(uint32_t(index));
        m_layer->InsertAt(m_current, uint32_t(index));
    } else {
        m_layer->InsertAt(m_current, m_layer->Size());
    }
}

bool HudOverlaySlot::IsShown() const
{
    return m_layer != nullptr && m_current && m_layer->IndexOf(m_current) >= 0;
}

void HudOverlaySlot::Hide()
{
    if (m_layer != nullptr && m_current)
        m_layer->Remove(m_current);
    // The placeholder is not in the list, so the next Show finds no index and appends on top.
    m_current = m_placeholder;
}

}  // namespace OrvalisSDK
