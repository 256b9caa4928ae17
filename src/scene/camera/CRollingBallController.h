#pragma once
// The trackball: a drag with the first button turns the model like a ball
// under the pointer, the second button orbits camera and model together
// around the model's centre; wheel and modifiers zoom, pan and change the
// field of view. The rotation goes straight into the root's transform.

#include "scene/camera/CSceneController.h"
#include "scene/maths/CVector.h"

namespace OrvalisSDK {

class CRollingBallController : public CSceneController {
public:
    CRollingBallController(float maxDistance, bool limitZoom, bool limitPan);
    ~CRollingBallController() override;

    void MultiplyModelTransform(const CMatrix& m) override;
    void SetModelTransform(const CMatrix& m) override;
    // Version 1: the view.
    void Save(CTgxArchive& archive) override;
    bool Load(CTgxArchive& archive) override;

    // Radians; azimuth 0 and elevation 0 look along -z.
    float Azimuth() const;
    float Elevation() const;

protected:
    void DoFitView() override;
    bool DoSetState(const CPtr<CSceneNode>& root, const CViewDesc& view) override;
    // Held buttons accumulate; the press starts a new ball rotation.
    void OnMouseDown(float x, float y, int buttons, int modifiers) override;
    // Button 1 recentres the view; button 2 aligns it to the front and
    // refits.
    void OnDoubleClick(float x, float y, int buttons, int modifiers) override;
    void OnDrag(float dx, float dy) override;
    void OnZoom(float amount, float extra) override;
    // Without modifiers: 3.6-degree turns of the model.
    void OnKey(int code, int modifiers) override;
    // Near and far around the stored distance.
    void UpdateNearFar() override;
    void PlaceEyeAfterPan() override;

private:
    // Moves the camera around the centre by angle steps and turns the model
    // with it, so the model keeps its place on the screen.
    void OrbitAngles(float da, float de);
    // The root's transform = base . R(axis, |(h, v)| * angleScale), the axis
    // being up * h + right * v at unit length: a movement to the right turns
    // the model about the up axis. Nothing for a zero movement.
    void TurnModel(const CMatrix& base, float h, float v, float angleScale);

    float m_azimuth = 0.0F;
    float m_elevation = 0.0F;
    CVector2 m_dragTotal;
    CMatrix m_startTransform;
};

}  // namespace OrvalisSDK
