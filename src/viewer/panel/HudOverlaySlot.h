#pragma once
// The overlay a painting widget shows, and how it is replaced at every repaint: a new
// overlay takes the old one's place in the engine's foreground list, so a widget keeps its
// place in the drawing order once shown; one shown for the first time goes on top.

#include <functional>

#include "viewer/panel/HudOverlayLayer.h"

namespace OrvalisSDK {

class HudWidget;

class HudOverlaySlot {
public:
    // Makes the overlay of a picture for the rectangle and opacity.
    using Maker =
        std::function<HudOverlayLayer::Overlay(float x, float y, float width, float height, float opacity)>;

    // The placeholder: an invisible black overlay that is never listed.
    explicit HudOverlaySlot(HudOverlayLayer* layer);
    // Takes the current overlay out of the list.
    ~HudOverlaySlot();
    HudOverlaySlot(const HudOverlaySlot&) = delete;
    HudOverlaySlot& operator=(const HudOverlaySlot&) = delete;

    // Shows the picture over the widget's rectangle with its effective opacity, in place of
    // the current overlay; hides instead when the widget is not visible in its tree or the
    // panel has no area yet.
    void Show(const HudWidget& widget, const Maker& maker);
    // Takes the current overlay out of the list; the placeholder becomes current.
    void Hide();

    const HudOverlayLayer::Overlay& Current() const { return m_current; }
    // The current overlay is in the engine's list.
    bool IsShown() const;

private:
    HudOverlayLayer* m_layer;
    HudOverlayLayer::Overlay m_current;
    HudOverlayLayer::Overlay m_placeholder;
};

}  // namespace OrvalisSDK
