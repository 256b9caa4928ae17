/*
 * Shows a canvas over the widget's rectangle and hides the overlay when no image is set; the slot
 * itself deals with a hidden widget or a panel without area.
 */
#include "viewer/panel/HudImage.h"

#include "imaging/canvas/CCanvasU8.h"

namespace OrvalisSDK {

HudImage::HudImage(const std::shared_ptr<HudWidget>& parent) : HudWidget(parent), m_overlay(Engine()) {}

HudImage::~HudImage() = default;

void HudImage::Paint()
{
    if (!m_image) {
        m_overlay.Hide();
        return;
    }
    HudOverlayLayer* layer = Engine();
    const CPtr<CCanvasU8> image = m_image;
    m_overlay.Show(*this, [layer, image](float x, float y, float w, float h, float opacity) {
        return layer->MakeCanvasOverlay(image, x, y, w, h, opacity);
    });
}

}  // namespace OrvalisSDK
