/*
 * Opens the face that the font database picks and measures text with glyphs cached by code point.
 * The constructor leaves m_valid false on each early return, and the methods that call FreeType on
 * the face test that flag first. Glyph fills the cache on demand at the current size, Layout asks
 * it for each character, and Measure joins the boxes of the glyphs visited. Changing the size
 * empties the cache, because a cached outline belongs to the size it was loaded at.
 */
#include "viewer/text/TextRendererFontImpl.h"

#include <algorithm>
#include <vector>

#include "core/reporting/CLogging.h"
#include "core/text/Strings.h"
#include "viewer/text/FreeTypeLibrary.h"
#include "viewer/text/TextRendererFontDB.h"

namespace OrvalisSDK {

TextRendererFontImpl::TextRendererFontImpl(const std::string& family, int32_t style)
{
    FreeTypeLibrary* library = FreeTypeLibrary::Instance();
    if (library == nullptr || !library->Valid())
        AssertionFailed("FreeTypeLibrary::Instance()->Valid()",
                        "OrvalisCore/TextRendering/Private/Source/TextRendererFontImpl", 25);
    TextRendererFontDB* database = TextRendererFontDB::Instance();
    // Null is tested again so that the code below does not depend on the assertion stopping the
    // program.
    if (library == nullptr || database == nullptr)
        return;
    const TextRendererFontDB::FontRecord record = database->FindFont(Utf8ToWideForDisplay(family), style);
    if (record.IsEmpty())
        return;
    std::string path;
    try {
        path = WideToUtf8(record.path);
    } catch (...) {
        return;
    }
    FT_Face face = nullptr;
    if (library->OpenFace(path.c_str(), record.faceIndex, &face) != 0)
        return;
    m_face = face;
    m_charSizePoints = 12;
    m_pixelWidth = 0;
    m_pixelHeight = 0;
    m_dpiX = 72;
    m_dpiY = 72;
    // FreeType takes the size in 1/64 points: 12 * 64 = 768. The zero width means the same as the
    // height, and at 72 dpi a point is a pixel, so text is 12 pixels high until SetSize is called.
    FT_Set_Char_Size(m_face, 0, m_charSizePoints * 64, m_dpiX, m_dpiY);
    m_valid = true;
    m_family = record.family;
}

TextRendererFontImpl::~TextRendererFontImpl()
{
    ReleaseGlyphs();
    // m_valid is set only after the face was opened, so a font that failed to open has nothing to
    // close.
    if (m_valid)
        if (FreeTypeLibrary* library = FreeTypeLibrary::Instance())
            library->CloseFace(m_face);
}

void TextRendererFontImpl::ReleaseGlyphs()
{
    // The handles are moved out and the map cleared before the release, so no cache entry ever
    // points at a freed glyph.
    std::vector<FT_Glyph> glyphs;
    glyphs.reserve(m_glyphs.size());
    for (const auto& entry : m_glyphs)
        glyphs.push_back(entry.second.glyph);
    m_glyphs.clear();
    if (glyphs.empty())
        return;
    if (FreeTypeLibrary* library = FreeTypeLibrary::Instance())
        library->ReleaseGlyphs(glyphs.data(), glyphs.size());
}

// m_charSizePoints is non-zero until the first call, so that call drops glyphs loaded at 12 points
// even when it asks for 0 by 0, which equals the stored pixel fields.
void TextRendererFontImpl::SetSize(int32_t pixelWidth, int32_t pixelHeight)
{
    // Cached glyphs hold outlines scaled for the old size: drawing them after a change
    // would keep the old size, so they are dropped and reloaded on demand.
    if (pixelWidth != m_pixelWidth || pixelHeight != m_pixelHeight || m_charSizePoints != 0)
        ReleaseGlyphs();
    m_pixelWidth = pixelWidth;
    m_pixelHeight = pixelHeight;
    m_charSizePoints = 0;
    m_dpiX = 0;
    // FreeType takes unsigned sizes, and a negative value would turn into a huge one, so it is
    // raised to 0 first.
    if (m_valid)
        FT_Set_Pixel_Sizes(m_face, static_cast<FT_UInt>(std::max(pixelWidth, 0)),
                           static_cast<FT_UInt>(std::max(pixelHeight, 0)));
}

const TextRendererFontImpl::CachedGlyph* TextRendererFontImpl::Glyph(uint32_t codePoint)
{
    const auto found = m_glyphs.find(codePoint);
    if (found != m_glyphs.end())
        return &found->second;
    if (!m_valid)
        return nullptr;
    CachedGlyph entry;
    // A character the face lacks gives index 0, the face's missing-glyph shape, which is loaded
    // and cached like another. Failures further down are not cached, so the next use tries again.
    entry.index = FT_Get_Char_Index(m_face, codePoint);
    if (FT_Load_Glyph(m_face, entry.index, FT_LOAD_DEFAULT) != 0)
        return nullptr;
    // This takes a copy out of the face's glyph slot, which the next load overwrites.
    if (FT_Get_Glyph(m_face->glyph, &entry.glyph) != 0)
        return nullptr;
    // Advances come in 1/64 pixels and the fraction is dropped: 645 >> 6 is 10.
    entry.advance = static_cast<int32_t>(m_face->glyph->advance.x >> 6);
    // Map elements do not move when others are added, so Layout can keep its previous glyph while
    // this loads the next.
    return &m_glyphs.emplace(codePoint, entry).first->second;
}

TextRendererFont::TextBox TextRendererFontImpl::Measure(const std::string& text)
{
    TextRendererFont::TextBox result;
    if (!m_valid)
        return result;
    // Starting from zero keeps the origin inside the box. A glyph spanning -1 to 6 at pen 10
    // covers 9 to 16, giving x = 0 and width = 16. The last glyph's advance is not counted.
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    Layout(Utf8ToWideForDisplay(text), 0, 0, [&](const CachedGlyph& glyph, int32_t penX, int32_t penY) {
        FT_BBox box;
        FT_Glyph_Get_CBox(glyph.glyph, FT_GLYPH_BBOX_PIXELS, &box);
        minX = std::min(minX, static_cast<int32_t>(box.xMin) + penX);
        minY = std::min(minY, static_cast<int32_t>(box.yMin) + penY);
        maxX = std::max(maxX, static_cast<int32_t>(box.xMax) + penX);
        maxY = std::max(maxY, static_cast<int32_t>(box.yMax) + penY);
        return true;
    });
    result.x = minX;
    result.y = minY;
    result.width = maxX - minX;
    result.height = maxY - minY;
    return result;
}

}  // namespace OrvalisSDK
