#pragma once
// What the control panel needs of the render engine: pictures made into overlays, and the
// engine's list of foreground overlays, drawn in list order after the scene. Rectangles are
// in units of the view, origin at its lower-left corner.
//
// Overlays are opaque tokens: each maker call gives a new one, and two tokens are the same
// overlay only when they are the same object.

#include <memory>

#include "core/colour/Colour.h"
#include "core/memory/CPtr.h"

namespace OrvalisSDK {

class CCanvasU8;

class HudOverlayLayer {
public:
    using Overlay = std::shared_ptr<void>;

    virtual ~HudOverlayLayer() = default;

    // The canvas in its own colours.
    virtual Overlay MakeCanvasOverlay(const CPtr<CCanvasU8>& canvas, float x, float y, float width,
                                      float height, float opacity) = 0;
    // A one-channel canvas drawn as coverage in the colour.
    virtual Overlay MakeImageOverlay(const CPtr<CCanvasU8>& canvas, const Colour& colour, float x, float y,
                                     float width, float height, float opacity) = 0;
    // A flat colour.
    virtual Overlay MakeColourOverlay(const Colour& colour, float x, float y, float width, float height,
                                      float opacity) = 0;

    // The foreground list. IndexOf gives -1 for an overlay not in it; Remove of such an
    // overlay does nothing; InsertAt(overlay, Size()) appends. Null tokens are never listed.
    virtual uint32_t Size() const = 0;
    virtual int32_t IndexOf(const Overlay& overlay) const = 0;
    virtual void RemoveAt(uint32_t index) = 0;
    virtual void Remove(const Overlay& overlay) = 0;
    virtual void InsertAt(const Overlay& overlay, uint32_t index) = 0;
};

}  // namespace OrvalisSDK
