#pragma once
// The orbit camera: the camera turns about the model's centre by azimuth and
// elevation (the elevation kept short of the poles), while the model keeps
// its own transform; a second button turns camera and model together. The
// accumulated camera rotation is the orbit frame.

#include "scene/camera/CSceneController.h"

namespace OrvalisSDK {

class CAzimElevController : public CSceneController {
public:
    CAzimElevController(float maxDistance, bool limitZoom, bool limitPan);
    ~CAzimElevController() override;

    // A second node that receives every model transform given to the root
    // (the mirror floor).
    void SetLinkedNode(const CPtr<CSceneNode>& node);
    // The orbit frame and the view's frame become the matrix.
    void SetOrbitMatrix(const CMatrix& m);

    // Change the model transform the root receives at the next SetState or
    // double click; neither touches the root itself.
    void MultiplyModelTransform(const CMatrix& m) override;
    void SetModelTransform(const CMatrix& m) override;
    // Version 1: the view, the distance, the orbit frame with the eye as its
    // translation, the model transform.
    void Save(CTgxArchive& archive) override;
    // Nothing is recomputed: callers SetState afterwards.
    bool Load(CTgxArchive& archive) override;

    // Turns the camera about the origin: da about the model's up axis, de
    // about the view's right axis, the elevation limited to +-(pi/2 - 0.01).
    void Orbit(float da, float de);
    // Turns camera and model together, so the model keeps its place on the
    // screen while the surroundings turn.
    void RotateModel(float da, float de);
    using CSceneController::ChangeFov;
    using CSceneController::Dolly;
    using CSceneController::Pan;
    // Refreshes right and up, places the eye, and re-reads the elevation
    // from an orbit frame that carries a camera position.
    void UpdateAngles();
    // Near and far around the centre's depth along the viewing direction.
    void UpdateNearFar() override;

    CMatrix OrbitFrame() const;
    CMatrix ModelTransform() const;
    float OrbitElevation() const;

protected:
    void DoFitView() override;
    bool DoSetState(const CPtr<CSceneNode>& root, const CViewDesc& view) override;
    // Replaces the held buttons.
    void OnMouseDown(float x, float y, int buttons, int modifiers) override;
    // Button 2 moves the camera's rotation into the model and looks along
    // -z; button 1 takes the orbit frame as the model transform; either way
    // the view is then refitted.
    void OnDoubleClick(float x, float y, int buttons, int modifiers) override;
    void OnDrag(float dx, float dy) override;
    void OnZoom(float amount, float extra) override;
    // Without modifiers: 10-degree orbit steps.
    void OnKey(int code, int modifiers) override;
    void PlaceEyeAfterPan() override;

private:
    // The model transform onto the root and the linked node.
    void ApplyModelTransform();

    CPtr<CSceneNode> m_linkedNode;
    CMatrix m_orbitFrame;
    CMatrix m_modelTransform;
    float m_orbitElevation = 0.0F;
};

}  // namespace OrvalisSDK
