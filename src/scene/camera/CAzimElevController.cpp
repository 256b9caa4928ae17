/*
 * Turns a camera around a model by azimuth and elevation while the model keeps a transform of its
 * own. Input handlers change the orbit frame, the view and the model transform; UpdateAngles then
 * recomputes the eye from distance and pan, and UpdateNearFar fits the depth range to that eye, so
 * the two run in this order. MultiplyModelTransform and SetModelTransform merely record the new
 * transform, which reaches the root and the linked node through ApplyModelTransform. Public
 * methods take the state lock, also when called from one another.
 */
#include "scene/camera/CAzimElevController.h"

#include "core/archive/CTgxArchive.h"
#include "scene/graph/CSceneNode.h"
#include "scene/graph/SceneBounds.h"
#include "scene/maths/ControllerMath.h"

#include <algorithm>
#include <cmath>

namespace OrvalisSDK {

using namespace ControllerMath;

namespace {
constexpr float kKeyStep = 0.17453294F;  // 10 degrees
const CVector3 kWorldUp(0.0F, 1.0F, 0.0F);
}  // namespace

CAzimElevController::CAzimElevController(float maxDistance, bool limitZoom, bool limitPan)
    : CSceneController(maxDistance, limitZoom, limitPan)
{}

CAzimElevController::~CAzimElevController() = default;

void CAzimElevController::SetLinkedNode(const CPtr<CSceneNode>& node)
{
    const StateLock lock = LockState();
    m_linkedNode = node;
}

void CAzimElevController::SetOrbitMatrix(const CMatrix& m)
{
    const StateLock lock = LockState();
    m_orbitFrame = m;
    m_view->SetViewMatrix(m);
    UpdateAngles();
}

void CAzimElevController::MultiplyModelTransform(const CMatrix& m)
{
    const StateLock lock = LockState();
    m_modelTransform = Then(m_modelTransform, m);
    UpdateAngles();
}

void CAzimElevController::SetModelTransform(const CMatrix& m)
{
    const StateLock lock = LockState();
    m_modelTransform = m;
    UpdateAngles();
}

void CAzimElevController::Save(CTgxArchive& archive)
{
    const StateLock lock = LockState();
    archive.WriteUInt(1);
    m_view->Save(archive);
    archive.WriteFloat(m_distance);
    CMatrix orbit = m_orbitFrame;
    const CVector3 eye = m_view->Eye();
    // Elements 12 to 14 are the translation. The live orbit frame normally holds just a rotation,
    // so the eye is put into a copy and the controller's own frame is left alone.
    for (int k = 0; k < 3; ++k)
        orbit[12 + k] = eye[k];
    CViewDesc::WriteMatrixRecord(orbit.Data(), archive);
    CViewDesc::WriteMatrixRecord(m_modelTransform.Data(), archive);
}

bool CAzimElevController::Load(CTgxArchive& archive)
{
    const StateLock lock = LockState();
    std::uint32_t version = 0;
    archive.ReadUInt(version);
    if (version != 1)
        return false;
    // Everything is read before anything is kept, so a refused record leaves
    // the controller as it was.
    CViewDesc view(*m_view);
    if (!view.Load(archive))
        return false;
    float distance = 0.0F;
    archive.ReadFloat(distance);
    CMatrix orbit;
    CMatrix model;
    if (!CViewDesc::ReadMatrixRecord(orbit.Data(), archive) ||
        !CViewDesc::ReadMatrixRecord(model.Data(), archive))
        return false;
    if (!std::isfinite(distance))
        return false;
    *m_view = view;
    m_distance = distance;
    m_orbitFrame = orbit;
    m_modelTransform = model;
    return true;
}

void CAzimElevController::Orbit(float da, float de)
{
    const StateLock lock = LockState();
    const float old = m_orbitElevation;
    m_orbitElevation = std::max(-kMaxElevation, std::min(m_orbitElevation + de, kMaxElevation));
    // The step really taken after the limit, not the one asked for. From 1.5 rad a key step of
    // 0.1745 would reach 1.6745; the limit of about 1.5608 leaves e at 0.0608, so the view never
    // tilts further than the recorded elevation.
    const float e = m_orbitElevation - old;

    CVector3 right;
    CVector3 up;
    m_view->RightUp(right, up);
    const CMatrix root = RootTransform();
    // Elements 4 to 6 are the direction the root gives to the model's y axis. World up stands in
    // when they have no usable length.
    const CVector3 modelUp = UnitOr(CVector3(root[4], root[5], root[6]), kWorldUp);
    const CMatrix p = Then(CMatrix::RotationAxisAngle(UnitOr(right, CVector3(1.0F, 0.0F, 0.0F)), -e),
                           CMatrix::RotationAxisAngle(modelUp, -da));

    // The orbit frame keeps the rotation alone. The view's eye is turned about the origin here
    // too, and UpdateAngles afterwards puts it back at the right distance and pan from the model's
    // centre.
    m_orbitFrame = RotationPart(Then(m_orbitFrame, p));
    m_view->SetViewMatrix(Then(m_view->ViewMatrix(), p));
}

void CAzimElevController::RotateModel(float da, float de)
{
    const StateLock lock = LockState();
    CVector3 right;
    CVector3 up;
    m_view->RightUp(right, up);
    const CMatrix root = RootTransform();
    const CVector3 modelUp = UnitOr(CVector3(root[4], root[5], root[6]), kWorldUp);
    // The order is the reverse of Orbit's, up axis first. With the negated steps from OnDrag this
    // makes the inverse of the turn Orbit would make for the same drag, as long as Orbit's
    // elevation limit is not reached.
    const CMatrix p = Then(CMatrix::RotationAxisAngle(modelUp, -da),
                           CMatrix::RotationAxisAngle(UnitOr(right, CVector3(1.0F, 0.0F, 0.0F)), -de));

    m_view->SetViewMatrix(Then(m_view->ViewMatrix(), p));
    // Root and view receive the same rotation, which is what holds the model still on the screen;
    // changing one without the other would make it swing.
    SetRootTransform(Then(root, p));
    if (m_linkedNode)
        m_linkedNode->SetTransform(RootTransform());
    m_orbitFrame = RotationPart(Then(m_orbitFrame, p));
    // The recorded transform must follow the root, or the next ApplyModelTransform would put the
    // model back to where it was before the drag.
    m_modelTransform = Then(m_modelTransform, p);
}

void CAzimElevController::UpdateAngles()
{
    const StateLock lock = LockState();
    // Right and up are refreshed first because RigEye builds the pan offset from them.
    m_view->RightUp(m_right, m_up);
    m_view->SetEye(RigEye());
    // The camera's position is taken back into the model's own frame, and the elevation is the
    // angle of its offset from the centre. An offset of (0, 3, 4) has length 5 and gives
    // asin(0.6), about 0.64 rad. With no offset there is no angle to read, so the elevation
    // tracked by Orbit stays.
    const CMatrix camera = Then(m_orbitFrame, m_modelTransform.Inverse());
    const CVector3 t = CVector3(camera[12], camera[13], camera[14]) - m_sphere.Centre();
    const float length = t.Length();
    if (length > 0.0F)
        m_orbitElevation = SafeAsin(t[1], length);
}

void CAzimElevController::UpdateNearFar()
{
    const StateLock lock = LockState();
    // Uses the centre's depth along the viewing direction, not the straight distance, so a
    // sideways pan does not shift the planes.
    SetNearFarAround(Dot(m_sphere.Centre() - m_view->Eye(), m_view->Direction()));
}

CMatrix CAzimElevController::OrbitFrame() const
{
    const StateLock lock = LockState();
    return m_orbitFrame;
}

CMatrix CAzimElevController::ModelTransform() const
{
    const StateLock lock = LockState();
    return m_modelTransform;
}

float CAzimElevController::OrbitElevation() const
{
    const StateLock lock = LockState();
    return m_orbitElevation;
}

void CAzimElevController::DoFitView()
{
    FitFront();
}

bool CAzimElevController::DoSetState(const CPtr<CSceneNode>& root, const CViewDesc& view)
{
    // AdoptState comes first because it installs the root that ApplyModelTransform writes to. The
    // near and far planes come last because UpdateAngles may move the eye.
    AdoptState(root, view);
    ApplyModelTransform();
    m_orbitFrame = RotationPart(view.ViewMatrix());
    UpdateAngles();
    UpdateNearFar();
    return true;
}

void CAzimElevController::OnMouseDown(float, float, int buttons, int modifiers)
{
    m_buttons = buttons;
    m_modifiers = modifiers;
}

void CAzimElevController::OnDoubleClick(float, float, int buttons, int)
{
    if (buttons & 1) {
        m_modelTransform = m_orbitFrame;
        m_orbitElevation = 0.0F;
    } else if (buttons & 2) {
        m_view->SetViewMatrix(CMatrix::Identity());
        // Needs the old orbit frame, so it must run before that frame is reset to identity below.
        m_modelTransform = Then(RootTransform(), m_orbitFrame.Inverse());
        ApplyModelTransform();
        m_orbitFrame = CMatrix::Identity();
    }
    m_modifiers = 0;
    m_panX = 0.0F;
    m_panY = 0.0F;
    m_buttons &= ~buttons;
    UpdateAngles();
    // Passes the recorded model transform on to the root, which the first-button branch has not
    // done yet, and rebuilds the orbit frame from the view. The sphere below is measured after
    // this, on the model as it now stands.
    SetState(m_root, *m_view);
    const CSphere sphere = SceneBoundingSphere(m_root);
    m_view->FitSphere(sphere, true);
    FrameInFreeRows(sphere);
    // The fit moved the eye: the rig follows, or the next zoom or pan would
    // throw the camera back to where it stood before the fit.
    ReadRigFromView();
    UpdateNearFar();
}

void CAzimElevController::OnDrag(float dx, float dy)
{
    if (m_buttons & 1) {
        if (DragWithModifiers(dx, dy))
            return;
        Orbit(dx * kTwoPi, dy * kTwoPi);
    } else if (m_buttons & 2) {
        RotateModel(dx * -kTwoPi, dy * -kTwoPi);
    } else {
        return;
    }
    UpdateAngles();
    UpdateNearFar();
}

void CAzimElevController::OnZoom(float amount, float)
{
    Dolly(m_sphere.Radius() * amount);
}

void CAzimElevController::OnKey(int code, int modifiers)
{
    if (KeyWithModifiers(code, modifiers))
        return;
    switch (code) {
    case 0: Orbit(0.0F, kKeyStep); break;
    case 1: Orbit(0.0F, -kKeyStep); break;
    case 2: Orbit(-kKeyStep, 0.0F); break;
    // Any code other than 0, 1 and 2 lands here, not just 3.
    default: Orbit(kKeyStep, 0.0F); break;
    }
}

void CAzimElevController::PlaceEyeAfterPan()
{
    UpdateAngles();
}

void CAzimElevController::ApplyModelTransform()
{
    SetRootTransform(m_modelTransform);
    if (m_linkedNode)
        m_linkedNode->SetTransform(m_modelTransform);
}

}  // namespace OrvalisSDK
