#pragma once
// The camera: a rigid frame (rows right, up, back axis, eye), near and far
// clipping distances, the vertical field of view in degrees and the viewport
// size. A plain value, copied into render commands; it carries no lock.

#include "scene/maths/CMatrix.h"
#include "scene/maths/CVector.h"

#include <cstdint>
#include <vector>

namespace OrvalisSDK {

class CPlane;
class CSphere;
class CTgxArchive;

class CViewDesc {
public:
    // Identity frame (eye at the origin looking along -z), near 1, far 200,
    // field of view 45 degrees, viewport 1 x 1.
    CViewDesc();

    float Near() const { return m_near; }
    float Far() const { return m_far; }
    // Near is kept at least 0.0001 and at least far / 100, so the depth
    // buffer keeps its precision.
    void SetNearFar(float nearDistance, float farDistance);
    // The same with the lowest near distance given: a model a ten-thousandth of a unit across
    // needs its near plane closer than the ordinary floor.
    void SetNearFar(float nearDistance, float farDistance, float lowestNear);

    float Fov() const { return m_fov; }
    void SetFov(float degrees) { m_fov = degrees; }

    void SetViewport(std::int32_t width, std::int32_t height);
    std::int32_t ViewportWidth() const { return m_width; }
    std::int32_t ViewportHeight() const { return m_height; }
    float Aspect() const;

    CMatrix ViewMatrix() const { return m_frame; }
    // Takes the frame as it is; eye and direction follow rows 3 and 2.
    void SetViewMatrix(const CMatrix& frame);

    CVector3 Eye() const;
    void SetEye(const CVector3& eye);

    CVector3 Direction() const;
    // Rebuilds right and up from the world up (0, 1, 0) and keeps the eye.
    // A vector whose every component is 0.0001 or less is refused (false)
    // and the frame is kept.
    bool SetDirection(const CVector3& direction);

    // Rows 0 and 1 of the frame at unit length.
    void RightUp(CVector3& right, CVector3& up) const;

    // Looks at the centre from the distance; azimuth 0 and elevation 0 look
    // along -z, a positive azimuth turns towards +x, a positive elevation
    // looks down.
    void SetFromAngles(const CVector3& centre, float distance, float azimuthDegrees, float elevationDegrees);
    // Moves the eye back along the viewing direction until the sphere just
    // fills the vertical field of view; optionally brackets it with near and
    // far (near never below 0.0001).
    void FitSphere(const CSphere& sphere, bool setNearFar);
    void FitSphereAtAngles(const CSphere& sphere, float azimuthDegrees, float elevationDegrees,
                           bool setNearFar);

    // Near, far, left, right, top and bottom planes in world space with
    // outward unit normals: a point outside the frustum lies on the positive
    // side of at least one of them.
    void FrustumPlanes(std::vector<CPlane>& planes) const;

    // Writes the version 2 record.
    void Save(CTgxArchive& archive) const;
    // Reads a version 1, 2 or later record. A record with version 0, a
    // mismatched header or a value that is not finite is refused (false)
    // and the view is left as it was; the archive's read errors propagate
    // and leave it unchanged too.
    bool Load(CTgxArchive& archive);

    // The record helpers, shared with the camera controllers. The readers
    // check the header, then refuse values that are not finite; the output
    // is written only when the whole record was accepted.
    static void WriteMatrixRecord(const float matrix[16], CTgxArchive& archive);
    static bool ReadMatrixRecord(float matrix[16], CTgxArchive& archive);
    static bool ReadVectorRecord(float vector[3], CTgxArchive& archive);

private:
    // Rows 0 to 2 of the frame from a unit viewing direction and a right
    // axis at right angles to it.
    void SetAxes(const CVector3& direction, const CVector3& right);
    // Near and far around a sphere fitted at the distance.
    void SetFitNearFar(float distance, float radius);

    CMatrix m_frame;
    CVector3 m_eye;
    CVector3 m_direction;
    float m_near;
    float m_far;
    float m_fov;
    std::int32_t m_width;
    std::int32_t m_height;
};

}  // namespace OrvalisSDK
