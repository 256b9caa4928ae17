/*
 * Draws a line of text into a one-channel canvas and lets the layer tint it with the label's
 * colour. Paint measures the text with the current font, works out the pen position from that box
 * and the alignment, draws, and passes the canvas to the overlay slot.
 */
#include "viewer/panel/HudTextLabel.h"

#include "imaging/canvas/CCanvasU8.h"
#include "viewer/text/TextRendererFont.h"

namespace OrvalisSDK {

namespace {
const int32_t kDefaultPixelSize = 14;
}

HudTextLabel::HudTextLabel(const std::shared_ptr<HudWidget>& parent) : HudWidget(parent), m_overlay(Engine())
{
    SetFont("Arial", false, false);
}

HudTextLabel::~HudTextLabel() = default;

void HudTextLabel::SetText(const std::string& text)
{
    m_text = text;
    SetDirty(true);
}

void HudTextLabel::SetColour(const Colour& colour)
{
    m_colour = colour;
    SetDirty(true);
}

void HudTextLabel::SetAlignment(int32_t horizontal, int32_t vertical)
{
    // Leaves the dirty flag alone, as the font setters do; the change shows at the next repaint,
    // for example after SetText.
    m_horizontal = horizontal;
    m_vertical = vertical;
}

void HudTextLabel::SetFont(const std::string& family, bool bold, bool italic)
{
    // Style bits: bold 2, italic 1, both 3. The new font starts at the default size, so a
    // SetFontSize call has to come after SetFont.
    m_font = CPtr<TextRendererFont>(new TextRendererFont(family, (bold ? 2 : 0) + (italic ? 1 : 0)));
    m_font->SetSize(kDefaultPixelSize, kDefaultPixelSize);
}

void HudTextLabel::SetFontSize(int32_t width, int32_t height)
{
    m_font->SetSize(width, height);
}

void HudTextLabel::AlignedPen(int32_t horizontal, int32_t vertical, int32_t width, int32_t height,
                              int32_t boxX, int32_t boxY, int32_t boxWidth, int32_t boxHeight, int32_t& x,
                              int32_t& y)
{
    // The box offset is subtracted so that the text box, not the pen, meets the edge. For width
    // 100 and a box at 2, 40 wide, left gives -2, centre 28 and right 58; a box 120 wide gives -12
    // when centred and loses 10 pixels at both sides.
    switch (horizontal) {
    case ALIGN_LEFT: x = -boxX; break;
    case ALIGN_CENTRE: x = (width - boxWidth) / 2 - boxX; break;
    case ALIGN_RIGHT: x = width - boxWidth - boxX; break;
    default: x = 0; break;
    }
    switch (vertical) {
    case ALIGN_TOP: y = height - boxHeight - boxY; break;
    case ALIGN_MIDDLE: y = (height - boxHeight) / 2 - boxY; break;
    case ALIGN_BOTTOM: y = -boxY; break;
    default: y = 0; break;
    }
}

void HudTextLabel::Paint()
{
    if (m_text.empty() || !IsVisibleInTree()) {
        m_overlay.Hide();
        return;
    }
    CPtr<CCanvasU8> canvas(new CCanvasU8(Width(), Height(), 1, 0));
    // White text on black makes each pixel a coverage value; the label's colour comes in only with
    // MakeImageOverlay.
    canvas->SetWholeColour(CCanvasColour(0.0f, 0.0f, 0.0f, 1.0f));
    const TextRendererFont::TextBox box = m_font->Measure(m_text);
    int32_t x = 0, y = 0;
    AlignedPen(m_horizontal, m_vertical, int32_t(Width()), int32_t(Height()), box.x, box.y, box.width,
               box.height, x, y);
    m_renderer.DrawText(m_text, canvas, x, y, Colour(1.0f, 1.0f, 1.0f, 1.0f, 0), *m_font);
    m_coverage = canvas;
    HudOverlayLayer* layer = Engine();
    const Colour colour = m_colour;
    m_overlay.Show(*this, [layer, canvas, colour](float fx, float fy, float w, float h, float opacity) {
        return layer->MakeImageOverlay(canvas, colour, fx, fy, w, h, opacity);
    });
}

}  // namespace OrvalisSDK
