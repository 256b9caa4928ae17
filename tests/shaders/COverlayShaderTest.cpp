// The overlay shader's own rules: the opacity it keeps, what it draws without a picture it can
// upload (none, or float elements), and the texture size it makes with and without rectangle
// textures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>

#include "EngineTestSupport.h"
#include "imaging/canvas/CCanvasF32.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CTextureBase.h"
#include "render/overlays/CRenderOverlay.h"
#include "shaders/COverlayShader.h"

namespace OrvalisSDK {
namespace {

using namespace EngineTest;
using RenderTest::PixelAt;
using RenderTest::Rgb;

TEST(COverlayShader, OpacityIsClampedToZeroToOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        float given, kept;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f},     {1.0f, 1.0f},
                 {0.0f, 0.0f}, {nan, 0.0f},   {infinity, 1.0f}, {-infinity, 0.0f}};
    for (const auto& c : cases) {
        COverlayShader shader(CPtr<CCanvas>(), Colour(1.0f, 1.0f, 1.0f, 1.0f, 0), 0, 0, 1, 1, c.given);
        float kept = -1.0f;
        ASSERT_TRUE(shader.GetFloat("opacity", kept)) << c.given;
        EXPECT_EQ(c.kept, kept) << c.given;
    }
}

bool Near(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// What an overlay over the middle of a black view draws at the centre, and whether it filed a
// texture.
struct Drawn {
    Rgb centre;
    bool textured;
};
Drawn DrawOverlay(const CPtr<CCanvas>& canvas, const Colour& colour, float opacity,
                  const std::function<void(COverlayShader&)>& edit = nullptr)
{
    Rig rig(32, 32);
    auto* shader = new COverlayShader(canvas, colour, 0.25f, 0.25f, 0.5f, 0.5f, opacity);
    CRenderOverlay overlay(shader);
    if (edit)
        edit(*shader);
    rig.Engine().ForegroundOverlays().InsertAt(overlay, 0);
    auto frame = rig.Frame(CPtr<CSceneNode>(new CSceneNode));
    const Rgb none{-1, -1, -1};
    EXPECT_TRUE(frame);
    Drawn drawn{frame ? PixelAt(*frame, 16, 16) : none,
                rig.Engine().Renderer()->ResourceManager()->FindTexture(shader, 1) != nullptr};
    const Rgb outside = frame ? PixelAt(*frame, 2, 2) : none;
    EXPECT_EQ((Rgb{0, 0, 0}), outside);  // outside its rectangle
    return drawn;
}

// Without a picture it can upload the overlay still draws its rectangle, untextured, in the
// colour a one-channel picture would have (the flag as it stands) or in white, times the opacity.
TEST(COverlayShader, NullAndFloatPicturesDrawUntextured)
{
    const Colour red(1.0f, 0.0f, 0.0f, 1.0f, 0);
    const struct {
        const char* name;
        CPtr<CCanvas> canvas;
        std::function<void(COverlayShader&)> edit;
        Rgb centre;
        bool textured;
    } cases[] = {
        {"null picture", CPtr<CCanvas>(), nullptr, Rgb{128, 0, 0}, false},
        {"three-channel float picture", CPtr<CCanvas>(new CCanvasF32(4, 4, 3)), nullptr, Rgb{128, 128, 128},
         false},
        {"one-channel float picture", CPtr<CCanvas>(new CCanvasF32(4, 4, 1)), nullptr, Rgb{128, 0, 0}, false},
        {"one channel, then null", CPtr<CCanvas>(new CCanvasU8(4, 4, 1, 0)),
         [](COverlayShader& s) { s.SetCanvas("overlay", CPtr<CCanvas>()); }, Rgb{128, 0, 0}, false},
        {"three channels, then null", CPtr<CCanvas>(new CCanvasU8(4, 4, 3, 0)),
         [](COverlayShader& s) { s.SetCanvas("overlay", CPtr<CCanvas>()); }, Rgb{128, 128, 128}, false},
    };
    for (const auto& c : cases) {
        const Drawn drawn = DrawOverlay(c.canvas, red, 0.5f, c.edit);
        EXPECT_TRUE(Near(c.centre, drawn.centre, 2)) << c.name << ": " << drawn.centre;
        EXPECT_EQ(c.textured, drawn.textured) << c.name;
    }
}

// A 150 x 20 picture is a rectangle texture of its own size, or without rectangle textures a
// power-of-two one, each side the nearest power (the lower on a tie).
TEST(COverlayShader, TextureSizeWithAndWithoutRectangleTextures)
{
    const struct {
        bool rectangles;
        unsigned w, h;  // the picture
        unsigned tw, th;
    } cases[] = {
        {true, 150, 20, 150, 20},
        {false, 150, 20, 128, 16},
        {false, 96, 48, 64, 32},
        {false, 33, 7, 32, 8},
    };
    for (const auto& c : cases) {
        CGfxOverrides overrides;
        if (!c.rectangles)
            overrides.SetValue("TEXTURE_RECT", 0.0);
        Rig rig(32, 32, 1, overrides);
        ASSERT_EQ(0, rig.InitResult());
        CPtr<CCanvas> picture(new CCanvasU8(c.w, c.h, 3, 0));
        CRenderOverlay overlay = CreateCanvasOverlay(picture, 0, 0, 1, 1, 1);
        ASSERT_TRUE(overlay);
        rig.Engine().ForegroundOverlays().InsertAt(overlay, 0);
        ASSERT_TRUE(rig.Frame(CPtr<CSceneNode>(new CSceneNode)));
        CTextureBase* texture =
            rig.Engine().Renderer()->ResourceManager()->FindTexture(overlay.Shader().Get(), 1);
        ASSERT_NE(nullptr, texture) << c.w << "x" << c.h;
        EXPECT_EQ(c.tw, texture->Width()) << c.rectangles << " " << c.w << "x" << c.h;
        EXPECT_EQ(c.th, texture->Height()) << c.rectangles << " " << c.w << "x" << c.h;
    }
}

}  // namespace
}  // namespace OrvalisSDK
