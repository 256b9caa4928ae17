#pragma once

#include "core/memory/CPtr.h"
#include "viewer/panel/HudOverlaySlot.h"
#include "viewer/panel/HudWidget.h"

namespace OrvalisSDK {

class CCanvasU8;

// A picture in its own colours over the widget's rectangle (the tool bar, the separators).
class HudImage : public HudWidget {
public:
    explicit HudImage(const std::shared_ptr<HudWidget>& parent);
    ~HudImage() override;

    void Paint() override;
    // Does not mark the widget dirty: a following move or resize does.
    virtual void SetImage(const CPtr<CCanvasU8>& image) { m_image = image; }
    const CPtr<CCanvasU8>& Image() const { return m_image; }
    const HudOverlaySlot& Overlay() const { return m_overlay; }

private:
    CPtr<CCanvasU8> m_image;
    HudOverlaySlot m_overlay;
};

}  // namespace OrvalisSDK
