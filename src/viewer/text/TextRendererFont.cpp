/*
 * Hands each font call to the TextRendererFontImpl that the constructor creates from the family
 * and style, keeping no other state in these methods. The destructor is defaulted here, where the
 * implementation's header has been included.
 */
#include "viewer/text/TextRendererFont.h"

#include "viewer/text/TextRendererFontImpl.h"

namespace OrvalisSDK {

TextRendererFont::TextRendererFont(const std::string& family, int32_t style)
    : m_impl(new TextRendererFontImpl(family, style))
{}

TextRendererFont::~TextRendererFont() = default;

void TextRendererFont::SetSize(int32_t pixelWidth, int32_t pixelHeight)
{
    m_impl->SetSize(pixelWidth, pixelHeight);
}

TextRendererFont::TextBox TextRendererFont::Measure(const std::string& text)
{
    return m_impl->Measure(text);
}

bool TextRendererFont::IsValid() const
{
    return m_impl->IsValid();
}

const std::wstring& TextRendererFont::Family() const
{
    return m_impl->Family();
}

}  // namespace OrvalisSDK
