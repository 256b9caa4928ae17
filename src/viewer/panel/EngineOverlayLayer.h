#pragma once
// The control panel's overlay layer over a render engine: pictures become the engine's
// overlays (through its overlay makers) and the list is the engine's foreground list. Used
// on the engine thread only, like the list itself.

#include "viewer/panel/HudOverlayLayer.h"

namespace OrvalisSDK {

class CRenderEngine;

class EngineOverlayLayer : public HudOverlayLayer {
public:
    // The engine is not owned and must outlive the layer's overlays in its list.
    explicit EngineOverlayLayer(CRenderEngine* engine) : m_engine(engine) {}

    Overlay MakeCanvasOverlay(const CPtr<CCanvasU8>& canvas, float x, float y, float width, float height,
                              float opacity) override;
    Overlay MakeImageOverlay(const CPtr<CCanvasU8>& canvas, const Colour& colour, float x, float y,
                             float width, float height, float opacity) override;
    Overlay MakeColourOverlay(const Colour& colour, float x, float y, float width, float height,
                              float opacity) override;

    uint32_t Size() const override;
    int32_t IndexOf(const Overlay& overlay) const override;
    void RemoveAt(uint32_t index) override;
    void Remove(const Overlay& overlay) override;
    void InsertAt(const Overlay& overlay, uint32_t index) override;

    CRenderEngine* Engine() const { return m_engine; }

private:
    CRenderEngine* m_engine;
};

}  // namespace OrvalisSDK
