#pragma once
// The working part of TextRenderer: lays a text out with its font and blends each glyph's
// coverage into the canvas.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>

#include "core/memory/CPtr.h"

namespace OrvalisSDK {

class CCanvasU8;
class Colour;
class TextRendererFont;

class TextRendererImpl {
public:
    // Makes sure the FreeType library and the font database exist.
    TextRendererImpl();

    void DrawText(const std::string& text, const CPtr<CCanvasU8>& canvas, int32_t x, int32_t y,
                  const Colour& colour, TextRendererFont& font);

    // Blends a coverage bitmap whose top row is top pixels above the baseline y and whose
    // left column is at x: each byte d of a covered pixel becomes
    // d (1 - v/255) + (v/255) k, truncated, k being the colour's channel scaled to 0..255.
    static void BlendBitmap(CCanvasU8& canvas, const FT_Bitmap& bitmap, int32_t x, int32_t y, int32_t top,
                            const float colour[4]);
};

}  // namespace OrvalisSDK
