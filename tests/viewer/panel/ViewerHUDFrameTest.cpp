// The panel drawn by the render engine over a scene, headless on an offscreen target.
#include <gtest/gtest.h>

#include "shaders/EngineTestSupport.h"
#include "viewer/panel/HudButton.h"
#include "viewer/panel/HudImage.h"
#include "viewer/panel/HudTextLabel.h"
#include "viewer/panel/ViewerHUD.h"
#include "viewer/panel/ViewerHUDImplSmooth.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::EngineTest;

namespace {

const int kWidth = 640, kHeight = 240;

struct Pixel {
    int r, g, b;
};

Pixel At(const CCanvasU8& frame, int px, int py)
{
    // Panel pixels count up from the bottom; frame rows down from the top.
    const uint8_t* p = frame.PixelU8(uint32_t(px), uint32_t(kHeight - 1 - py), 0);
    return Pixel{p[0], p[1], p[2]};
}

// Panel-frame rectangle of a widget.
void PanelRect(const HudWidget& widget, int& x, int& y)
{
    x = widget.X();
    y = widget.Y();
    for (std::shared_ptr<HudWidget> p = widget.Parent(); p; p = p->Parent()) {
        x += p->X();
        y += p->Y();
    }
}

int CountBright(const CCanvasU8& frame, const HudWidget& widget)
{
    int x0 = 0, y0 = 0, bright = 0;
    PanelRect(widget, x0, y0);
    for (int y = y0; y < y0 + int(widget.Height()); ++y)
        for (int x = x0; x < x0 + int(widget.Width()); ++x) {
            const Pixel p = At(frame, x, y);
            bright += (p.r > 220 && p.g > 220 && p.b > 220) ? 1 : 0;
        }
    return bright;
}

}  // namespace

TEST(ViewerHUDFrame, PanelDrawnOverTheScene)
{
    Rig rig(kWidth, kHeight);
    ASSERT_EQ(rig.InitResult(), 0);
    auto signals = std::make_shared<HudSignalHandler>();
    ViewerHUD hud(signals);
    hud.SetRenderEngine(&rig.Engine());
    hud.Resize(kWidth, kHeight);
    hud.SetFilenameLabel("carton.zae");
    hud.Update();
    ASSERT_GT(rig.Engine().ForegroundOverlays().Size(), 5u);

    // A dark blue wall filling the view.
    std::unique_ptr<CCanvasU8> frame = rig.Frame(QuadNode(-20, -20, 20, 20, 0, Flat(0.0f, 0.0f, 0.4f)));
    ASSERT_NE(frame, nullptr);
    ViewerHUDImplSmooth& panel = hud.Impl();

    // Above the tool bar the scene shows untouched.
    const Pixel scene = At(*frame, 320, 200);
    EXPECT_LE(scene.r, 2);
    EXPECT_NEAR(scene.b, 102, 3);
    // Inside the bar, away from its symbols: grey at 70 percent over the scene.
    const int barX = panel.ToolBar()->X();
    const Pixel bar = At(*frame, barX + 8, 40);
    EXPECT_NEAR(bar.r, 107, 6);
    EXPECT_NEAR(bar.b, 138, 6);

    // Each button's white symbol is where the layout puts it; the checked one (id 1) sits
    // on its blue plate.
    for (int id = 0; id <= 6; ++id)
        EXPECT_GT(CountBright(*frame, *panel.Button(id)), 40) << "button " << id;
    int x1 = 0, y1 = 0;
    PanelRect(*panel.Button(1), x1, y1);
    const Pixel plate = At(*frame, x1 + 4, y1 + 25);
    EXPECT_GT(plate.b, plate.r + 60);
    // The file name in the bar's upper strip.
    EXPECT_GT(CountBright(*frame, *panel.FilenameLabel()), 25);

    // Hidden panel: every overlay leaves the engine's list.
    hud.SetShowHUD(false);
    hud.Update();
    EXPECT_EQ(rig.Engine().ForegroundOverlays().Size(), 0u);
}

// Moving the panel to another engine takes its overlays out of the first engine's list, through
// the layer they were placed with, and places them in the second's.
TEST(ViewerHUDFrame, AnotherEngineTakesThePanelOverlaysAlong)
{
    Rig first(kWidth, kHeight), second(kWidth, kHeight);
    ASSERT_EQ(first.InitResult(), 0);
    ASSERT_EQ(second.InitResult(), 0);
    auto signals = std::make_shared<HudSignalHandler>();
    ViewerHUD hud(signals);
    hud.SetRenderEngine(&first.Engine());
    hud.Resize(kWidth, kHeight);
    hud.Update();
    ASSERT_GT(first.Engine().ForegroundOverlays().Size(), 5u);

    hud.SetRenderEngine(&second.Engine());
    EXPECT_EQ(first.Engine().ForegroundOverlays().Size(), 0u);
    hud.Resize(kWidth, kHeight);
    hud.Update();
    EXPECT_GT(second.Engine().ForegroundOverlays().Size(), 5u);
    EXPECT_EQ(first.Engine().ForegroundOverlays().Size(), 0u);
}
