/*
 * Pins text measuring and drawing to exact boxes and pixels. The fixture finds DejaVu Sans, opens
 * it at 14 pixels and offers helpers for blank canvases and pixel sums. The kerning and coverage
 * tests open the same face through a FreeType library of their own, so their expected values do
 * not come from the code under test. Boxes and pen positions count upwards, while canvas rows
 * count from the top, which is why the pixel checks convert between the two.
 */
#include "viewer/text/TextRenderer.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "core/colour/Colour.h"
#include "core/text/Strings.h"
#include "imaging/canvas/CCanvasU8.h"
#include "viewer/text/TextRendererFont.h"
#include "viewer/text/TextRendererFontDB.h"
#include "viewer/text/TextRendererFontImpl.h"

using namespace OrvalisSDK;
using Box = TextRendererFont::TextBox;

namespace {

// With each channel at full strength, blending over zero leaves the coverage value itself, so
// drawn bytes can be compared with it directly.
const Colour kWhite(1.0f, 1.0f, 1.0f, 1.0f, 0);

// GoogleTest builds a new fixture for each test, so a size set on the font in one test does not
// reach the next.
class TextRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TextRenderer prepare;  // reads the installed fonts
        m_record = TextRendererFontDB::Instance()->FindFont(L"DejaVu Sans", 0);
        // The lookup substitutes another family when this one is missing, so the name decides. A
        // skip here also keeps the test body from running with a null font.
        if (m_record.family != L"dejavu sans")
            GTEST_SKIP() << "DejaVu Sans is not installed";
        m_font.reset(new TextRendererFont("DejaVu Sans", 0));
        ASSERT_TRUE(m_font->IsValid());
        m_font->SetSize(14, 14);
    }

    // Clears all channels, alpha included, so that any non-zero sum found later was put there by
    // drawing.
    static CPtr<CCanvasU8> ZeroCanvas(uint32_t w, uint32_t h, uint32_t channels = 1)
    {
        CPtr<CCanvasU8> canvas(new CCanvasU8(w, h, channels, 0));
        canvas->SetWholeColour(CCanvasColour(0, 0, 0, 0));
        return canvas;
    }

    // The largest canvas summed here, 20 x 20 with 4 channels, reaches at most 408,000, well
    // within 32 bits.
    static uint32_t Sum(const CCanvasU8& canvas)
    {
        uint32_t sum = 0;
        for (uint32_t y = 0; y < canvas.Height(); ++y)
            for (uint32_t x = 0; x < canvas.Width(); ++x)
                for (uint32_t c = 0; c < canvas.Channels(); ++c)
                    sum += *canvas.PixelU8(x, y, c);
        return sum;
    }

    // Its path and face index let a test open the very same face directly with FreeType.
    TextRendererFontDB::FontRecord m_record;
    std::unique_ptr<TextRendererFont> m_font;
};

}  // namespace

TEST_F(TextRendererTest, MeasureCoversDescendersAndTheOrigin)
{
    // A box's y is its lower edge relative to the baseline, positive upwards, so y + height is its
    // top.
    const Box j = m_font->Measure("j");
    EXPECT_LT(j.y, 0);  // the descender
    EXPECT_LE(j.x, 0);
    EXPECT_GE(j.x + j.width, 0);
    EXPECT_GT(j.y + j.height, 0);

    const Box h = m_font->Measure("H");
    const Box g = m_font->Measure("g");
    const Box hg = m_font->Measure("Hg");
    EXPECT_EQ(h.y, 0);
    // The joint box takes its lower edge from the g and its upper edge from the H.
    EXPECT_EQ(hg.y, g.y);
    EXPECT_EQ(hg.y + hg.height, h.y + h.height);

    // Spaces have no ink but still advance the pen, hence width without height.
    const Box spaces = m_font->Measure("   ");
    EXPECT_EQ(spaces.height, 0);
    EXPECT_GT(spaces.width, 0);

    const Box empty = m_font->Measure("");
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);

    // Larger pixels give a larger box (the cached glyphs of the old size are not reused).
    m_font->SetSize(28, 28);
    // Doubling the pixel size should about double the height; asking for half as much again leaves
    // room for rounding. An H of 10 rows must grow beyond 15.
    EXPECT_GT(m_font->Measure("H").height, h.height * 3 / 2);
}

TEST_F(TextRendererTest, MeasureAppliesTheFacesKerning)
{
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, WideToUtf8(m_record.path).c_str(), m_record.faceIndex, &face), 0);
    // Kerning is scaled to the current size, so this has to match the size the fixture gave its
    // font.
    FT_Set_Pixel_Sizes(face, 14, 14);
    FT_Vector kern{0, 0};
    const bool hasKerning =
        FT_HAS_KERNING(face) && FT_Get_Kerning(face, FT_Get_Char_Index(face, 'L'),
                                               FT_Get_Char_Index(face, 'T'), FT_KERNING_DEFAULT, &kern) == 0;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // FreeType gives kerning in 64ths of a pixel: -64 shifts down to -1. With a zero here the
    // comparison below would pass even if kerning were ignored.
    if (!hasKerning || (kern.x >> 6) == 0)
        GTEST_SKIP() << "the face has no kerning for LT at this size";

    // Without kerning, "LT" would span L's advance plus T's right edge from the origin.
    const Box l = m_font->Measure("L");
    const Box t = m_font->Measure("T");
    const int32_t advanceL = m_font->Impl().Glyph('L')->advance;
    // The right edge of T minus the left edge of L. With an advance of 8, a T box from 0 to 9 and
    // l.x of 0 this is 17, and a kerning of -1 makes it 16.
    const int32_t unkerned = advanceL + t.x + t.width - l.x;
    EXPECT_EQ(m_font->Measure("LT").width, unkerned + int32_t(kern.x >> 6));
    EXPECT_LT(kern.x, 0);
}

TEST_F(TextRendererTest, WhiteTextOnZeroEqualsTheGlyphCoverage)
{
    // The coverage as FreeType renders it on its own.
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, WideToUtf8(m_record.path).c_str(), m_record.faceIndex, &face), 0);
    FT_Set_Pixel_Sizes(face, 14, 14);
    ASSERT_EQ(FT_Load_Char(face, 'W', FT_LOAD_RENDER), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const int32_t left = face->glyph->bitmap_left, top = face->glyph->bitmap_top;
    std::vector<uint8_t> coverage;
    // Rows are pitch bytes apart, which can be more than the width, so each is copied without its
    // padding. The copy is needed because the bitmap goes away with the face.
    for (uint32_t r = 0; r < bitmap.rows; ++r)
        for (uint32_t c = 0; c < bitmap.width; ++c)
            coverage.push_back(bitmap.buffer[r * uint32_t(bitmap.pitch) + c]);
    // Taken before the face is released, since bitmap refers into its glyph slot.
    const uint32_t rows = bitmap.rows, columns = bitmap.width;
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    const uint32_t W = 40, H = 30;
    const int32_t penX = 5, baseline = 8;
    CPtr<CCanvasU8> canvas = ZeroCanvas(W, H);
    TextRenderer renderer;
    renderer.DrawText("W", canvas, penX, baseline, kWhite, *m_font);
    uint32_t covered = 0;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            // Turns a canvas row into a bitmap row. With H 30, baseline 8 and top 10 the bitmap
            // starts at canvas row 12, where r is 0.
            const int32_t r = int32_t(y) - (int32_t(H) - baseline - top);
            const int32_t c = int32_t(x) - (penX + left);
            const bool inside = r >= 0 && c >= 0 && r < int32_t(rows) && c < int32_t(columns);
            const uint8_t expected = inside ? coverage[size_t(r) * columns + size_t(c)] : 0;
            ASSERT_EQ(*canvas->PixelU8(x, y, 0), expected) << x << "," << y;
            covered += expected != 0;
        }
    // Guards against a blank glyph, which would match an untouched canvas everywhere.
    EXPECT_GT(covered, 20u);

    // Blending over a non-zero background in a colour follows d (1 - v) + v k.
    CPtr<CCanvasU8> tinted(new CCanvasU8(W, H, 3, 0));
    tinted->SetWholeColour(CCanvasColour::FromBytes(100, 100, 100, 255));
    renderer.DrawText("W", tinted, penX, baseline, Colour(1.0f, 0.0f, 0.0f, 1.0f, 0), *m_font);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            const uint32_t v = *canvas->PixelU8(x, y, 0);
            // Integer division cuts the fraction. For v = 128 red is (12700 + 32640) / 255 = 177,
            // and green below is 12700 / 255 = 49.
            EXPECT_EQ(*tinted->PixelU8(x, y, 0), (100 * (255 - v) + v * 255) / 255);
            EXPECT_EQ(*tinted->PixelU8(x, y, 1), (100 * (255 - v)) / 255);
        }
}

TEST_F(TextRendererTest, DrawingClipsAtTheCanvasEdges)
{
    TextRenderer renderer;
    // A baseline below the canvas: only the upper part of the letters lands.
    CPtr<CCanvasU8> canvas = ZeroCanvas(60, 10);
    // A baseline of -4 on 10 rows lies at row 14, so a letter 10 rows tall keeps only its rows 4
    // to 9. The pen at -3 cuts into the left side as well.
    renderer.DrawText("Hg", canvas, -3, -4, kWhite, *m_font);
    EXPECT_GT(Sum(*canvas), 0u);
    // Entirely outside in every direction: nothing changes, nothing breaks.
    CPtr<CCanvasU8> untouched = ZeroCanvas(20, 20, 4);
    // The pens lie far to the left, to the right, below and above, in that order.
    for (const auto& pen : {std::pair<int, int>{-500, 5}, {500, 5}, {5, -500}, {5, 500}})
        renderer.DrawText("Hello", untouched, pen.first, pen.second, kWhite, *m_font);
    EXPECT_EQ(Sum(*untouched), 0u);
    // Spaces draw nothing; a null canvas is ignored.
    renderer.DrawText("   ", untouched, 2, 10, kWhite, *m_font);
    renderer.DrawText("x", CPtr<CCanvasU8>(), 2, 10, kWhite, *m_font);
    EXPECT_EQ(Sum(*untouched), 0u);
}

TEST_F(TextRendererTest, CharactersBeyondSixteenBitsKeepTheirOwnGlyph)
{
    // U+F600 and U+1F600 share their low 16 bits; the face has only the second.
    TextRendererFontImpl& impl = m_font->Impl();
    const TextRendererFontImpl::CachedGlyph* low = impl.Glyph(0xF600);
    // The first pointer is read again after this lookup, so cached entries must stay in place
    // while others are added.
    const TextRendererFontImpl::CachedGlyph* high = impl.Glyph(0x1F600);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    // Index 0 is the font's missing-glyph entry.
    if (high->index == 0)
        GTEST_SKIP() << "the face lacks U+1F600";
    EXPECT_NE(low->index, high->index);
    // Asks again once both are cached: a key cut to 16 bits would now return the other character's
    // entry.
    EXPECT_EQ(impl.Glyph(0xF600)->index, low->index);
}

TEST_F(TextRendererTest, InvalidUtf8FromOutsideStillMeasures)
{
    // Broken bytes become replacement characters rather than an exception.
    const Box box = m_font->Measure(std::string("a\xff\xfe", 3));
    EXPECT_GT(box.width, m_font->Measure("a").width);
}
