/*
 * Rotates the model like a ball by writing straight into the root's transform, with no separate
 * model transform as a copy. A press records the root's transform, and each first-button move
 * recomputes the root from that record and the summed movement. The second button instead steps
 * azimuth and elevation, rebuilds the view from them and turns the model by the same amount.
 * Azimuth and elevation are read again from the viewing direction whenever a state is set.
 */
#include "scene/camera/CRollingBallController.h"

#include "core/archive/CTgxArchive.h"
#include "scene/graph/CSceneNode.h"
#include "scene/maths/ControllerMath.h"

#include <algorithm>
#include <cmath>

namespace OrvalisSDK {

using namespace ControllerMath;

namespace {
constexpr float kKeyStep = 0.06283186F;  // 2 pi / 100: 3.6 degrees
}  // namespace

CRollingBallController::CRollingBallController(float maxDistance, bool limitZoom, bool limitPan)
    : CSceneController(maxDistance, limitZoom, limitPan)
{}

CRollingBallController::~CRollingBallController() = default;

void CRollingBallController::MultiplyModelTransform(const CMatrix& m)
{
    const StateLock lock = LockState();
    SetRootTransform(Then(RootTransform(), m));
}

void CRollingBallController::SetModelTransform(const CMatrix& m)
{
    const StateLock lock = LockState();
    SetRootTransform(m);
}

void CRollingBallController::Save(CTgxArchive& archive)
{
    const StateLock lock = LockState();
    archive.WriteUInt(1);
    m_view->Save(archive);
}

bool CRollingBallController::Load(CTgxArchive& archive)
{
    const StateLock lock = LockState();
    std::uint32_t version = 0;
    archive.ReadUInt(version);
    return version == 1 && m_view->Load(archive);
}

float CRollingBallController::Azimuth() const
{
    const StateLock lock = LockState();
    return m_azimuth;
}

float CRollingBallController::Elevation() const
{
    const StateLock lock = LockState();
    return m_elevation;
}

void CRollingBallController::DoFitView()
{
    // Zeroed to match FitFront, which places the camera at angles 0 and 0; OrbitAngles would
    // otherwise jump back to the old angles on its next step.
    m_azimuth = 0.0F;
    m_elevation = 0.0F;
    FitFront();
    m_view->RightUp(m_right, m_up);
}

bool CRollingBallController::DoSetState(const CPtr<CSceneNode>& root, const CViewDesc& view)
{
    const CVector3 d = view.Direction();
    m_elevation = -SafeAsin(d[1], d.Length());
    // The added quarter turn makes -z the zero direction: for (0, 0, -1) atan2 gives -pi/2 and the
    // azimuth is 0. The elevation has the opposite sign to the direction, so a camera looking down
    // has a positive one.
    m_azimuth = std::atan2(d[2], d[0]) + kHalfPi;
    AdoptState(root, view);
    UpdateNearFar();
    return true;
}

void CRollingBallController::OnMouseDown(float, float, int buttons, int modifiers)
{
    m_buttons |= buttons;
    m_modifiers = modifiers;
    m_dragTotal = CVector2(0.0F, 0.0F);
    // The base for the whole drag. Any other change to the root while the first button drags is
    // overwritten by the next move, which starts from this transform again.
    m_startTransform = RootTransform();
}

void CRollingBallController::OnDoubleClick(float, float, int buttons, int)
{
    if (buttons & 1) {
        RecentreView();
    } else if (buttons & 2) {
        AlignViewToFront();
        FitView();
    }
    m_modifiers = 0;
    m_buttons &= ~buttons;
}

void CRollingBallController::OnDrag(float dx, float dy)
{
    // The first button wins when both are held. Modifiers apply to that button alone; a
    // second-button drag orbits whatever they are.
    if (!(m_buttons & 1)) {
        if (m_buttons & 2)
            OrbitAngles(dx * kTwoPi, dy * -kTwoPi);
        return;
    }
    if (DragWithModifiers(dx, dy))
        return;
    // Measured from the press, so the model follows the pointer without
    // drift, and a drag back to the start restores the pressed orientation.
    m_dragTotal += CVector2(dx, dy);
    // A summed movement of 0.25 to the right turns the model by 0.25 * 2 pi, a quarter turn.
    TurnModel(m_startTransform, m_dragTotal[0], m_dragTotal[1], kTwoPi);
}

void CRollingBallController::OnZoom(float amount, float)
{
    Dolly(m_sphere.Radius() * amount);
}

void CRollingBallController::OnKey(int code, int modifiers)
{
    if (KeyWithModifiers(code, modifiers))
        return;
    const float vertical = code == 0 ? -kKeyStep : code == 1 ? kKeyStep : 0.0F;
    const float horizontal = code == 2 ? -kKeyStep : code == 3 ? kKeyStep : 0.0F;
    // Starts from the current transform, since key steps have no press to refer to. The scale is 1
    // because the steps are already in radians.
    TurnModel(RootTransform(), horizontal, vertical, 1.0F);
}

void CRollingBallController::UpdateNearFar()
{
    SetNearFarAround(m_distance);
}

void CRollingBallController::PlaceEyeAfterPan()
{
    m_view->SetEye(RigEye());
}

void CRollingBallController::OrbitAngles(float da, float de)
{
    m_azimuth -= da;
    const float old = m_elevation;
    m_elevation = std::max(-kMaxElevation, std::min(m_elevation + de, kMaxElevation));

    // The distance can reach zero or below when zooming is not limited, and a camera at the centre
    // would have no direction to look in.
    m_view->SetFromAngles(m_sphere.Centre(), std::max(m_distance, 0.0001F), m_azimuth * kRadToDeg,
                          m_elevation * kRadToDeg);
    m_view->RightUp(m_right, m_up);
    // SetFromAngles places the camera from the centre alone, so the pan is added again, along the
    // freshly read right and up axes.
    m_view->SetEye(m_view->Eye() + m_right * m_panX + m_up * m_panY);
    UpdateNearFar();

    // Built from the elevation change that was really made. At the limit old - m_elevation is 0,
    // so the model stops tilting together with the camera.
    const CMatrix turn =
        Then(CMatrix::RotationPitchYaw(0.0F, da),
             CMatrix::RotationAxisAngle(UnitOr(m_right, CVector3(1.0F, 0.0F, 0.0F)), old - m_elevation));
    SetRootTransform(Then(RootTransform(), turn));
}

void CRollingBallController::TurnModel(const CMatrix& base, float h, float v, float angleScale)
{
    const float length = std::sqrt(h * h + v * v);
    // Written as a negated comparison so that a NaN movement is refused as well as a zero one,
    // before the division below.
    if (!(length > 0.0F))
        return;
    // Horizontal movement goes to the up axis and vertical to the right axis. For h = 3 and v = 4
    // the length is 5, the axis is 0.6 up plus 0.8 right, and the angle is 5 * angleScale.
    const CVector3 axis = (m_up * h + m_right * v) / length;
    if (!(axis.Length() > 0.0F))
        return;
    SetRootTransform(Then(base, CMatrix::RotationAxisAngle(axis.Normalised(), length * angleScale)));
}

}  // namespace OrvalisSDK
