/*
 * Passes drawing on to TextRendererImpl; the destructor is defaulted here because unique_ptr can
 * delete the implementation only where its type is complete.
 */
#include "viewer/text/TextRenderer.h"

#include "viewer/text/TextRendererImpl.h"

namespace OrvalisSDK {

TextRenderer::TextRenderer() : m_impl(new TextRendererImpl()) {}

TextRenderer::~TextRenderer() = default;

void TextRenderer::DrawText(const std::string& text, const CPtr<CCanvasU8>& canvas, int32_t x, int32_t y,
                            const Colour& colour, TextRendererFont& font)
{
    m_impl->DrawText(text, canvas, x, y, colour, font);
}

}  // namespace OrvalisSDK
