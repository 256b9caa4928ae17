// Mouse routing between the control panel and the camera controllers, the navigation modes,
// the mirror floor's visibility and the backdrops. All run with the state lock held.

#include <cmath>

#include "imaging/canvas/CCanvas.h"
#include "render/frame/CRenderEngine.h"
#include "render/overlays/CAspectOverlaySizer.h"
#include "scene/camera/CAzimElevController.h"
#include "scene/camera/CRollingBallController.h"
#include "scene/graph/CMirrorNode.h"
#include "scene/graph/CToggleNode.h"
#include "viewer/engine/ViewEngineImpl.h"
#include "viewer/panel/ViewerHUD.h"

namespace OrvalisSDK {

namespace {

// The ids by which the panel's widgets reach the engine. OnHudButton acts on 0, 5 and 6,
// OnHudToggle on 1 to 4, and each ignores the rest, so the numbers must match those the panel
// sends.
enum EHudId {
    HUD_RESET_VIEW = 0,
    HUD_ROLLING_BALL = 1,
    HUD_AZIM_ELEV = 2,
    HUD_PAN = 3,
    HUD_SECOND_ROTATION = 4,
    HUD_ZOOM_IN = 5,
    HUD_ZOOM_OUT = 6,
};

// Passed to the same Zoom call as a wheel delta, so it is in the wheel's units; zooming out uses
// the negative.
constexpr float kHudZoomStep = 480.0F;
constexpr float kDegreesPerRadian = 57.29578F;

// Where a backdrop sits before its sizer places it: a little beyond every edge, so no seam
// of the scene's clear colour shows.
constexpr float kBackdropOrigin = -0.05F;
// From -0.05 an extent of 1.1 ends at 1.05, which is as far past the far edge as the origin is
// before the near one.
constexpr float kBackdropExtent = 1.1F;

}  // namespace

// In mode 3 every button becomes button 2, so the second rotation works with whichever button is
// held; a left press and its release are both turned into the same number.
int32_t ViewEngineImpl::NavigationButton(int32_t mode, int32_t button)
{
    return mode == 3 ? 2 : button;
}

// In mode 2 the modifiers are always 1, whatever keys are held, which turns a plain drag into a
// pan.
int32_t ViewEngineImpl::NavigationModifiers(int32_t mode, int32_t modifiers)
{
    return mode == 2 ? 1 : modifiers;
}

// The panel is asked first and the controller gets only the presses the panel declines; without a
// panel it gets them all. The other button and move handlers follow the same order.
void ViewEngineImpl::MouseButtonDown(float x, float y, int32_t button, int32_t modifiers)
{
    if (!m_controller)
        return;
    const int32_t b = NavigationButton(m_navigationMode, button);
    const int32_t m = NavigationModifiers(m_navigationMode, modifiers);
    if (!(m_hud && m_hud->MouseDown(x, y, b, m)))
        m_controller->MouseDown(x, y, b, m);
    UpdateMirrorVisibility();
}

void ViewEngineImpl::MouseButtonUp(int32_t button)
{
    if (!m_controller)
        return;
    const int32_t b = NavigationButton(m_navigationMode, button);
    if (!(m_hud && m_hud->MouseUp(b)))
        m_controller->MouseUp(b);
    UpdateMirrorVisibility();
}

// Button and modifiers reach the controller as they came, without the mapping by navigation mode
// used for presses.
void ViewEngineImpl::MouseDoubleClick(float x, float y, int32_t button, int32_t modifiers)
{
    if (!m_controller)
        return;
    if (!(m_hud && m_hud->MouseDoubleClick(x, y)))
        m_controller->DoubleClick(x, y, button, modifiers);
    UpdateMirrorVisibility();
}

void ViewEngineImpl::MouseDelta(float dx, float dy, float x, float y)
{
    if (!m_controller)
        return;
    if (!(m_hud && m_hud->MouseMove(dx, dy, x, y)))
        m_controller->Drag(dx, dy);
    UpdateMirrorVisibility();
}

// The wheel goes straight to the controller; the panel is not asked.
void ViewEngineImpl::MouseWheelDelta(float delta)
{
    if (!m_controller)
        return;
    m_controller->Zoom(delta);
    UpdateMirrorVisibility();
}

// Resets by sending the controller two double clicks, button 2 and then button 1. It does not test
// the controller, so the caller must have done so.
void ViewEngineImpl::ResetCurrentView()
{
    m_controller->DoubleClick(0.0F, 0.0F, 2, 0);
    m_controller->DoubleClick(0.0F, 0.0F, 1, 0);
}

void ViewEngineImpl::OnHudButton(int id, const std::shared_ptr<HudWidget>&)
{
    if (!m_controller)
        return;
    switch (id) {
    case HUD_RESET_VIEW: ResetCurrentView(); break;
    case HUD_ZOOM_IN: m_controller->Zoom(kHudZoomStep); break;
    case HUD_ZOOM_OUT: m_controller->Zoom(-kHudZoomStep); break;
    default: break;
    }
}

// The controller taking over keeps its own root and camera and takes only the viewport size from
// the old one. The current controller must not be null.
void ViewEngineImpl::MakeCurrent(const CPtr<CSceneController>& controller)
{
    if (controller.Get() == m_controller.Get())
        return;
    // A controller that was not current missed every resize meanwhile.
    const CViewDesc old = m_controller->CopyView();
    CViewDesc view = controller->CopyView();
    view.SetViewport(old.ViewportWidth(), old.ViewportHeight());
    controller->SetState(controller->Root(), view);
    m_controller = controller;
}

void ViewEngineImpl::OnHudToggle(int id, bool checked, const std::shared_ptr<HudWidget>&)
{
    // A toggle being switched off is ignored; the one being switched on does all the work.
    if (!checked || !m_controller)
        return;
    // Copied before any reset, so the rolling ball starts from the view the user had, not from the
    // reset one.
    const CViewDesc oldView = m_controller->CopyView();
    const CPtr<CSceneController> rollingBall(m_rollingBall);
    switch (id) {
    case HUD_ROLLING_BALL:
        ResetCurrentView();
        m_controller = rollingBall;
        m_controller->SetState(m_modelNode, oldView);
        m_navigationMode = 0;
        break;
    case HUD_AZIM_ELEV:
        ResetCurrentView();
        MakeCurrent(CPtr<CSceneController>(m_azimElev));
        m_navigationMode = 1;
        break;
    // Both modes drive the rolling ball and skip the reset. They differ only in the mode stored: 2
    // fixes the modifiers and 3 fixes the button for later presses.
    case HUD_PAN:
    case HUD_SECOND_ROTATION:
        m_controller = rollingBall;
        m_controller->SetState(m_modelNode, oldView);
        m_navigationMode = id == HUD_PAN ? 2 : 3;
        break;
    default: break;
    }
}

// Gives the angle in degrees between the floor's normal and the direction from the floor to the
// eye, or -1 when there is none. The normal is the root's up axis turned by the sign of the
// height. With an identity root and the eye at (0, 5, 0), height 2 gives 0 degrees, while height
// -2 flips the normal and gives 180.
float ViewEngineImpl::MirrorViewAngle(const CMatrix& rootTransform, float height, const CVector3& eye)
{
    const CVector3 up = CVector3(rootTransform[4], rootTransform[5], rootTransform[6]).Normalised();
    const CVector3 onFloor = up * height;
    const CVector3 normal = onFloor.Normalised();
    const CVector3 towardsEye = (eye - onFloor).Normalised();
    const float cosine = Dot(towardsEye, normal);
    // Has to come before the clamp: fmin and fmax pass over a NaN operand, so a NaN would turn
    // into 1 and come out as 0 degrees.
    if (!std::isfinite(cosine))
        return -1.0F;
    // Rounding can put the product of two unit vectors just outside acos's domain.
    return std::acos(std::fmax(-1.0F, std::fmin(1.0F, cosine))) * kDegreesPerRadian;
}

void ViewEngineImpl::UpdateMirrorVisibility()
{
    if (!m_controller || !m_mirror || !m_mirrorToggle)
        return;
    const CPtr<CSceneNode> root = m_controller->Root();
    const CViewDesc view = m_controller->CopyView();
    m_controller->SetState(root, view);
    const float height = m_mirror->Height();
    // At height 0 the floor point is the origin and yields no normal, so the toggle keeps its
    // state.
    if (height == 0.0F || !root)
        return;
    const float angle = MirrorViewAngle(root->Transform(), height, view.Eye());
    // Real angles run from 0 to 180, so a negative one can only be the "no angle" answer.
    if (angle < 0.0F)
        return;
    if (MirrorShownAt(angle)) {
        if (!m_mirrorToggle->IsOn())
            m_mirrorToggle->TurnOn();
    } else if (m_mirrorToggle->IsOn()) {
        m_mirrorToggle->TurnOff();
    }
}

// The old backdrop is removed first in either case, so at most one is in the render engine's list,
// and passing false just clears it.
void ViewEngineImpl::SetColouredBackdrop(bool on, const Colour& colour)
{
    if (!m_renderEngine)
        return;
    RemoveBackdrop();
    if (on)
        ShowBackdrop(CreateColourOverlay(colour, kBackdropOrigin, kBackdropOrigin, kBackdropExtent,
                                         kBackdropExtent, 1.0F),
                     CPtr<CRenderOverlaySizer>());
}

void ViewEngineImpl::SetImageBackdrop(bool on, const CPtr<CCanvas>& image)
{
    if (!m_renderEngine)
        return;
    RemoveBackdrop();
    // An image with a zero side is turned away here, before its height is used as a divisor below.
    if (!on || !image || image->Width() == 0 || image->Height() == 0)
        return;
    // The sides are cast before dividing so the ratio keeps its fraction: 1920 by 1080 gives about
    // 1.78, not 1.
    ShowBackdrop(
        CreateCanvasOverlay(image, kBackdropOrigin, kBackdropOrigin, kBackdropExtent, kBackdropExtent, 1.0F),
        CPtr<CRenderOverlaySizer>(new CAspectOverlaySizer(static_cast<float>(image->Width()) /
                                                          static_cast<float>(image->Height()))));
}

// m_backdropOn records whether the stored overlay is in the list, which makes a repeated call
// harmless. The render engine is used unchecked, so the callers test it first.
void ViewEngineImpl::RemoveBackdrop()
{
    if (m_backdropOn)
        m_renderEngine->BackgroundOverlays().Remove(m_backdropOverlay);
    m_backdropOn = false;
}

void ViewEngineImpl::ShowBackdrop(const CRenderOverlay& overlay, const CPtr<CRenderOverlaySizer>& sizer)
{
    m_backdropOverlay = overlay;
    // An empty overlay is not inserted, and the flag stays false as RemoveBackdrop left it.
    if (!m_backdropOverlay)
        return;
    m_backdropOverlay.SetPosition(0.0F, 0.0F);
    if (sizer)
        m_backdropOverlay.SetSizer(sizer);
    COverlayArrayProxy overlays = m_renderEngine->BackgroundOverlays();
    // Inserting at the current size appends. The position and sizer are set beforehand, and the
    // same stored overlay is what RemoveBackdrop later takes out.
    overlays.InsertAt(m_backdropOverlay, overlays.Size());
    m_backdropOn = true;
}

}  // namespace OrvalisSDK
