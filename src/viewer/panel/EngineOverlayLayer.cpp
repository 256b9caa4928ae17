/*
 * Carries overlay calls over to the render engine's foreground overlay list. The Make methods wrap
 * a new engine handle in a shared token without adding it to the list; InsertAt, IndexOf and
 * Remove unwrap that token again. Without an engine the list counts as empty and changes do
 * nothing.
 */
#include "viewer/panel/EngineOverlayLayer.h"

#include "imaging/canvas/CCanvasU8.h"
#include "render/frame/CRenderEngine.h"
#include "render/overlays/CRenderOverlay.h"

namespace OrvalisSDK {

namespace {

// The token of an overlay: the engine's handle, or null when no overlay could be made.
HudOverlayLayer::Overlay Token(const CRenderOverlay& overlay)
{
    if (!overlay)
        return nullptr;
    // The token owns a heap copy of the handle, so it stays valid after the caller's temporary is
    // gone.
    return std::make_shared<CRenderOverlay>(overlay);
}

const CRenderOverlay* Handle(const HudOverlayLayer::Overlay& token)
{
    // The cast is unchecked, so a token must have been made by Token above; a null token gives a
    // null pointer, which callers rule out before dereferencing.
    return static_cast<const CRenderOverlay*>(token.get());
}

}  // namespace

HudOverlayLayer::Overlay EngineOverlayLayer::MakeCanvasOverlay(const CPtr<CCanvasU8>& canvas, float x,
                                                               float y, float width, float height,
                                                               float opacity)
{
    return Token(CreateCanvasOverlay(CPtr<CCanvas>(canvas), x, y, width, height, opacity));
}

HudOverlayLayer::Overlay EngineOverlayLayer::MakeImageOverlay(const CPtr<CCanvasU8>& canvas,
                                                              const Colour& colour, float x, float y,
                                                              float width, float height, float opacity)
{
    return Token(CreateImageOverlay(CPtr<CCanvas>(canvas), colour, x, y, width, height, opacity));
}

HudOverlayLayer::Overlay EngineOverlayLayer::MakeColourOverlay(const Colour& colour, float x, float y,
                                                               float width, float height, float opacity)
{
    return Token(CreateColourOverlay(colour, x, y, width, height, opacity));
}

uint32_t EngineOverlayLayer::Size() const
{
    return m_engine != nullptr ? m_engine->ForegroundOverlays().Size() : 0;
}

int32_t EngineOverlayLayer::IndexOf(const Overlay& overlay) const
{
    if (m_engine == nullptr || !overlay)
        return -1;
    // The search goes by the handle inside the token, not by the token's own address.
    return m_engine->ForegroundOverlays().IndexOf(*Handle(overlay));
}

void EngineOverlayLayer::RemoveAt(uint32_t index)
{
    // With 3 overlays, indices 0 to 2 are removed and 3 is ignored.
    if (m_engine != nullptr && index < Size())
        m_engine->ForegroundOverlays().RemoveAt(index);
}

void EngineOverlayLayer::Remove(const Overlay& overlay)
{
    if (m_engine != nullptr && overlay)
        m_engine->ForegroundOverlays().Remove(*Handle(overlay));
}

void EngineOverlayLayer::InsertAt(const Overlay& overlay, uint32_t index)
{
    // The index may equal the size, unlike in RemoveAt: with 3 overlays, 3 inserts after the last
    // one and 4 is ignored.
    if (m_engine != nullptr && overlay && index <= Size())
        m_engine->ForegroundOverlays().InsertAt(*Handle(overlay), index);
}

}  // namespace OrvalisSDK
