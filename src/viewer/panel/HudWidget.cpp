/*
 * Keeps a tree of rectangles and repaints the parts that changed. A change sets a dirty flag and
 * marks the path up to the root, and UpdateTree follows those marks back down, calling Paint where
 * needed. A child holds its parent by shared pointer while the parent lists its children as plain
 * pointers, so the child keeps its parent alive and must take itself off the list when destroyed.
 * Positions are relative to the parent; normalized coordinates are fractions of the root's size.
 */
#include "viewer/panel/HudWidget.h"

#include <algorithm>

#include "core/reporting/CLogging.h"

namespace OrvalisSDK {

namespace {
const char kSource[] = "OrvalisSDK/Rendering/Private/Source/HudWidget";
}

HudWidget::HudWidget(HudOverlayLayer* engine) : m_engine(engine)
{
    if (engine == nullptr)
        AssertionFailed("engine != NULL", kSource, 28);
}

HudWidget::HudWidget(const std::shared_ptr<HudWidget>& parent) : m_parent(parent)
{
    if (parent == nullptr) {
        AssertionFailed("parent != NULL", kSource, 43);
        return;
    }
    m_engine = parent->Engine();
    parent->AddChild(this);
}

HudWidget::~HudWidget()
{
    if (m_parent) {
        std::vector<HudWidget*>& siblings = m_parent->Children();
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        m_parent.reset();
    }
}

void HudWidget::SetVisible(bool visible)
{
    m_visible = visible;
    InvalidateAll();
}

void HudWidget::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    InvalidateAll();
}

void HudWidget::SetOpacity(float opacity)
{
    m_opacity = opacity;
    SetDirty(true);
}

// Only the widget's own value and the root's count; levels between are skipped. Root 0.5, panel
// 0.2 and button 0.8 give the button 0.4.
float HudWidget::EffectiveOpacity() const
{
    return m_parent ? m_opacity * m_parent->RootOpacity() : m_opacity;
}

void HudWidget::Move(int32_t x, int32_t y)
{
    m_x = x;
    m_y = y;
    SetDirty(true);
}

void HudWidget::Resize(uint32_t width, uint32_t height)
{
    m_width = width;
    m_height = height;
    SetDirty(true);
}

void HudWidget::OnMouse(const std::shared_ptr<HudMouseEvent>& event)
{
    event->Ignore();
}

void HudWidget::OnEnter(const std::shared_ptr<HudEnterEvent>& event)
{
    event->Ignore();
}

void HudWidget::OnLeave(const std::shared_ptr<HudLeaveEvent>& event)
{
    event->Ignore();
}

std::shared_ptr<HudWidget> HudWidget::HitTest(int32_t x, int32_t y, bool includeSelf)
{
    if (x < 0 || y < 0 || int64_t(x) > int64_t(m_width) || int64_t(y) > int64_t(m_height))
        return nullptr;
    // A copy: a widget's reaction elsewhere must not shift the list under the walk.
    const std::vector<HudWidget*> children = m_children;
    for (HudWidget* child : children) {
        // The first hit in list order wins, and a child's own children are tried before the child
        // itself.
        std::shared_ptr<HudWidget> hit = child->HitTest(x - child->X(), y - child->Y(), true);
        if (hit)
            return hit;
    }
    return includeSelf ? shared_from_this() : nullptr;
}

void HudWidget::ToLocal(int32_t x, int32_t y, int32_t& localX, int32_t& localY) const
{
    // The parents' offsets come off first, reusing the by-value x and y: 50, with a root parent at
    // 20 and this widget at 10, becomes 30 and then 20.
    if (m_parent)
        m_parent->ToLocal(x, y, x, y);
    localX = x - m_x;
    localY = y - m_y;
}

void HudWidget::UpdateTree()
{
    // A parent paints before its children, so when both are first shown its overlay is listed
    // lower and the children draw over it.
    if (m_dirty) {
        Paint();
        m_dirty = false;
    }
    if (m_childDirty) {
        const std::vector<HudWidget*> children = m_children;
        for (HudWidget* child : children)
            child->UpdateTree();
        m_childDirty = false;
    }
}

// What the widgets below paint depends on flags higher up, as IsVisibleInTree shows, so a change
// to one must repaint the whole subtree.
void HudWidget::InvalidateAll()
{
    SetDirty(true);
    for (HudWidget* child : m_children)
        child->InvalidateAll();
}

void HudWidget::AddChild(const std::shared_ptr<HudWidget>& child)
{
    AddChild(child.get());
}

void HudWidget::AddChild(HudWidget* child)
{
    m_children.push_back(child);
    SetDirty(true);
    // A new child is dirty itself: without this mark an update would never reach it.
    if (child != nullptr && child->IsDirty())
        SetChildDirty(true);
}

void HudWidget::RemoveChild(const std::shared_ptr<HudWidget>& child)
{
    // The child keeps its parent link; its destructor searches the list again and then finds
    // nothing to erase.
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child.get()), m_children.end());
    SetDirty(true);
}

bool HudWidget::ToNormalized(int32_t x, int32_t y, float& nx, float& ny) const
{
    // With a parent, the point is taken in the parent's space, not the widget's own: x 10 in a
    // panel at 20, under a root at 0 that is 200 wide, becomes 30 and then 0.15.
    if (m_parent)
        return m_parent->ToNormalized(x + m_parent->X(), y + m_parent->Y(), nx, ny);
    if (m_width == 0 || m_height == 0) {
        nx = ny = 0.0f;
        return false;
    }
    nx = float(x) / float(m_width);
    ny = float(y) / float(m_height);
    return true;
}

const HudWidget* HudWidget::Root() const
{
    return m_parent ? m_parent->Root() : this;
}

HudWidget* HudWidget::Root()
{
    return m_parent ? m_parent->Root() : this;
}

void HudWidget::SetDirty(bool dirty)
{
    m_dirty = dirty;
    if (dirty && m_parent)
        m_parent->SetChildDirty(true);
}

void HudWidget::SetChildDirty(bool dirty)
{
    m_childDirty = dirty;
    // Only true is passed up: clearing a mark here says nothing about siblings that may still be
    // dirty.
    if (dirty && m_parent)
        m_parent->SetChildDirty(true);
}

float HudWidget::RootOpacity() const
{
    return m_parent ? m_parent->RootOpacity() : m_opacity;
}

bool HudWidget::IsVisibleInTree() const
{
    for (const HudWidget* widget = this; widget != nullptr; widget = widget->m_parent.get())
        if (!widget->m_visible)
            return false;
    return true;
}

bool HudWidget::IsRootEnabled() const
{
    // The root's two flags alone decide, so SetEnabled on a lower widget does not change the
    // result.
    const HudWidget* root = Root();
    return root->m_enabled && root->m_visible;
}

}  // namespace OrvalisSDK
