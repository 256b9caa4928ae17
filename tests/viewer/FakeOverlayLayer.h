/*
 * Stands in for the overlay layer with a plain vector. The Make functions wrap their arguments in
 * a FakeOverlay and count it, but do not list it; only InsertAt does that, and the other list
 * operations find an overlay by identity, not by equal contents. Tests read the outcome from list
 * and made, or through Showing and Of.
 */
#pragma once
// An overlay layer without GL for control-panel tests: records every overlay made and keeps
// the foreground list as the render engine would, in drawing order.

#include <algorithm>
#include <memory>
#include <vector>

#include "core/colour/Colour.h"
#include "imaging/canvas/CCanvasU8.h"
#include "viewer/panel/HudOverlayLayer.h"

namespace OrvalisSDK {
namespace TestSupport {

struct FakeOverlay {
    enum EKind { CANVAS, IMAGE, COLOUR } kind;
    CPtr<CCanvasU8> canvas;
    Colour colour;
    float x, y, width, height, opacity;
};

class FakeOverlayLayer : public HudOverlayLayer {
public:
    Overlay MakeCanvasOverlay(const CPtr<CCanvasU8>& canvas, float x, float y, float w, float h,
                              float opacity) override
    {
        // A canvas overlay is given no colour by its caller, so white is recorded.
        return Make(
            FakeOverlay{FakeOverlay::CANVAS, canvas, Colour(1.0f, 1.0f, 1.0f, 1.0f, 0), x, y, w, h, opacity});
    }
    Overlay MakeImageOverlay(const CPtr<CCanvasU8>& canvas, const Colour& colour, float x, float y, float w,
                             float h, float opacity) override
    {
        return Make(FakeOverlay{FakeOverlay::IMAGE, canvas, colour, x, y, w, h, opacity});
    }
    Overlay MakeColourOverlay(const Colour& colour, float x, float y, float w, float h,
                              float opacity) override
    {
        // The canvas is null here, so Showing(nullptr) finds a listed colour overlay.
        return Make(FakeOverlay{FakeOverlay::COLOUR, CPtr<CCanvasU8>(), colour, x, y, w, h, opacity});
    }

    uint32_t Size() const override { return uint32_t(list.size()); }
    int32_t IndexOf(const Overlay& overlay) const override
    {
        const auto at = std::find(list.begin(), list.end(), overlay);
        return at == list.end() ? -1 : int32_t(at - list.begin());
    }
    void RemoveAt(uint32_t index) override
    {
        // An index past the end is ignored. That includes the -1 of IndexOf, which turns into
        // 4294967295 as unsigned.
        if (index < list.size())
            list.erase(list.begin() + index);
    }
    void Remove(const Overlay& overlay) override
    {
        // Takes out the first occurrence only; an overlay that is not listed changes nothing.
        const auto at = std::find(list.begin(), list.end(), overlay);
        if (at != list.end())
            list.erase(at);
    }
    void InsertAt(const Overlay& overlay, uint32_t index) override
    {
        // An index equal to the size appends, so a list of two accepts 0, 1 and 2. A null overlay
        // or a larger index is dropped silently, and a duplicate is not refused.
        if (overlay && index <= list.size())
            list.insert(list.begin() + index, overlay);
    }

    static const FakeOverlay& Of(const Overlay& overlay)
    {
        // The cast is unchecked: the overlay must be non-null and made by this fake.
        return *static_cast<const FakeOverlay*>(overlay.get());
    }
    // The listed overlay showing this canvas, or null.
    const FakeOverlay* Showing(const CCanvasU8* canvas) const
    {
        // The search runs from index 0, so the lowest listed match wins.
        for (const Overlay& o : list)
            if (Of(o).canvas.Get() == canvas)
                return &Of(o);
        return nullptr;
    }

    std::vector<Overlay> list;
    int made = 0;

private:
    Overlay Make(const FakeOverlay& overlay)
    {
        // Counts creations and never goes down, so a test can notice overlays being rebuilt even
        // when the list looks the same.
        ++made;
        return std::make_shared<FakeOverlay>(overlay);
    }
};

}  // namespace TestSupport
}  // namespace OrvalisSDK
