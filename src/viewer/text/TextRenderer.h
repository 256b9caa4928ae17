#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/memory/CPtr.h"

namespace OrvalisSDK {

class CCanvasU8;
class Colour;
class TextRendererFont;
class TextRendererImpl;

// Draws short UTF-8 texts into 8-bit canvases with anti-aliased glyphs. Making the first
// text renderer reads the installed fonts.
class TextRenderer {
public:
    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Blends the text into the canvas in the colour, the pen starting x pixels from the
    // canvas's left edge on a baseline y pixels above its lower edge; what falls outside the
    // canvas is left out. Holds the canvas's lock while each glyph is blended in.
    void DrawText(const std::string& text, const CPtr<CCanvasU8>& canvas, int32_t x, int32_t y,
                  const Colour& colour, TextRendererFont& font);

private:
    std::unique_ptr<TextRendererImpl> m_impl;
};

}  // namespace OrvalisSDK
