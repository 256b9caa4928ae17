#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace OrvalisSDK {

class TextRendererFontImpl;

// One installed font face at one size, with the glyphs it has loaded so far. Made from a
// family name and a style (bold x 2 + italic); a family that is not installed resolves to
// the nearest installed one, and when nothing fits the font is not valid: it measures
// empty and draws nothing. Not locked: one thread uses a font at a time.
class TextRendererFont {
public:
    // A text's extent in pixels around the pen origin, y counted upward from the baseline;
    // the box always contains the origin.
    struct TextBox {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
    };

    TextRendererFont(const std::string& family, int32_t style);
    ~TextRendererFont();
    TextRendererFont(const TextRendererFont&) = delete;
    TextRendererFont& operator=(const TextRendererFont&) = delete;

    // Glyph cell size in pixels; glyphs loaded at another size are dropped.
    void SetSize(int32_t pixelWidth, int32_t pixelHeight);
    TextBox Measure(const std::string& text);

    bool IsValid() const;
    // The lower-cased family of the face that was opened; empty when none.
    const std::wstring& Family() const;

    TextRendererFontImpl& Impl() { return *m_impl; }

private:
    std::unique_ptr<TextRendererFontImpl> m_impl;
};

}  // namespace OrvalisSDK
