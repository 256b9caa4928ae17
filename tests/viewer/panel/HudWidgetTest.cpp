/*
 * Exercises the widget tree without a real renderer: coordinates and hit testing, repaint
 * propagation, error reporting, and the overlays that image widgets put into a fake layer. Widgets
 * are built from a layer (the root) or from a parent, and changes reach the log or the layer's
 * list only when UpdateTree runs on the root. Destroying a widget is the exception, since it takes
 * effect at once. Each layer or log is declared before the widgets that refer to it, so it
 * outlives them.
 */
#include "viewer/panel/HudWidget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeOverlayLayer.h"
#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvasU8.h"
#include "viewer/panel/HudImage.h"

using namespace OrvalisSDK;
using OrvalisSDK::TestSupport::FakeOverlayLayer;

namespace {

// Records the order in which widgets paint.
class PaintRecorder : public HudWidget {
public:
    // Keeps a reference to the caller's log, so several recorders can share one sequence and the
    // log must outlive them all.
    PaintRecorder(const std::shared_ptr<HudWidget>& parent, std::string name, std::vector<std::string>& log)
        : HudWidget(parent), m_name(std::move(name)), m_log(log)
    {}
    void Paint() override { m_log.push_back(m_name); }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class AssertionRecorder : public CLogListener {
public:
    // Joins the parts as condition@source:line so that a test can compare a whole report as one
    // string.
    void OnAssertion(const std::string& condition, const std::string& source, int line) override
    {
        reports.push_back(condition + "@" + source + ":" + std::to_string(line));
    }
    void OnMessage(const std::string&) override {}
    void OnTrace(const std::string&) override {}
    std::vector<std::string> reports;
};

// Returns the widget so that creation and placement fit in one expression. The position is
// relative to the parent, not to the root.
std::shared_ptr<HudWidget> Place(const std::shared_ptr<HudWidget>& widget, int32_t x, int32_t y, uint32_t w,
                                 uint32_t h)
{
    widget->Move(x, y);
    widget->Resize(w, h);
    return widget;
}

}  // namespace

TEST(HudWidget, CoordinatesHitTestAndNormalizing)
{
    FakeOverlayLayer layer;
    auto root = Place(std::make_shared<HudWidget>(&layer), 0, 0, 200, 100);
    auto bar = Place(std::make_shared<HudWidget>(root), 10, 5, 100, 50);
    auto a = Place(std::make_shared<HudWidget>(bar), 20, 10, 30, 20);
    auto overlapping = Place(std::make_shared<HudWidget>(bar), 40, 10, 30, 20);

    int32_t lx = 0, ly = 0;
    // The input is in root coordinates. The origin of a lies at (10 + 20, 5 + 10) = (30, 15), so
    // (35, 20) becomes (5, 5).
    a->ToLocal(35, 20, lx, ly);
    EXPECT_EQ(lx, 5);
    EXPECT_EQ(ly, 5);

    // Both far edges count as inside; the earliest sibling wins where they overlap.
    EXPECT_EQ(root->HitTest(30, 15, false), a);
    EXPECT_EQ(root->HitTest(60, 35, false), a);
    // In root coordinates a spans x 30 to 60 and its sibling 50 to 80, so 61 is the first column
    // that only the sibling covers.
    EXPECT_EQ(root->HitTest(61, 35, false), overlapping);
    EXPECT_EQ(root->HitTest(15, 15, false), bar);
    // The last argument decides whether the root itself may be returned when no descendant is hit.
    EXPECT_EQ(root->HitTest(150, 80, false), nullptr);  // the bare root area
    EXPECT_EQ(root->HitTest(150, 80, true), root);
    EXPECT_EQ(root->HitTest(-1, 0, true), nullptr);
    EXPECT_EQ(root->HitTest(201, 0, true), nullptr);
    a->SetVisible(false);
    EXPECT_EQ(root->HitTest(30, 15, false), a);  // hidden widgets are still hit

    float fx = 0, fy = 0;
    // The position is given in the parent's frame: (20, 10) plus the bar's offset (10, 5) is (30,
    // 15), which is then divided by the root's size.
    ASSERT_TRUE(a->ToNormalized(a->X(), a->Y(), fx, fy));
    EXPECT_FLOAT_EQ(fx, 30.0f / 200.0f);
    EXPECT_FLOAT_EQ(fy, 15.0f / 100.0f);

    // A panel without area yet places nothing (rather than dividing by zero).
    root->Resize(0, 0);
    // The outputs still hold 0.15 from the call above, so these checks show that a failed call
    // resets them to zero.
    EXPECT_FALSE(a->ToNormalized(a->X(), a->Y(), fx, fy));
    EXPECT_EQ(fx, 0.0f);
    EXPECT_EQ(fy, 0.0f);
    // One zero dimension is enough to make the conversion fail.
    root->Resize(200, 0);
    EXPECT_FALSE(a->ToNormalized(a->X(), a->Y(), fx, fy));
}

TEST(HudWidget, RepaintOrderAndDirtyPropagation)
{
    FakeOverlayLayer layer;
    std::vector<std::string> log;
    auto root = std::make_shared<HudWidget>(&layer);
    auto p = std::make_shared<PaintRecorder>(root, "p", log);
    auto c1 = std::make_shared<PaintRecorder>(p, "c1", log);
    auto c2 = std::make_shared<PaintRecorder>(p, "c2", log);
    // New widgets start out dirty, so the first update paints them without any explicit change.
    // The root is a plain HudWidget and leaves no log entry.
    root->UpdateTree();
    EXPECT_EQ(log, (std::vector<std::string>{"p", "c1", "c2"}));  // parent first, siblings in order
    EXPECT_FALSE(root->IsChildDirty());

    log.clear();
    root->UpdateTree();
    EXPECT_TRUE(log.empty());

    // Only the moved widget becomes dirty. Its ancestors are merely flagged as having a dirty
    // child, which leads the update down to c2 without repainting p.
    c2->Move(1, 1);
    EXPECT_TRUE(c2->IsDirty());
    EXPECT_TRUE(p->IsChildDirty());
    EXPECT_TRUE(root->IsChildDirty());
    EXPECT_FALSE(p->IsDirty());
    root->UpdateTree();
    EXPECT_EQ(log, (std::vector<std::string>{"c2"}));

    log.clear();
    p->SetVisible(false);  // invalidates the whole subtree
    root->UpdateTree();
    // Paint is called on hidden widgets too, which gives them the chance to withdraw what they had
    // shown.
    EXPECT_EQ(log, (std::vector<std::string>{"p", "c1", "c2"}));
    EXPECT_FALSE(c1->IsVisibleInTree());
    EXPECT_TRUE(root->IsVisibleInTree());

    // Opacity multiplies with the root's; the root's enabled and visible flags rule.
    root->SetOpacity(0.5f);
    c1->SetOpacity(0.5f);
    EXPECT_FLOAT_EQ(c1->EffectiveOpacity(), 0.25f);
    EXPECT_TRUE(c1->IsRootEnabled());
    root->SetEnabled(false);
    EXPECT_FALSE(c1->IsRootEnabled());

    // A dying child leaves its parent's list.
    ASSERT_EQ(p->Children().size(), 2u);
    // This drops the last owner. The parent's list does not keep children alive, so whoever
    // creates a widget must hold on to it.
    c1.reset();
    ASSERT_EQ(p->Children().size(), 1u);
    EXPECT_EQ(p->Children()[0], c2.get());
    p->RemoveChild(c2);
    EXPECT_TRUE(p->Children().empty());
}

TEST(HudWidget, NullEngineOrParentIsReported)
{
    AssertionRecorder recorder;
    CLogging::Instance()->AddListener(&recorder);
    // The typed null selects the constructor taking a layer; the empty shared_ptr below selects
    // the one taking a parent.
    auto root = std::make_shared<HudWidget>(static_cast<HudOverlayLayer*>(nullptr));
    auto orphan = std::make_shared<HudWidget>(std::shared_ptr<HudWidget>());
    // The listener is registered by raw pointer to a local object, so it has to be removed before
    // the test returns.
    CLogging::Instance()->RemoveListener(&recorder);
    // The match is exact, covering order, source text and line numbers, so a change to either
    // reported location must be repeated here.
    EXPECT_EQ(recorder.reports,
              (std::vector<std::string>{"engine != NULL@OrvalisSDK/Rendering/Private/Source/HudWidget:28",
                                        "parent != NULL@OrvalisSDK/Rendering/Private/Source/HudWidget:43"}));
    EXPECT_EQ(orphan->Engine(), nullptr);
    // A painting widget without a layer paints nothing and does not break.
    auto image = std::make_shared<HudImage>(root);
    // Without a picture the image would have nothing to show, and the missing overlay would prove
    // nothing about the layer.
    image->SetImage(CPtr<CCanvasU8>(new CCanvasU8(2, 2, 3, 0)));
    root->UpdateTree();
    EXPECT_FALSE(image->Overlay().IsShown());
}

TEST(HudWidget, OverlayReplacementKeepsDrawingOrder)
{
    FakeOverlayLayer layer;
    auto root = Place(std::make_shared<HudWidget>(&layer), 0, 0, 100, 100);
    CPtr<CCanvasU8> picture(new CCanvasU8(4, 4, 4, 0));
    auto first = std::make_shared<HudImage>(root);
    auto second = std::make_shared<HudImage>(root);
    first->SetImage(picture);
    second->SetImage(picture);
    Place(first, 10, 20, 30, 40);
    Place(second, 0, 0, 10, 10);
    // Hidden before the first update, so second never enters the list and first stands there
    // alone.
    second->SetVisible(false);
    root->UpdateTree();
    ASSERT_EQ(layer.list.size(), 1u);
    const auto& shown = FakeOverlayLayer::Of(layer.list[0]);
    EXPECT_FLOAT_EQ(shown.x, 0.1f);
    EXPECT_FLOAT_EQ(shown.y, 0.2f);
    EXPECT_FLOAT_EQ(shown.width, 0.3f);
    EXPECT_FLOAT_EQ(shown.height, 0.4f);

    // Shown later: drawn on top. Repainted: keeps its place.
    second->SetVisible(true);
    root->UpdateTree();
    ASSERT_EQ(layer.list.size(), 2u);
    EXPECT_EQ(layer.list[1], second->Overlay().Current());
    first->SetOpacity(0.5f);
    root->UpdateTree();
    ASSERT_EQ(layer.list.size(), 2u);
    // Compared with the current overlay because a repaint may swap the object. A replacement
    // appended at the end would land at index 1 and cover second.
    EXPECT_EQ(layer.list[0], first->Overlay().Current());
    EXPECT_FLOAT_EQ(FakeOverlayLayer::Of(layer.list[0]).opacity, 0.5f);

    // Hidden: out of the list; destroyed: out of the list.
    first->SetVisible(false);
    root->UpdateTree();
    EXPECT_EQ(layer.list.size(), 1u);
    // No update follows: the destructor itself takes the overlay out, whereas hiding first needed
    // UpdateTree.
    second.reset();
    EXPECT_TRUE(layer.list.empty());
}
