/*
 * Draws a bar as flat rectangles on one canvas kept between repaints: frame, then background, then
 * fill, each laid over the last. The setters store colours or the fraction; Paint redraws the
 * canvas at the widget's present size and hands it to the overlay slot.
 */
#include "viewer/panel/HudProgressBar.h"

#include <cmath>

#include "imaging/canvas/CCanvasU8.h"

namespace OrvalisSDK {

namespace {

CCanvasColour ColourOf(const float rgb[3])
{
    CCanvasColour colour;
    colour.FromF32Pixel(rgb, 3);
    return colour;
}

void SetThree(float target[3], float r, float g, float b)
{
    target[0] = r;
    target[1] = g;
    target[2] = b;
}

}  // namespace

HudProgressBar::HudProgressBar(const std::shared_ptr<HudWidget>& parent)
    : HudWidget(parent), m_canvas(new CCanvasU8(1, 1, 3, 0)), m_overlay(Engine())
{}

HudProgressBar::~HudProgressBar() = default;

void HudProgressBar::SetBarColour(float r, float g, float b)
{
    SetThree(m_bar, r, g, b);
    SetDirty(true);
}

void HudProgressBar::SetBackgroundColour(float r, float g, float b)
{
    SetThree(m_background, r, g, b);
    SetDirty(true);
}

void HudProgressBar::SetFrameColour(float r, float g, float b)
{
    SetThree(m_frame, r, g, b);
    SetDirty(true);
}

void HudProgressBar::SetValue(int32_t done, int32_t total)
{
    SetPercent(float(done) * 100.0f / float(total));
}

void HudProgressBar::SetPercent(float percent)
{
    const float old = m_value;
    m_value = percent * 0.01f;
    if (float(Width()) * std::fabs(m_value - old) >= 1.0f)
        SetDirty(true);
}

uint32_t HudProgressBar::FillColumns(uint32_t width, float value)
{
    // The negated test also sends NaN to 0, which a plain value <= 0 would let through. A bar of
    // two columns or fewer is all frame.
    if (width <= 2 || !(value > 0.0f))
        return 0;
    // The fmin keeps the product within the width, and the last step keeps the right frame column
    // free: at width 100, 0.5 fills 50 columns, while 1.0 gives 100 and is cut to 98.
    const float columns = std::floor(float(width) * std::fmin(value, 1.0f));
    return std::min(uint32_t(columns), width - 2);
}

void HudProgressBar::Paint()
{
    const uint32_t w = Width(), h = Height();
    if (!IsVisibleInTree() || !m_canvas || w == 0 || h == 0) {
        m_overlay.Hide();
        return;
    }
    m_canvas->Resize(w, h, CNV_INTERP_NEAREST, CNV_ASPECT_NONE);
    // The regions below are computed from w and h, so the canvas is used only if it really has
    // that size.
    if (m_canvas->Width() != w || m_canvas->Height() != h) {
        m_overlay.Hide();
        return;
    }
    m_canvas->SetWholeColour(ColourOf(m_frame));
    if (w > 2 && h > 2) {
        m_canvas->SetROI(1, 1, w - 2, h - 2);
        m_canvas->SetWholeColour(ColourOf(m_background));
        const uint32_t fill = FillColumns(w, m_value);
        if (fill > 0) {
            m_canvas->SetROI(1, 1, fill, h - 2);
            m_canvas->SetWholeColour(ColourOf(m_bar));
        }
        // The canvas outlives this call, so its region is set back to the full size for the next
        // use.
        m_canvas->SetROI(0, 0, w, h);
    }
    HudOverlayLayer* layer = Engine();
    const CPtr<CCanvasU8> canvas = m_canvas;
    m_overlay.Show(*this, [layer, canvas](float x, float y, float fw, float fh, float opacity) {
        return layer->MakeCanvasOverlay(canvas, x, y, fw, fh, opacity);
    });
}

}  // namespace OrvalisSDK
