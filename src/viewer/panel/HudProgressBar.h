#pragma once

#include <memory>

#include "core/memory/CPtr.h"
#include "viewer/panel/HudOverlaySlot.h"
#include "viewer/panel/HudWidget.h"

namespace OrvalisSDK {

class CCanvasU8;

// A framed bar filled from the left by a fraction 0 to 1. It repaints only when the fill
// moves by at least a pixel.
class HudProgressBar : public HudWidget {
public:
    explicit HudProgressBar(const std::shared_ptr<HudWidget>& parent);
    ~HudProgressBar() override;

    void Paint() override;
    // Colours as r, g, b in 0 to 1.
    virtual void SetBarColour(float r, float g, float b);
    virtual void SetBackgroundColour(float r, float g, float b);
    virtual void SetFrameColour(float r, float g, float b);
    virtual void SetValue(int32_t done, int32_t total);
    virtual void SetPercent(float percent);

    float Value() const { return m_value; }
    // The number of columns the fill covers in a bar of the given width: inside the frame,
    // however far the value runs.
    static uint32_t FillColumns(uint32_t width, float value);
    const CPtr<CCanvasU8>& Canvas() const { return m_canvas; }
    const HudOverlaySlot& Overlay() const { return m_overlay; }

private:
    CPtr<CCanvasU8> m_canvas;
    float m_bar[3] = {0.8f, 0.8f, 0.8f};
    float m_background[3] = {0.4f, 0.4f, 0.4f};
    float m_frame[3] = {0.2f, 0.2f, 0.2f};
    float m_value = 0.0f;
    HudOverlaySlot m_overlay;
};

}  // namespace OrvalisSDK
