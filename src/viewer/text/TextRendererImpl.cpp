/*
 * Draws text by rendering each glyph to a coverage bitmap and mixing the colour into the canvas
 * bytes. DrawText measures the text to find out whether there is anything to draw, then walks it
 * again with Layout from the requested pen position. For each glyph the callback renders a private
 * copy, hands it to BlendBitmap and frees it, so the font's cache keeps its outlines. Positions
 * count upward from the bottom of the canvas region while its rows count downward, and BlendBitmap
 * converts between them and clips.
 */
#include "viewer/text/TextRendererImpl.h"

#include FT_GLYPH_H

#include <algorithm>
#include <cstdlib>

#include "core/colour/Colour.h"
#include "core/text/Strings.h"
#include "imaging/canvas/CCanvasU8.h"
#include "viewer/text/FreeTypeLibrary.h"
#include "viewer/text/TextRendererFont.h"
#include "viewer/text/TextRendererFontDB.h"
#include "viewer/text/TextRendererFontImpl.h"

namespace OrvalisSDK {

TextRendererImpl::TextRendererImpl()
{
    FreeTypeLibrary::Instance();
    TextRendererFontDB::Instance();
}

namespace {

// Coverage 0..255 of bitmap pixel (column, row); one-bit bitmaps of fixed-size faces count
// as fully covered or not.
uint32_t Coverage(const FT_Bitmap& bitmap, uint32_t column, uint32_t row)
{
    const unsigned char* line = bitmap.buffer + size_t(row) * size_t(std::abs(bitmap.pitch));
    // One-bit rows hold eight pixels a byte, leftmost in the highest bit: column 10 is byte 1,
    // mask 0x80 >> 2 = 0x20.
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        return (line[column >> 3] & (0x80u >> (column & 7))) ? 255u : 0u;
    return line[column];
}

}  // namespace

void TextRendererImpl::BlendBitmap(CCanvasU8& canvas, const FT_Bitmap& bitmap, int32_t x, int32_t y,
                                   int32_t top, const float colour[4])
{
    // Coverage understands one byte or one bit per pixel, so a bitmap in another format, such as
    // colour, is not drawn.
    if (bitmap.buffer == nullptr ||
        (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO))
        return;
    const int64_t width = canvas.ROIWidth();
    const int64_t height = canvas.ROIHeight();
    const uint32_t channels = std::min<uint32_t>(canvas.Channels(), 4);
    double k[4];
    for (uint32_t n = 0; n < 4; ++n)
        k[n] = double(colour[n]) * 255.0;
    // Kept in a local, not a temporary, so that the accessor lives until the last pixel is
    // written.
    const CPtr<CCanvasDataAccessor> access = canvas.WriteAccessor();
    for (uint32_t r = 0; r < bitmap.rows; ++r) {
        // With height 100, y 20 and top 12, bitmap row 0 lands on canvas row 68 and the baseline
        // on row 80. The 64-bit sums keep far-off positions from overflowing before they are
        // clipped.
        const int64_t row = height + int64_t(r) - int64_t(y) - int64_t(top);
        if (row < 0 || row >= height)
            continue;
        for (uint32_t j = 0; j < bitmap.width; ++j) {
            const int64_t column = int64_t(x) + int64_t(j);
            if (column < 0 || column >= width)
                continue;
            const uint32_t v = Coverage(bitmap, j, r);
            if (v == 0)
                continue;
            uint8_t* pixel = canvas.PixelU8(uint32_t(column), uint32_t(row), 0);
            if (pixel == nullptr)
                return;
            // The fourth component is blended into the fourth byte like the others; it does not
            // act as opacity. For d = 100, v = 51 and k = 200 the result is (100 * 204 + 51 * 200)
            // / 255 = 120.
            for (uint32_t n = 0; n < channels; ++n) {
                // d (1 - v/255) + (v/255) k, over one division so full coverage gives k exactly.
                const double blended = (double(pixel[n]) * double(255 - v) + double(v) * k[n]) / 255.0;
                // Colour components outside 0..1 put the result outside a byte, and converting
                // such a double is undefined, so the clamp comes first.
                pixel[n] = static_cast<uint8_t>(std::clamp(blended, 0.0, 255.0));
            }
        }
    }
}

void TextRendererImpl::DrawText(const std::string& text, const CPtr<CCanvasU8>& canvas, int32_t x, int32_t y,
                                const Colour& colour, TextRendererFont& font)
{
    TextRendererFontImpl& face = font.Impl();
    if (!face.IsValid() || canvas.Get() == nullptr)
        return;
    const TextRendererFont::TextBox box = face.Measure(text);
    // Text whose glyphs have no outline, such as spaces, has no height and ends here.
    if (box.width <= 0 || box.height <= 0)
        return;
    const float channels[4] = {colour.Red(), colour.Green(), colour.Blue(), colour.Alpha()};
    CCanvasU8& target = *canvas.Get();
    face.Layout(Utf8ToWideForDisplay(text), x, y,
                [&](const TextRendererFontImpl::CachedGlyph& glyph, int32_t penX, int32_t penY) {
                    // FT_Glyph_To_Bitmap replaces the glyph it is given, so rendering the cached
                    // one would lose its outline.
                    FT_Glyph copy = nullptr;
                    if (FT_Glyph_Copy(glyph.glyph, &copy) != 0)
                        return false;
                    // The last argument destroys the outline copy on success and leaves the bitmap
                    // in its place. On failure the copy is unchanged and still has to be freed.
                    if (FT_Glyph_To_Bitmap(&copy, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
                        FT_Done_Glyph(copy);
                        // Returning false keeps the pen where it is, so a glyph that cannot be
                        // rendered leaves no gap.
                        return false;
                    }
                    const FT_BitmapGlyph bitmap = reinterpret_cast<FT_BitmapGlyph>(copy);
                    BlendBitmap(target, bitmap->bitmap, penX + bitmap->left, penY, bitmap->top, channels);
                    FT_Done_Glyph(copy);
                    return true;
                });
}

}  // namespace OrvalisSDK
