#pragma once
// Base of every control-panel widget: its place in the widget tree and in its parent's
// pixels, its flags, the hit test and the repaint bookkeeping. Widgets never draw with GL:
// painting widgets render a picture and show it as a foreground overlay of the render
// engine (HudOverlayLayer).
//
// Ownership: widgets live in shared pointers. A child keeps its parent alive; a parent
// lists its children by raw pointer (it does not own them), and a dying child removes
// itself from that list. Panel coordinates grow right and up from the view's lower-left
// corner.

#include <cstdint>
#include <memory>
#include <vector>

#include "viewer/panel/HudEnterEvent.h"
#include "viewer/panel/HudLeaveEvent.h"
#include "viewer/panel/HudMouseEvent.h"

namespace OrvalisSDK {

class HudOverlayLayer;

class HudWidget : public std::enable_shared_from_this<HudWidget> {
public:
    // The root form: the layer whose overlays the tree uses (not owned).
    explicit HudWidget(HudOverlayLayer* engine);
    // The child form: the widget joins the parent's children and takes its layer.
    explicit HudWidget(const std::shared_ptr<HudWidget>& parent);
    virtual ~HudWidget();
    HudWidget(const HudWidget&) = delete;
    HudWidget& operator=(const HudWidget&) = delete;

    virtual std::shared_ptr<HudWidget> Parent() const { return m_parent; }
    virtual void SetVisible(bool visible);
    virtual void SetEnabled(bool enabled);
    virtual void SetOpacity(float opacity);
    // Own opacity times the root's.
    virtual float EffectiveOpacity() const;
    virtual void Move(int32_t x, int32_t y);
    virtual void Resize(uint32_t width, uint32_t height);
    virtual int32_t X() const { return m_x; }
    virtual int32_t Y() const { return m_y; }
    virtual uint32_t Width() const { return m_width; }
    virtual uint32_t Height() const { return m_height; }

    // Defaults ignore the event, so it travels on to the parent.
    virtual void OnMouse(const std::shared_ptr<HudMouseEvent>& event);
    virtual void OnEnter(const std::shared_ptr<HudEnterEvent>& event);
    virtual void OnLeave(const std::shared_ptr<HudLeaveEvent>& event);

    // The deepest widget at (x, y) of this widget's frame (both far edges inside); among
    // overlapping siblings the earliest added. This widget itself only when includeSelf.
    // Visibility plays no part.
    virtual std::shared_ptr<HudWidget> HitTest(int32_t x, int32_t y, bool includeSelf);
    // A panel pixel in this widget's own frame.
    virtual void ToLocal(int32_t x, int32_t y, int32_t& localX, int32_t& localY) const;

    virtual const std::vector<HudWidget*>& Children() const { return m_children; }
    virtual std::vector<HudWidget*>& Children() { return m_children; }

    // Paints this widget when dirty, then, when a child is dirty, each child in order.
    virtual void UpdateTree();
    virtual bool IsDirty() const { return m_dirty; }
    virtual bool IsChildDirty() const { return m_childDirty; }
    // Marks this widget and its whole subtree dirty.
    virtual void InvalidateAll();
    virtual void AddChild(const std::shared_ptr<HudWidget>& child);
    virtual void AddChild(HudWidget* child);
    virtual void RemoveChild(const std::shared_ptr<HudWidget>& child);

    // A point of this widget's parent frame (the widget's own origin and far corner are
    // such points) in units of the panel, origin at its lower-left corner. False, with
    // (0, 0), while the panel has no area (before the first resize): there is nothing to
    // place anything in yet.
    virtual bool ToNormalized(int32_t x, int32_t y, float& nx, float& ny) const;

    virtual const HudWidget* Root() const;
    virtual HudWidget* Root();

    virtual void Paint() {}
    virtual void SetDirty(bool dirty);
    virtual void SetChildDirty(bool dirty);
    virtual float RootOpacity() const;
    virtual HudOverlayLayer* Engine() const { return m_engine; }

    bool IsVisible() const { return m_visible; }
    bool IsEnabled() const { return m_enabled; }
    float Opacity() const { return m_opacity; }
    // The widget and every ancestor are visible.
    bool IsVisibleInTree() const;
    // The root of the tree is enabled and visible.
    bool IsRootEnabled() const;

private:
    HudOverlayLayer* m_engine = nullptr;
    std::shared_ptr<HudWidget> m_parent;
    int32_t m_x = 0;
    int32_t m_y = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    float m_opacity = 1.0f;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_dirty = true;
    bool m_childDirty = false;
    std::vector<HudWidget*> m_children;
};

}  // namespace OrvalisSDK
