// Text from the host (a file name, a message) measured and drawn by the panel's label path:
// any bytes, valid UTF-8 or not, into a small coverage canvas and a colour canvas.
#include "FuzzSupport.h"

#include "core/colour/Colour.h"
#include "imaging/canvas/CCanvasU8.h"
#include "viewer/text/TextRenderer.h"
#include "viewer/text/TextRendererFont.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TextRenderer renderer;
    static TextRendererFont font("Arial", 2);
    static const bool sized = (font.SetSize(14, 14), true);
    (void)sized;
    if (size > 4096)
        return 0;  // labels are one line
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TextRendererFont::TextBox box = font.Measure(text);
    CPtr<CCanvasU8> coverage(new CCanvasU8(64, 20, 1, 0));
    coverage->SetWholeColour(CCanvasColour(0, 0, 0, 1));
    renderer.DrawText(text, coverage, -box.x, -box.y, Colour(1.0f, 1.0f, 1.0f, 1.0f, 0), font);
    CPtr<CCanvasU8> colour(new CCanvasU8(16, 16, 4, 0));
    renderer.DrawText(text, colour, 8 - box.width, 3, Colour(0.2f, 0.5f, 0.9f, 0.7f, 0), font);
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    seeds.Add("name", std::string("carton.zae"));
    seeds.Add("accents", std::string("Faltschachtel \xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC"));
    seeds.Add("beyond-16-bits", std::string("\xF0\x9F\x98\x80 \xF0\x9D\x94\xB8"));
    seeds.Add("broken", std::string("a\xC3(\xFF\xED\xA0\x80z"));
}
