/*
 * Holds what the camera controllers share: the scene root, the view, and a rig of distance and pan
 * measured from the model's bounding sphere. Public entry points lock, scale the input and pass it
 * to virtual handlers, which change the rig through Dolly, Pan and ChangeFov. RigEye turns the rig
 * into an eye position and ReadRigFromView does the reverse. Code that moves the eye directly must
 * therefore read the rig back, or the next zoom or pan returns the camera to its old place.
 * Lengths such as margins and limits follow the sphere's radius.
 */
#include "scene/camera/CSceneController.h"

#include "core/reporting/CLogging.h"
#include "scene/graph/CSceneNode.h"
#include "scene/graph/SceneBounds.h"
#include "scene/maths/CPlane.h"
#include "scene/maths/ControllerMath.h"

#include <algorithm>
#include <cmath>

namespace OrvalisSDK {

namespace {
constexpr float kDegToRad = 0.017453292F;
// The view's own floor for the near distance; a model that small is given a lower one.
constexpr float kLowestNear = 0.0001F;
constexpr float kMinFov = 20.0F;
constexpr float kMaxFov = 90.0F;
}  // namespace

// The field-of-view source keeps a plain pointer to the view object. Later code must assign into
// *m_view and never replace the object, and m_view has to be declared before m_fovCallback so that
// it exists when the pointer is taken.
CSceneController::CSceneController(float maxDistance, bool limitZoom, bool limitPan)
    : m_maxDistance(maxDistance),
      m_root(new CSceneNode),
      m_view(new CViewDesc),
      m_right(1.0F, 0.0F, 0.0F),
      m_up(0.0F, 1.0F, 0.0F),
      m_limitZoom(limitZoom),
      m_limitPan(limitPan),
      m_fovCallback(new CDefaultFovCallback::CCaller<CDefaultFovCallback::CGetExistingFov>(
          CDefaultFovCallback::CGetExistingFov{m_view.Get()}))
{}

CSceneController::~CSceneController() = default;

CSceneController::StateLock CSceneController::LockState() const
{
    // Locked methods call other locked ones, such as Dolly from ChangeFov, so the mutex has to be
    // one that the same thread can take again.
    return StateLock(m_mutex);
}

void CSceneController::SetDragSensitivity(float x, float y)
{
    const StateLock lock = LockState();
    m_dragX = x;
    m_dragY = y;
}

void CSceneController::SetZoomSensitivity(float z)
{
    const StateLock lock = LockState();
    m_zoom = z;
}

bool CSceneController::SetState(const CPtr<CSceneNode>& root, const CViewDesc& view)
{
    const StateLock lock = LockState();
    // A null root is refused before anything changes, so the previous state stays in force.
    if (!QUEN_ASSERT(root))
        return false;
    // Callers pass the controller's own view back in; a copy keeps the
    // given view steady while the controller's one changes.
    const CPtr<CSceneNode> keptRoot(root);
    const CViewDesc given(view);
    return DoSetState(keptRoot, given);
}

void CSceneController::MouseDown(float x, float y, int buttons, int modifiers)
{
    const StateLock lock = LockState();
    OnMouseDown(x, y, buttons, modifiers);
}

void CSceneController::MouseUp(int buttons)
{
    const StateLock lock = LockState();
    OnMouseUp(buttons);
}

void CSceneController::MouseMove(float x, float y)
{
    const StateLock lock = LockState();
    OnMouseMove(x, y);
}

void CSceneController::DoubleClick(float x, float y, int buttons, int modifiers)
{
    const StateLock lock = LockState();
    OnDoubleClick(x, y, buttons, modifiers);
}

void CSceneController::Drag(float dx, float dy)
{
    const StateLock lock = LockState();
    // Handlers receive movement already multiplied by the sensitivities; PanWithPointer divides
    // them out again.
    OnDrag(dx * m_dragX, dy * m_dragY);
}

void CSceneController::Zoom(float delta, float extra)
{
    const StateLock lock = LockState();
    // With a sensitivity of 1 a delta of 120 becomes 0.12, which the orbit and ball controllers
    // multiply by the radius, moving the camera by 0.12 radii.
    OnZoom(delta * m_zoom / 1000.0F, extra);
}

void CSceneController::Key(int code, int modifiers)
{
    const StateLock lock = LockState();
    OnKey(code, modifiers);
}

bool CSceneController::IsButtonDown(int buttons)
{
    const StateLock lock = LockState();
    return OnIsButtonDown(buttons);
}

void CSceneController::ResetTransform()
{
    const StateLock lock = LockState();
    if (m_root)
        DoResetTransform();
}

void CSceneController::FitView()
{
    const StateLock lock = LockState();
    if (m_root)
        DoFitView();
}

CPtr<CSceneNode> CSceneController::Root()
{
    const StateLock lock = LockState();
    SyncRoot();
    return m_root;
}

CPtr<CSceneNode>& CSceneController::RootRef()
{
    const StateLock lock = LockState();
    return m_root;
}

CViewDesc* CSceneController::View()
{
    const StateLock lock = LockState();
    SyncView();
    // Points at the live view, and the lock ends on return. CopyView gives a snapshot taken under
    // the lock instead.
    return m_view.Get();
}

CViewDesc* CSceneController::ViewDesc()
{
    return m_view.Get();
}

CViewDesc CSceneController::CopyView()
{
    const StateLock lock = LockState();
    SyncView();
    return *m_view;
}

float CSceneController::Distance() const
{
    const StateLock lock = LockState();
    return m_distance;
}

float CSceneController::PanX() const
{
    const StateLock lock = LockState();
    return m_panX;
}

float CSceneController::PanY() const
{
    const StateLock lock = LockState();
    return m_panY;
}

CSphere CSceneController::Sphere() const
{
    const StateLock lock = LockState();
    return m_sphere;
}

void CSceneController::RecentreView()
{
    using namespace ControllerMath;
    const StateLock lock = LockState();
    if (!m_root)
        return;
    SyncView();
    const CVector3 d = m_view->Direction();
    const float e = SafeAsin(d[1], d.Length());
    const float a = std::atan2(d[2], d[0]) + kHalfPi;
    // Replaces the root's transform outright, so earlier turns of the model are dropped. The
    // camera is then fitted at the same pair of angles: for a view along (1, 0, 0), e is 0 and a
    // is pi/2, giving 90 degrees.
    SetRootTransform(CMatrix::RotationYawPitch(-a, -e));
    const CSphere sphere = OriginBoundingSphere(m_root);
    m_view->FitSphereAtAngles(sphere, a * kRadToDeg, -e * kRadToDeg, true);
    FrameInFreeRows(sphere);
    // Both arguments are copies because DoSetState writes to m_root and *m_view while it still
    // reads from its parameters.
    DoSetState(CPtr<CSceneNode>(m_root), CViewDesc(*m_view));
}

void CSceneController::AlignViewToFront()
{
    using namespace ControllerMath;
    const StateLock lock = LockState();
    if (!m_root)
        return;
    SyncView();
    const CVector3 d = m_view->Direction();
    const float e = SafeAsin(d[1], d.Length());
    const float a = std::atan2(d[2], d[0]);
    const CSphere sphere = OriginBoundingSphere(m_root);
    const CVector3& c = sphere.Centre();
    // The straight distance from eye to centre, pan included, and not the depth along the view.
    // The camera is placed in front at this same range.
    const float f = (m_view->Eye() - c).Length();
    const CMatrix p = CMatrix::RotationPitchYaw(e, a + kHalfPi);

    m_view->SetFromAngles(c, f, 0.0F, 0.0F);
    const CVector3 eye = m_view->Eye();
    const CPlane plane(eye, d, false);
    const CVector3 w = eye - plane.Project(c);
    CVector3 right;
    CVector3 up;
    m_view->RightUp(right, up);
    m_view->SetEye(eye + right * Dot(w, right) + up * Dot(w, up));

    // Added to the root's present transform, where RecentreView replaces it, so earlier turns of
    // the model are kept.
    SetRootTransform(Then(RootTransform(), p));
    DoSetState(CPtr<CSceneNode>(m_root), CViewDesc(*m_view));
}

void CSceneController::DoResetTransform()
{
    SetRootTransform(CMatrix::Identity());
}

bool CSceneController::DoSetState(const CPtr<CSceneNode>& root, const CViewDesc& view)
{
    // Copies the transform into the controller's own node and does not take over the given one.
    // Controllers that need the node itself use AdoptState.
    if (m_root && root)
        m_root->SetTransform(root->Transform());
    *m_view = view;
    return true;
}

void CSceneController::OnMouseUp(int buttons)
{
    // Releasing any button ends the modifiers, even while another is held. With buttons 3 held,
    // releasing 1 leaves 2.
    m_modifiers = 0;
    m_buttons &= ~buttons;
}

void CSceneController::OnMouseMove(float, float) {}

bool CSceneController::OnIsButtonDown(int buttons)
{
    return (m_buttons & buttons) != 0;
}

// The two Sync hooks let a derived class bring root or view up to date before they are handed out;
// here there is nothing to do.
void CSceneController::SyncRoot() {}

void CSceneController::SyncView() {}

float CSceneController::Margin() const
{
    // A share of the radius, never a fixed length: a unit is most of a small model and nothing
    // beside a large one, so a fixed room would stop the zoom at a different size at each scale.
    constexpr float kMarginShare = 0.01F;
    const float r = m_sphere.Radius();
    // A radius of 50 gives 0.5. An empty model with radius 0 gets 1, so the distance limits built
    // on the margin stay above zero.
    return r > 0.0F ? r * kMarginShare : 1.0F;
}

float CSceneController::ClampDistance(float distance) const
{
    const float margin = Margin();
    const float lowest = m_sphere.Radius() + margin;
    // The maximum distance is counted in margins, so it scales with the model as the rest does.
    const float highest = std::min(8.0F * lowest, m_maxDistance * margin);
    // Minimum first: a maximum below the lower bound leaves the lower bound.
    return std::max(std::min(distance, highest), lowest);
}

void CSceneController::Dolly(float x)
{
    const StateLock lock = LockState();
    // Positive x moves the camera closer.
    m_distance -= x;
    if (m_limitZoom) {
        const float r = m_sphere.Radius();
        const float margin = Margin();
        m_distance = ClampDistance(m_distance);
        // The first term is a hundredth of the far distance that SetNearFarAround would set, which
        // keeps the near plane from becoming tiny beside the far one. For radius 100, margin 1 and
        // distance 101 the floor is 2.02 + 100 + 1.5 = 103.52, giving a near distance of 3.02. It
        // is applied after the clamp, so it wins over the maximum.
        const float closest = (r + margin + m_distance) / 100.0F + r + 1.5F * margin;
        if (m_distance < closest)
            m_distance = closest;
    }
    // The eye has to move first, because a controller may measure its near and far planes from it.
    m_view->SetEye(RigEye());
    UpdateNearFar();
}

void CSceneController::Pan(float dx, float dy)
{
    const StateLock lock = LockState();
    m_panX += dx;
    m_panY += dy;
    if (m_limitPan) {
        // A radius of 10 allows a pan of 15 to either side, so the model's centre can move out of
        // the middle but not arbitrarily far.
        const float limit = 1.5F * m_sphere.Radius();
        m_panX = std::max(std::min(m_panX, limit), -limit);
        m_panY = std::max(std::min(m_panY, limit), -limit);
    }
    PlaceEyeAfterPan();
}

void CSceneController::PanWithPointer(float dx, float dy)
{
    // The pointer's share of the view, without the sensitivities, which scale turning only.
    const float fx = m_dragX != 0.0F ? dx / m_dragX : 0.0F;
    const float fy = m_dragY != 0.0F ? dy / m_dragY : 0.0F;
    // The view's height and width at the centre's depth, where the pointer is to stay.
    const float height = 2.0F * std::fabs(m_distance) * std::tan(m_view->Fov() / 2.0F * kDegToRad);
    const float aspect = m_view->ViewportHeight() > 0 ? m_view->Aspect() : 1.0F;
    // With a 90 degree field of view and distance 10 the view is 20 high; a quarter of a square
    // view to the right moves the eye 5 to the left, and the model follows the pointer. The
    // vertical sign differs because pointer y counts downwards.
    const float shiftX = -fx * height * aspect;
    const float shiftY = fy * height;
    // An extreme field of view or distance can make the shift infinite or NaN, and adding that to
    // the pan would spoil it for good.
    if (std::isfinite(shiftX) && std::isfinite(shiftY))
        Pan(shiftX, shiftY);
}

void CSceneController::ChangeFov(float x)
{
    const StateLock lock = LockState();
    // Zero is turned away because x is a divisor below.
    if (x == 0.0F)
        return;
    const float f0 = m_view->Fov();
    const float f1 = f0 + x;
    const float d0 = m_distance;
    // Keeps distance times the tangent of half the angle constant, so the model keeps its size on
    // the screen while the perspective changes. Going from 60 to 90 degrees at distance 10 gives
    // about 5.77.
    const float d1 = d0 * std::tan(f0 / 2.0F * kDegToRad) / std::tan(f1 / 2.0F * kDegToRad);

    // The share of the change that stays within 20 to 90 degrees. From 80 with x = 20 the target
    // 100 overshoots by 10, so k1 is 0.5 and the angle stops at 90.
    const float k1 = 1.0F - std::fabs((f1 - std::max(kMinFov, std::min(f1, kMaxFov))) / x);
    float k2;
    if (!std::isfinite(d1))
        k2 = 0.0F;  // an unbounded distance change: no part of it fits the range
    else if (d1 == d0)
        k2 = 1.0F;  // no distance change (a camera at the centre): nothing to limit
    else
        k2 = 1.0F - std::fabs((d1 - ClampDistance(d1)) / (d1 - d0));
    // Angle and distance advance by the same, smaller share, so whichever reaches its bound first
    // stops both. The distance range counts here even when zooming is not limited.
    const float k = std::min(k1, k2);
    if (!std::isfinite(k))
        return;

    m_view->SetFov(f0 + k * x);
    // Negated because Dolly subtracts its argument from the distance.
    Dolly(-(k * (d1 - d0)));
}

bool CSceneController::DragWithModifiers(float dx, float dy)
{
    const float r = m_sphere.Radius();
    // The two low bits choose the action, and both together mean field of view. True tells the
    // caller that the drag is used up and must not turn anything; other bits alone leave the drag
    // as a normal turn.
    switch (m_modifiers & 3) {
    case 3: ChangeFov(dy * -50.0F); return true;
    case 2: Dolly(r * dy * 10.0F); return true;
    case 1: PanWithPointer(dx, dy); return true;
    default: return false;
    }
}

bool CSceneController::KeyWithModifiers(int code, int modifiers)
{
    if (modifiers == 0)
        return false;
    const float vertical = code == 0 ? 1.0F : code == 1 ? -1.0F : 0.0F;
    const float horizontal = code == 2 ? -1.0F : code == 3 ? 1.0F : 0.0F;
    const float r = m_sphere.Radius();
    switch (modifiers & 3) {
    case 3: ChangeFov(vertical * -0.5F); break;
    case 1: Pan(r * horizontal / -100.0F, r * vertical / -100.0F); break;
    case 2: Dolly(r * vertical / 100.0F); break;
    default: break;  // other modifier bits only: ignored
    }
    // True even when no action matched, so a key with any modifier never falls through to the
    // controller's own turning step. With radius 50, code 3 and modifier 1 pan by -0.5.
    return true;
}

void CSceneController::AdoptState(const CPtr<CSceneNode>& root, const CViewDesc& view)
{
    // The root is installed before the sphere is measured, because the sphere is taken from
    // m_root.
    m_root = root;
    *m_view = view;
    m_sphere = OriginBoundingSphere(m_root);
    const CVector3& c = m_sphere.Centre();
    const float r = m_sphere.Radius();

    const CVector3 d = view.Direction().Normalised();
    const float t = Dot(c - view.Eye(), d);
    const float reach = r + Margin();
    // Moves a camera that stands inside the model, or past it, straight back along its direction
    // until the centre is one radius plus margin ahead. With radius 10 the reach is 10.1; a centre
    // 4 ahead moves the eye back by 6.1.
    if (t < reach)
        m_view->SetEye(view.Eye() - d * (reach - t));

    ReadRigFromView();
}

void CSceneController::ReadRigFromView()
{
    const CVector3& c = m_sphere.Centre();
    const CVector3 eye = m_view->Eye();
    // Splits the eye's position relative to the centre into depth and sideways offset, using the
    // plane through the eye across the viewing direction. An eye at (2, 0, 10) looking along -z at
    // a centre in the origin gives distance 10, pan 2 to the right and 0 up, from which RigEye
    // rebuilds the same point.
    const CPlane plane(eye, m_view->Direction().Normalised(), false);
    m_distance = plane.Distance(c);
    const CVector3 w = eye - plane.Project(c);
    m_view->RightUp(m_right, m_up);
    m_panX = Dot(w, m_right);
    m_panY = Dot(w, m_up);
}

void CSceneController::FitFront()
{
    // Set before fitting, since the distance needed to show the sphere depends on the angle. The
    // sphere is the one measured by the last AdoptState and is not measured again here.
    m_view->SetFov(m_fovCallback->GetFov());
    m_view->FitSphereAtAngles(m_sphere, 0.0F, 0.0F, true);
    FrameInFreeRows(m_sphere);
    ReadRigFromView();
    UpdateNearFar();
}

void CSceneController::FrameInFreeRows(const CSphere& sphere)
{
    // Without a covered share the fit already made stays as it is; the negated test also catches
    // NaN.
    if (!(m_coveredShare > 0.0F))
        return;
    // The free rows as angles from the axis: the fitted sphere touches their top and bottom
    // edges, its centre on the ray halfway between them.
    const float t = std::tan(m_view->Fov() / 2.0F * kDegToRad);
    const float top = std::atan(t);
    // The covered share is counted from the bottom of the view: 0 gives the full lower edge, 0.5
    // gives the axis itself.
    const float bottom = std::atan(t * (2.0F * m_coveredShare - 1.0F));
    const float half = (top - bottom) / 2.0F;
    const float centre = (top + bottom) / 2.0F;
    // With a 90 degree field of view and half the view covered, the free rows span 45 degrees, so
    // half and centre are 22.5. The reach is about 2.61 radii, putting the eye about 2.41 radii
    // back and 1 radius below the centre, which shows the model in the upper half.
    const float reach = sphere.Radius() / std::sin(half);
    CVector3 right;
    CVector3 up;
    m_view->RightUp(right, up);
    const CVector3 eye = sphere.Centre() - m_view->Direction().Normalised() * (reach * std::cos(centre)) -
                         up * (reach * std::sin(centre));
    if (std::isfinite(eye[0]) && std::isfinite(eye[1]) && std::isfinite(eye[2]))
        m_view->SetEye(eye);
}

void CSceneController::SetCoveredShare(float share)
{
    // Most of the view covered still leaves a tenth to frame the model in.
    constexpr float kLargestShare = 0.9F;
    const StateLock lock = LockState();
    // A share that is not finite counts as nothing covered.
    m_coveredShare = std::isfinite(share) ? std::max(0.0F, std::min(share, kLargestShare)) : 0.0F;
}

CVector3 CSceneController::RigEye() const
{
    return m_sphere.Centre() - m_view->Direction() * m_distance + m_up * m_panY + m_right * m_panX;
}

void CSceneController::SetNearFarAround(float distance)
{
    const float r = m_sphere.Radius();
    const float margin = Margin();
    // A fixed floor would cut into the front of a model smaller than it when it is zoomed close.
    const float lowest = std::min(kLowestNear, 0.01F * margin);
    // For radius 100 and distance 250 the planes land at 149.5 and 351, enclosing the sphere with
    // a little room. At distance 50 the eye is inside the sphere, the near value would be
    // negative, and the floor of 0.0001 takes its place.
    const float a = std::max(distance, lowest);
    m_view->SetNearFar(std::max(a - r - 0.5F * margin, lowest), a + r + margin, lowest);
}

CMatrix CSceneController::RootTransform() const
{
    // A missing root reads as identity, and writes to it below are ignored, so callers need no
    // check of their own.
    return m_root ? m_root->Transform() : CMatrix::Identity();
}

void CSceneController::SetRootTransform(const CMatrix& m)
{
    if (m_root)
        m_root->SetTransform(m);
}

}  // namespace OrvalisSDK
