#pragma once
// Base of the camera controllers: turns pointer, wheel and key input into
// changes of a view description and of the transform of a root node.
//
// Threads: input arrives on the host's thread while the engine thread copies
// the view for each paint and clones the scene below the root. Every public
// operation takes the controller's own (recursive) state lock, so the
// controller is safe on its own; the engine thread reads through CopyView, or
// holds LockState while it reads through View, RootRef or the root node.
// Lock order: the engine's state mutex, then this lock, then any scene or
// model lock (fitting walks the scene under this lock); see docs/locks.md.
//
// Input conventions: buttons and modifiers are bit sets (button bits 1 and 2,
// modifier bits 1 and 2); key codes 0 up, 1 down, 2 left, 3 right. Pointer
// positions are accepted but not used.

#include "core/memory/CNonCopyable.h"
#include "core/memory/CPtr.h"
#include "scene/camera/CDefaultFovCallback.h"
#include "scene/camera/CViewDesc.h"
#include "scene/maths/CMatrix.h"
#include "scene/maths/CSphere.h"
#include "scene/maths/CVector.h"

#include <mutex>

namespace OrvalisSDK {

class CSceneNode;
class CTgxArchive;

class CSceneController : private CNonCopyable {
public:
    using StateLock = std::unique_lock<std::recursive_mutex>;

    // A new empty root node and a default view; sensitivities 1.
    explicit CSceneController(float maxDistance, bool limitZoom = false, bool limitPan = false);
    virtual ~CSceneController();

    virtual void MultiplyModelTransform(const CMatrix& m) = 0;
    virtual void SetModelTransform(const CMatrix& m) = 0;
    virtual void Save(CTgxArchive& archive) = 0;
    // False on a wrong version or a refused record; the controller then
    // keeps its state.
    virtual bool Load(CTgxArchive& archive) = 0;

    void SetDragSensitivity(float x, float y);
    void SetZoomSensitivity(float z);

    // The node becomes the root, the view is copied and the camera rig is
    // re-derived from it. A null root is refused (false, nothing changes).
    bool SetState(const CPtr<CSceneNode>& root, const CViewDesc& view);

    void MouseDown(float x, float y, int buttons, int modifiers);
    void MouseUp(int buttons);
    void MouseMove(float x, float y);
    void DoubleClick(float x, float y, int buttons, int modifiers);
    // Scaled by the drag sensitivities.
    void Drag(float dx, float dy);
    // Scaled by the zoom sensitivity / 1000.
    void Zoom(float delta, float extra = 0.0F);
    void Key(int code, int modifiers);
    bool IsButtonDown(int buttons);

    // The share of the view's height, from its foot, that a panel covers (0 for none): fitting
    // and resetting frame the model in the rows above it.
    void SetCoveredShare(float share);

    // Each only when there is a root.
    void ResetTransform();
    void FitView();

    CPtr<CSceneNode> Root();
    CPtr<CSceneNode>& RootRef();
    // The controller's own view; reading through the pointer from another
    // thread needs LockState held.
    CViewDesc* View();
    CViewDesc* ViewDesc();
    // A consistent copy of the view, for a thread that paints.
    CViewDesc CopyView();
    StateLock LockState() const;

    // The trackball's double-click actions: face the model towards the
    // current viewing direction and refit, or move the camera's direction
    // into the model and look along -z.
    void RecentreView();
    void AlignViewToFront();

    // The camera rig: eye = centre - direction * distance + right * pan x
    // + up * pan y, around the sphere of the root moved to the origin.
    float Distance() const;
    float PanX() const;
    float PanY() const;
    CSphere Sphere() const;

protected:
    virtual void DoResetTransform();
    virtual void DoFitView() = 0;
    // Takes over the root's transform into the controller's own root and
    // copies the view.
    virtual bool DoSetState(const CPtr<CSceneNode>& root, const CViewDesc& view);
    virtual void OnMouseDown(float x, float y, int buttons, int modifiers) = 0;
    // Clears the modifiers and the released buttons.
    virtual void OnMouseUp(int buttons);
    virtual void OnMouseMove(float x, float y);
    virtual void OnDoubleClick(float x, float y, int buttons, int modifiers) = 0;
    virtual void OnDrag(float dx, float dy) = 0;
    virtual void OnZoom(float amount, float extra) = 0;
    virtual void OnKey(int code, int modifiers) = 0;
    virtual bool OnIsButtonDown(int buttons);
    virtual void SyncRoot();
    virtual void SyncView();

    // Near and far around the camera's distance from the centre.
    virtual void UpdateNearFar() = 0;
    // Puts the eye where the pan offsets now say.
    virtual void PlaceEyeAfterPan() = 0;

    // Moves the camera towards the centre by x, within the zoom limits when
    // they are on.
    void Dolly(float x);
    // Shifts the pan offsets, within 1.5 radii when the pan limit is on.
    void Pan(float dx, float dy);
    // Pans by a pointer movement given as shares of the viewport's width and height (times the
    // drag sensitivities), so the point under the pointer at the centre's depth stays under it.
    void PanWithPointer(float dx, float dy);
    // Changes the field of view by x degrees and the distance with it, so
    // the model keeps its apparent size, as far as the limits of 20 to 90
    // degrees and of the distance range allow.
    void ChangeFov(float x);

    // The input both controllers share: with button 1 held, modifier bits 1
    // and 2 change the field of view, bit 2 dollies, bit 1 pans; true when
    // one of them ran.
    bool DragWithModifiers(float dx, float dy);
    // Keys with modifiers likewise; true when the modifiers decided (an
    // action ran or the key was ignored), false when there is no modifier.
    bool KeyWithModifiers(int code, int modifiers);

    // Common part of DoSetState: root and view taken over, sphere measured,
    // eye moved back out of the sphere, distance and pan read off the view.
    void AdoptState(const CPtr<CSceneNode>& root, const CViewDesc& view);
    // Distance, pan, right and up read off the view's eye and direction.
    void ReadRigFromView();
    // The fov reset, the view fitted around the sphere from the front (above the covered rows,
    // the pan moving the model up into them), the rig and the clipping planes read off it.
    void FitFront();
    // Moves the eye of a view just fitted around the sphere so the sphere fills the rows the
    // panel leaves free instead of the whole height; nothing when no rows are covered.
    void FrameInFreeRows(const CSphere& sphere);
    CVector3 RigEye() const;
    void SetNearFarAround(float distance);
    // The distance range [r + m, min(8 (r + m), maximum distance * m)], m the margin.
    float ClampDistance(float distance) const;
    // The room the camera keeps around the sphere: a hundredth of its radius (one unit without a
    // radius), so the zoom, dolly and clipping limits keep their proportions at any scale.
    float Margin() const;

    // The root's transform, identity without a root; setting it does
    // nothing without a root.
    CMatrix RootTransform() const;
    void SetRootTransform(const CMatrix& m);

    float m_maxDistance;
    float m_dragX = 1.0F;
    float m_dragY = 1.0F;
    float m_zoom = 1.0F;
    CPtr<CSceneNode> m_root;
    CPtr<CViewDesc> m_view;

    int m_buttons = 0;
    int m_modifiers = 0;
    CSphere m_sphere;
    CVector3 m_right;
    CVector3 m_up;
    float m_panX = 0.0F;
    float m_panY = 0.0F;
    float m_distance = 0.0F;
    bool m_limitZoom;
    bool m_limitPan;
    float m_coveredShare = 0.0F;
    CPtr<CDefaultFovCallback::CCallerBase> m_fovCallback;

private:
    mutable std::recursive_mutex m_mutex;
};

}  // namespace OrvalisSDK
