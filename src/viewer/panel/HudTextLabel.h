#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/colour/Colour.h"
#include "core/memory/CPtr.h"
#include "viewer/panel/HudOverlaySlot.h"
#include "viewer/panel/HudWidget.h"
#include "viewer/text/TextRenderer.h"

namespace OrvalisSDK {

class TextRendererFont;

// One line of UTF-8 text, aligned in the widget's rectangle and drawn in its colour. A text
// larger than the label stays aligned and is cut off at the edges.
class HudTextLabel : public HudWidget {
public:
    enum EHorizontal : int32_t { ALIGN_LEFT = 0, ALIGN_CENTRE = 1, ALIGN_RIGHT = 2 };
    enum EVertical : int32_t { ALIGN_TOP = 0, ALIGN_MIDDLE = 1, ALIGN_BOTTOM = 2 };

    explicit HudTextLabel(const std::shared_ptr<HudWidget>& parent);
    ~HudTextLabel() override;

    void Paint() override;
    virtual void SetText(const std::string& text);
    virtual std::string GetText() const { return m_text; }

    void SetColour(const Colour& colour);
    void SetAlignment(int32_t horizontal, int32_t vertical);
    // A new font of the family; its size becomes 14 x 14 pixels.
    void SetFont(const std::string& family, bool bold, bool italic);
    void SetFontSize(int32_t width, int32_t height);

    // The pen position that aligns a text box in a W x H canvas (baseline above the lower
    // edge); other alignment values put the pen at 0.
    static void AlignedPen(int32_t horizontal, int32_t vertical, int32_t width, int32_t height, int32_t boxX,
                           int32_t boxY, int32_t boxWidth, int32_t boxHeight, int32_t& x, int32_t& y);

    const HudOverlaySlot& Overlay() const { return m_overlay; }
    // The coverage canvas of the last repaint (null before the first).
    const CPtr<CCanvasU8>& Coverage() const { return m_coverage; }

private:
    std::string m_text;
    Colour m_colour{CLR_RGB, 0};
    TextRenderer m_renderer;
    int32_t m_horizontal = ALIGN_LEFT;
    int32_t m_vertical = ALIGN_TOP;
    CPtr<TextRendererFont> m_font;
    CPtr<CCanvasU8> m_coverage;
    HudOverlaySlot m_overlay;
};

}  // namespace OrvalisSDK
