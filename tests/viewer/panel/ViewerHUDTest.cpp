#include "viewer/panel/ViewerHUD.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeOverlayLayer.h"
#include "imaging/canvas/CCanvasU8.h"
#include "viewer/panel/HudButton.h"
#include "viewer/panel/HudEmbeddedImages.h"
#include "viewer/panel/HudExclusiveButtonGroup.h"
#include "viewer/panel/HudImage.h"
#include "viewer/panel/HudProgressBar.h"
#include "viewer/panel/HudTextLabel.h"
#include "viewer/panel/ViewerHUDImplSmooth.h"

using namespace OrvalisSDK;
using OrvalisSDK::TestSupport::FakeOverlay;
using OrvalisSDK::TestSupport::FakeOverlayLayer;

namespace {

class SignalRecorder : public HudSignalHandler {
public:
    void OnHudButton(int id, const std::shared_ptr<HudWidget>&) override
    {
        signals.push_back("button " + std::to_string(id));
    }
    void OnHudToggle(int id, bool checked, const std::shared_ptr<HudWidget>&) override
    {
        signals.push_back("toggle " + std::to_string(id) + (checked ? " on" : " off"));
    }
    std::vector<std::string> signals;
};

class ViewerHUDTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hud.reset(new ViewerHUD(m_signals));
        m_hud->SetOverlayLayer(&m_layer);
        EXPECT_EQ(m_signals->signals, (std::vector<std::string>{"toggle 1 on"}));
        m_signals->signals.clear();
    }

    ViewerHUDImplSmooth& Panel() { return m_hud->Impl(); }
    std::shared_ptr<HudButton> Button(int id) { return Panel().Button(id); }

    // The normalized host position of a panel pixel (x right, y up from the bottom).
    void HostPosition(int32_t px, int32_t py, float& x, float& y)
    {
        const float w = float(Panel().RootWidget()->Width()), h = float(Panel().RootWidget()->Height());
        x = (float(px) + 0.5f) / w;
        y = (h - float(py) - 0.5f) / h;
    }
    // The panel pixel at the centre of a widget.
    void CentreOf(const HudWidget& widget, float& x, float& y)
    {
        int32_t px = widget.X() + int32_t(widget.Width()) / 2, py = widget.Y() + int32_t(widget.Height()) / 2;
        for (std::shared_ptr<HudWidget> p = widget.Parent(); p; p = p->Parent()) {
            px += p->X();
            py += p->Y();
        }
        HostPosition(px, py, x, y);
    }
    bool Press(const HudWidget& widget)
    {
        float x = 0, y = 0;
        CentreOf(widget, x, y);
        m_hud->MouseMove(0, 0, x, y);
        return m_hud->MouseDown(x, y, 1, 0);
    }

    FakeOverlayLayer m_layer;
    std::shared_ptr<SignalRecorder> m_signals = std::make_shared<SignalRecorder>();
    std::unique_ptr<ViewerHUD> m_hud;
};

struct Rect {
    int32_t x, y;
    uint32_t w, h;
};

void ExpectPlaced(const std::shared_ptr<HudWidget>& widget, Rect r, const char* what)
{
    ASSERT_NE(widget, nullptr) << what;
    EXPECT_EQ(widget->X(), r.x) << what;
    EXPECT_EQ(widget->Y(), r.y) << what;
    EXPECT_EQ(widget->Width(), r.w) << what;
    EXPECT_EQ(widget->Height(), r.h) << what;
}

}  // namespace

TEST(HudEmbeddedImages, PicturesHaveTheirSizes)
{
    const uint32_t sizes[15][2] = {{41, 40}, {41, 40}, {50, 32}, {50, 32}, {50, 50},
                                   {50, 50}, {45, 47}, {45, 47}, {50, 41}, {50, 41},
                                   {50, 39}, {50, 39}, {44, 37}, {44, 37}, {474, 88}};
    for (int n = 1; n <= 15; ++n) {
        const HudEmbeddedImage* image = HudEmbeddedImageAt(n);
        ASSERT_NE(image, nullptr);
        EXPECT_GT(image->length, 100u);
        EXPECT_EQ(image->bytes[1], 'P');
        // The IHDR width and height, big-endian at bytes 16 and 20.
        auto word = [&](size_t at) {
            return uint32_t(image->bytes[at]) << 24 | uint32_t(image->bytes[at + 1]) << 16 |
                   uint32_t(image->bytes[at + 2]) << 8 | image->bytes[at + 3];
        };
        EXPECT_EQ(word(16), sizes[n - 1][0]) << n;
        EXPECT_EQ(word(20), sizes[n - 1][1]) << n;
    }
    EXPECT_EQ(HudEmbeddedImageAt(0), nullptr);
    EXPECT_EQ(HudEmbeddedImageAt(16), nullptr);
}

TEST_F(ViewerHUDTest, LayoutAtTheShippedSizes)
{
    ViewerHUDImplSmooth& panel = Panel();
    ExpectPlaced(panel.ToolBar(), {0, 0, 474, 88}, "tool bar");
    ExpectPlaced(Button(0), {16, 13, 41, 40}, "button 0");
    ExpectPlaced(panel.Separator(0), {67, 5, 2, 56}, "separator 1");
    ExpectPlaced(panel.ButtonGroup(), {79, 8, 243, 50}, "group");
    ExpectPlaced(Button(2), {0, 9, 50, 32}, "button 2");
    ExpectPlaced(Button(1), {66, 0, 50, 50}, "button 1");
    ExpectPlaced(Button(3), {132, 1, 45, 47}, "button 3");
    ExpectPlaced(Button(4), {193, 4, 50, 41}, "button 4");
    ExpectPlaced(panel.Separator(1), {332, 5, 2, 56}, "separator 2");
    ExpectPlaced(Button(5), {344, 13, 50, 39}, "button 5");
    ExpectPlaced(Button(6), {410, 14, 44, 37}, "button 6");
    ExpectPlaced(panel.FilenameLabel(), {0, 68, 474, 20}, "file-name label");
    ExpectPlaced(panel.ProgressBar(), {200, 300, 150, 20}, "progress bar");
    ExpectPlaced(panel.MessageLabel(), {0, 400, 474, 40}, "message label");
    EXPECT_TRUE(Button(1)->IsChecked());
    EXPECT_FALSE(Button(2)->IsChecked());

    // Children order: hit-test and first drawing order.
    const auto& root = panel.RootWidget()->Children();
    ASSERT_EQ(root.size(), 3u);
    EXPECT_EQ(root[0], panel.ToolBar().get());
    EXPECT_EQ(root[1], panel.ProgressBar().get());
    EXPECT_EQ(root[2], panel.MessageLabel().get());
    const auto& bar = panel.ToolBar()->Children();
    ASSERT_EQ(bar.size(), 7u);
    EXPECT_EQ(bar[0], Button(0).get());
    EXPECT_EQ(bar[2], panel.ButtonGroup().get());
    EXPECT_EQ(bar[6], panel.FilenameLabel().get());

    // The covered share: the tool bar's top (6 + 88 panel units up) over the panel's height.
    struct Case {
        uint32_t w, h;
        uint32_t rootW, rootH;
        int32_t barX, progressX, messageY;
        float covered;
    };
    const Case cases[] = {
        {800, 600, 800, 600, 163, 325, 280, 94.0f / 600.0f},  // centred
        {474, 88, 474, 88, 0, 162, 24, 1.0f},                 // exactly the tool bar
        {400, 300, 476, 357, 1, 163, 158, 94.0f / 357.0f},    // smaller: a larger virtual panel
        {1000, 50, 476, 23, 1, 163, -8, 1.0f},                // too low
        {640, 0, 476, 0, 1, 163, -20, 0.0f},                  // no height at all
    };
    for (const Case& c : cases) {
        m_hud->Resize(c.w, c.h);
        EXPECT_EQ(panel.RootWidget()->Width(), c.rootW) << c.w << "x" << c.h;
        EXPECT_EQ(panel.RootWidget()->Height(), c.rootH) << c.w << "x" << c.h;
        EXPECT_EQ(panel.ToolBar()->X(), c.barX) << c.w << "x" << c.h;
        EXPECT_EQ(panel.ToolBar()->Y(), 6);
        EXPECT_EQ(panel.ProgressBar()->X(), c.progressX) << c.w << "x" << c.h;
        EXPECT_EQ(panel.ProgressBar()->Y(), 114);
        EXPECT_EQ(panel.MessageLabel()->Width(), c.rootW);
        EXPECT_EQ(panel.MessageLabel()->Y(), c.messageY) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(m_hud->CoveredShare(), c.covered) << c.w << "x" << c.h;
    }
    // A view without width changes nothing.
    m_hud->Resize(0, 0);
    EXPECT_EQ(panel.RootWidget()->Width(), 476u);
    // A hidden panel covers nothing.
    m_hud->Resize(800, 600);
    m_hud->SetShowHUD(false);
    EXPECT_EQ(m_hud->CoveredShare(), 0.0f);
    m_hud->SetShowHUD(true);
    EXPECT_FLOAT_EQ(m_hud->CoveredShare(), 94.0f / 600.0f);
}

TEST_F(ViewerHUDTest, BeforeTheFirstResizeNothingIsPlaced)
{
    m_hud->Update();
    EXPECT_TRUE(m_layer.list.empty());  // a panel of no area shows nothing (no NaN rectangles)
    float x = 0.7f, y = 0.2f;
    EXPECT_FALSE(m_hud->MouseDown(x, y, 1, 0));  // every position maps to panel pixel (0, 0)
    int32_t px = 5, py = 5;
    Panel().ToPanelPixel(x, y, px, py);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);

    m_hud->Resize(800, 600);
    m_hud->Update();
    for (const auto& overlay : m_layer.list) {
        const FakeOverlay& o = FakeOverlayLayer::Of(overlay);
        for (float v : {o.x, o.y, o.width, o.height})
            EXPECT_TRUE(v == v && v >= 0.0f && v <= 1.0f) << v;
    }
    // Tool bar, button 0, separator, the group's four buttons, separator, buttons 5 and 6; the
    // empty file-name label and the hidden bar and message show nothing.
    EXPECT_EQ(m_layer.list.size(), 10u);
    EXPECT_EQ(FakeOverlayLayer::Of(m_layer.list[0]).canvas->Width(), 474u);
    const FakeOverlay& bar = FakeOverlayLayer::Of(m_layer.list[0]);
    EXPECT_FLOAT_EQ(bar.x, 163.0f / 800.0f);
    EXPECT_FLOAT_EQ(bar.y, 6.0f / 600.0f);
    EXPECT_FLOAT_EQ(bar.width, 474.0f / 800.0f);

    // Nothing changed: an update makes no overlay.
    const int made = m_layer.made;
    m_hud->Update();
    EXPECT_EQ(m_layer.made, made);
}

TEST_F(ViewerHUDTest, ButtonsSignalAndShowTheirStates)
{
    m_hud->Resize(800, 600);
    m_hud->Update();

    // A navigation button: one toggle per press, and it stays checked.
    EXPECT_TRUE(Press(*Button(2)));
    EXPECT_TRUE(m_hud->MouseUp(1));
    EXPECT_TRUE(Press(*Button(2)));
    EXPECT_TRUE(m_hud->MouseUp(1));
    EXPECT_EQ(m_signals->signals, (std::vector<std::string>{"toggle 2 on", "toggle 2 on"}));
    EXPECT_TRUE(Button(2)->IsChecked());
    for (int id : {1, 3, 4}) {
        EXPECT_FALSE(Button(id)->IsChecked());
        EXPECT_EQ(Button(id)->State(), HudButton::STATE_NORMAL);
    }
    m_hud->Update();
    EXPECT_NE(m_layer.Showing(Button(2)->StateImage(1).Get()), nullptr);
    EXPECT_NE(m_layer.Showing(Button(1)->StateImage(0).Get()), nullptr);

    // The reset button: pressed look while held, one signal at the press, normal after.
    m_signals->signals.clear();
    EXPECT_TRUE(Press(*Button(0)));
    m_hud->Update();
    EXPECT_NE(m_layer.Showing(Button(0)->StateImage(1).Get()), nullptr);
    // No widget takes a drag, also when the press started on a button.
    float x = 0, y = 0;
    CentreOf(*Button(0), x, y);
    EXPECT_FALSE(m_hud->MouseMove(1, 0, x + 0.001f, y));
    EXPECT_TRUE(m_hud->MouseUp(1));
    m_hud->Update();
    EXPECT_EQ(Button(0)->State(), HudButton::STATE_HOVER);
    EXPECT_NE(m_layer.Showing(Button(0)->StateImage(0).Get()), nullptr);  // hover falls back to normal
    EXPECT_EQ(m_signals->signals, (std::vector<std::string>{"button 0"}));

    // Zoom buttons: one signal per press.
    m_signals->signals.clear();
    for (int id : {5, 6, 5}) {
        EXPECT_TRUE(Press(*Button(id)));
        m_hud->MouseUp(1);
    }
    EXPECT_EQ(m_signals->signals, (std::vector<std::string>{"button 5", "button 6", "button 5"}));

    // A press on the file-name label bubbles up to the root and is not taken; so is one
    // outside every widget.
    EXPECT_FALSE(Press(*Panel().FilenameLabel()));
    m_hud->MouseUp(1);
    HostPosition(5, 590, x, y);
    EXPECT_FALSE(m_hud->MouseDown(x, y, 1, 0));
    m_hud->MouseUp(1);
    // The hidden message label is still hit by a double click.
    CentreOf(*Panel().MessageLabel(), x, y);
    EXPECT_TRUE(m_hud->MouseDoubleClick(x, y));

    // A hidden panel's buttons ignore presses (the root is not enabled).
    m_signals->signals.clear();
    m_hud->SetShowHUD(false);
    EXPECT_FALSE(Press(*Button(5)));
    m_hud->MouseUp(1);
    EXPECT_TRUE(m_signals->signals.empty());
    m_hud->Update();
    EXPECT_TRUE(m_layer.list.empty());
}

TEST_F(ViewerHUDTest, EnterAndLeaveFollowThePointer)
{
    m_hud->Resize(800, 600);
    float x = 0, y = 0;
    CentreOf(*Button(1), x, y);
    EXPECT_FALSE(m_hud->MouseMove(0, 0, x, y));  // moving with no button held is never taken
    EXPECT_EQ(Panel().HoverWidget(), Button(1));
    CentreOf(*Button(3), x, y);
    m_hud->MouseMove(0, 0, x, y);
    EXPECT_EQ(Panel().HoverWidget(), Button(3));
    EXPECT_EQ(Button(3)->State(), HudButton::STATE_HOVER);
    EXPECT_TRUE(Button(1)->IsChecked());
    EXPECT_EQ(Button(1)->State(), HudButton::STATE_PRESSED);  // a checked button keeps its look
    // The gap between two group buttons: the group itself is under the pointer.
    const int32_t gapX = Panel().ToolBar()->X() + Panel().ButtonGroup()->X() + Button(3)->X() + 45 + 8;
    const int32_t gapY = Panel().ToolBar()->Y() + Panel().ButtonGroup()->Y() + 25;
    HostPosition(gapX, gapY, x, y);
    m_hud->MouseMove(0, 0, x, y);
    EXPECT_EQ(Panel().HoverWidget(), Panel().ButtonGroup());
    EXPECT_EQ(Button(3)->State(), HudButton::STATE_NORMAL);
    HostPosition(5, 590, x, y);
    m_hud->MouseMove(0, 0, x, y);
    EXPECT_EQ(Panel().HoverWidget(), nullptr);
}

TEST_F(ViewerHUDTest, ProgressMessageAndLabels)
{
    m_hud->Resize(800, 600);
    m_hud->Update();
    const auto bar = Panel().ProgressBar();
    for (float hidden : {0.0005f, 99.9995f, 0.0f, 100.0f}) {
        m_hud->SetProgress(hidden);
        EXPECT_FALSE(bar->IsVisible()) << hidden;
    }
    const size_t before = m_layer.list.size();
    m_hud->SetProgress(50.0f);
    EXPECT_TRUE(bar->IsVisible());
    m_hud->Update();
    ASSERT_EQ(m_layer.list.size(), before + 1);
    EXPECT_EQ(m_layer.list.back(), bar->Overlay().Current());  // first shown: on top
    const CCanvasU8& canvas = *bar->Canvas();
    ASSERT_EQ(canvas.Width(), 150u);
    ASSERT_EQ(canvas.Height(), 20u);
    auto red = [&](uint32_t x, uint32_t y) { return *canvas.PixelU8(x, y, 0); };
    EXPECT_EQ(red(0, 10), 51);    // frame
    EXPECT_EQ(red(1, 10), 204);   // fill
    EXPECT_EQ(red(75, 10), 204);  // 150 x 0.5 columns from column 1
    EXPECT_EQ(red(76, 10), 102);  // background
    EXPECT_EQ(red(149, 10), 51);

    // Near the end the fill stops inside the frame.
    m_hud->SetProgress(99.5f);
    m_hud->Update();
    EXPECT_EQ(red(148, 10), 204);
    EXPECT_EQ(red(149, 10), 51);
    EXPECT_EQ(HudProgressBar::FillColumns(150, 0.995f), 148u);
    EXPECT_EQ(HudProgressBar::FillColumns(150, 2.0f), 148u);
    EXPECT_EQ(HudProgressBar::FillColumns(150, -1.0f), 0u);
    EXPECT_EQ(HudProgressBar::FillColumns(2, 0.5f), 0u);
    // Small moves do not repaint.
    const int made = m_layer.made;
    m_hud->SetProgress(99.6f);
    m_hud->Update();
    EXPECT_EQ(m_layer.made, made);

    // Exclusive mode: the message label shows only with a message.
    m_hud->SetExclusive(true, nullptr);
    EXPECT_TRUE(m_hud->IsExclusive());
    EXPECT_FALSE(Panel().MessageLabel()->IsVisible());
    m_hud->SetExclusive(true, "Loading");
    EXPECT_TRUE(Panel().MessageLabel()->IsVisible());
    EXPECT_EQ(Panel().MessageLabel()->GetText(), "Loading");
    m_hud->SetExclusive(false, "ignored");
    EXPECT_FALSE(Panel().MessageLabel()->IsVisible());
    EXPECT_EQ(Panel().MessageLabel()->GetText(), "");

    // The file-name label: no overlay while empty, one at the next update after a text.
    const auto label = Panel().FilenameLabel();
    EXPECT_FALSE(label->Overlay().IsShown());
    m_hud->SetFilenameLabel("carton.zae");
    m_hud->Update();
    ASSERT_TRUE(label->Overlay().IsShown());
    const FakeOverlay& shown = FakeOverlayLayer::Of(label->Overlay().Current());
    EXPECT_EQ(shown.kind, FakeOverlay::IMAGE);
    EXPECT_FLOAT_EQ(shown.colour.Red(), 1.0f);
    ASSERT_EQ(shown.canvas->Channels(), 1u);
    uint32_t covered = 0;
    for (uint32_t y = 0; y < shown.canvas->Height(); ++y)
        for (uint32_t x = 0; x < shown.canvas->Width(); ++x)
            covered += *shown.canvas->PixelU8(x, y, 0) > 128 ? 1 : 0;
    EXPECT_GT(covered, 40u) << "the label's text is not drawn";
}

TEST(HudTextLabel, AlignmentTable)
{
    // Box (bx, by, bw, bh) = (1, -3, 40, 14) in a 100 x 20 label.
    struct Case {
        int32_t h, v, x, y;
    };
    const Case cases[] = {
        {0, 0, -1, 9}, {1, 1, 29, 6}, {2, 2, 59, 3}, {7, 7, 0, 0}, {1, 0, 29, 9}, {0, 2, -1, 3},
    };
    for (const Case& c : cases) {
        int32_t x = 99, y = 99;
        HudTextLabel::AlignedPen(c.h, c.v, 100, 20, 1, -3, 40, 14, x, y);
        EXPECT_EQ(x, c.x) << c.h << "," << c.v;
        EXPECT_EQ(y, c.y) << c.h << "," << c.v;
    }
    // A text wider than the label stays centred (integer halving of a negative span).
    int32_t x = 0, y = 0;
    HudTextLabel::AlignedPen(1, 1, 100, 20, 0, 0, 301, 10, x, y);
    EXPECT_EQ(x, -100);
    EXPECT_EQ(y, 5);
}
