#pragma once
// The working part of TextRendererFont: the open FreeType face and its glyph cache.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <cstdint>
#include <map>
#include <string>

#include "viewer/text/TextRendererFont.h"

namespace OrvalisSDK {

class TextRendererFontImpl {
public:
    struct CachedGlyph {
        FT_Glyph glyph = nullptr;  // owned by the cache
        FT_UInt index = 0;
        int32_t advance = 0;  // whole pixels
    };

    TextRendererFontImpl(const std::string& family, int32_t style);
    ~TextRendererFontImpl();
    TextRendererFontImpl(const TextRendererFontImpl&) = delete;
    TextRendererFontImpl& operator=(const TextRendererFontImpl&) = delete;

    void SetSize(int32_t pixelWidth, int32_t pixelHeight);
    TextRendererFont::TextBox Measure(const std::string& text);

    // The glyph of a code point, loaded and cached on first use; null when the face cannot
    // give one (the character is then skipped). The cache is keyed by the whole code point,
    // so characters beyond the 16-bit range keep glyphs of their own.
    const CachedGlyph* Glyph(uint32_t codePoint);

    // Walks the text's glyphs from the pen (x, y), kerning applied to the pen between
    // consecutive glyphs; visit(glyph, penX, penY) says whether the pen then moves on by
    // the glyph's advance. Characters without a glyph are skipped.
    template <class Visit>
    void Layout(const std::wstring& text, int32_t penX, int32_t penY, Visit visit)
    {
        const bool kerning = FT_HAS_KERNING(m_face);
        const CachedGlyph* previous = nullptr;
        for (wchar_t character : text) {
            const CachedGlyph* glyph = Glyph(static_cast<uint32_t>(character));
            if (glyph == nullptr)
                continue;
            if (kerning && previous != nullptr) {
                FT_Vector delta{0, 0};
                if (FT_Get_Kerning(m_face, previous->index, glyph->index, FT_KERNING_DEFAULT, &delta) == 0) {
                    penX += static_cast<int32_t>(delta.x >> 6);
                    penY += static_cast<int32_t>(delta.y >> 6);
                }
            }
            if (visit(*glyph, penX, penY))
                penX += glyph->advance;
            previous = glyph;
        }
    }

    bool IsValid() const { return m_valid; }
    const std::wstring& Family() const { return m_family; }

private:
    void ReleaseGlyphs();

    std::wstring m_family;
    FT_Face m_face = nullptr;
    bool m_valid = false;
    int32_t m_charSizePoints = 12;
    int32_t m_pixelWidth = 0;
    int32_t m_pixelHeight = 0;
    int32_t m_dpiX = 72;
    int32_t m_dpiY = 72;
    std::map<uint32_t, CachedGlyph> m_glyphs;
};

}  // namespace OrvalisSDK
