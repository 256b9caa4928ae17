/*
 * Keeps a camera as a 4 x 4 frame, aims it, fits it to a sphere, derives its frustum planes and
 * stores it in an archive. The frame holds right, up, back and eye as rows 0 to 3, and the getters
 * and the frustum read that frame, with m_eye and m_direction written alongside it. Aiming goes
 * through SetDirection, which rebuilds the three axes, and positioning through SetEye, so each
 * leaves the other's rows alone. Fitting uses the current field of view, and FitSphere the current
 * direction too, so both must be set beforehand.
 */
#include "scene/camera/CViewDesc.h"

#include "core/archive/CTgxArchive.h"
#include "core/reporting/CLogging.h"
#include "scene/maths/CPlane.h"
#include "scene/maths/CSphere.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace OrvalisSDK {

namespace {

constexpr float kDegToRad = 0.017453292F;
constexpr float kMinNear = 0.0001F;
constexpr float kMaxDepthRatio = 100.0F;
// A direction this close to the world up has no usable right axis of its own.
constexpr float kDegenerateRight = 1e-6F;

// Version 2 stores the whole frame as a matrix; version 1 stored an eye and a direction vector
// instead. Save writes only version 2.
constexpr std::uint32_t kRecordVersion = 2;
constexpr std::uint32_t kValueRecordVersion = 1;

CVector3 Row(const CMatrix& m, int row)
{
    return CVector3(m[4 * row], m[4 * row + 1], m[4 * row + 2]);
}

// The fourth element of the row is left alone, so the identity's last column survives every change
// of axis or eye.
void SetRow(CMatrix& m, int row, const CVector3& v)
{
    m[4 * row] = v[0];
    m[4 * row + 1] = v[1];
    m[4 * row + 2] = v[2];
}

bool AllFinite(const float* values, int count)
{
    for (int k = 0; k < count; ++k)
        if (!std::isfinite(values[k]))
            return false;
    return true;
}

// Reads a UInt and tells whether it has the expected value.
bool ExpectUInt(CTgxArchive& archive, std::uint32_t expected)
{
    std::uint32_t value = 0;
    archive.ReadUInt(value);
    return value == expected;
}

}  // namespace

CViewDesc::CViewDesc()
    : m_frame(CMatrix::Identity()),
      m_eye(0.0F, 0.0F, 0.0F),
      m_direction(0.0F, 0.0F, -1.0F),
      m_near(1.0F),
      m_far(200.0F),
      m_fov(45.0F),
      m_width(1),
      m_height(1)
{}

void CViewDesc::SetNearFar(float nearDistance, float farDistance)
{
    SetNearFar(nearDistance, farDistance, kMinNear);
}

void CViewDesc::SetNearFar(float nearDistance, float farDistance, float lowestNear)
{
    // The floor comes first so that a zero or negative near never reaches the division. Near 0.5
    // with far 200 gives a ratio of 400, so near is raised to 200 / 100 = 2; far is never altered.
    const float n = std::max(nearDistance, lowestNear);
    m_far = farDistance;
    if (farDistance / n > kMaxDepthRatio)
        m_near = std::max(farDistance / kMaxDepthRatio, lowestNear);
    else
        m_near = n;
}

void CViewDesc::SetViewport(std::int32_t width, std::int32_t height)
{
    m_width = width;
    m_height = height;
}

float CViewDesc::Aspect() const
{
    // The height must not be zero; the casts keep the fraction that an integer division would
    // drop.
    return static_cast<float>(m_width) / static_cast<float>(m_height);
}

void CViewDesc::SetViewMatrix(const CMatrix& frame)
{
    m_frame = frame;
    m_direction = -Row(m_frame, 2);
    m_eye = Row(m_frame, 3);
}

CVector3 CViewDesc::Eye() const
{
    return Row(m_frame, 3);
}

void CViewDesc::SetEye(const CVector3& eye)
{
    m_eye = eye;
    SetRow(m_frame, 3, eye);
}

CVector3 CViewDesc::Direction() const
{
    return -Row(m_frame, 2);
}

bool CViewDesc::SetDirection(const CVector3& direction)
{
    const float limit = 0.0001F;
    if (std::fabs(direction[0]) <= limit && std::fabs(direction[1]) <= limit &&
        std::fabs(direction[2]) <= limit)
        return false;
    const CVector3 d = direction.Normalised();
    // The length of this product is the horizontal part of d, so it shrinks to nothing as d nears
    // the vertical. For d = (0, 0, -1) it is (1, 0, 0).
    CVector3 right = Cross(d, CVector3(0.0F, 1.0F, 0.0F));
    if (right.Length() < kDegenerateRight) {
        // Looking straight up or down: keep the previous right axis (made
        // perpendicular to the new direction) instead of a zero axis, or the
        // world x axis when that is no help either.
        right = Row(m_frame, 0);
        // Subtracts the part of the old right axis that lies along d. What is left vanishes only
        // if the old axis was itself nearly parallel to d.
        right -= d * Dot(right, d);
        if (right.Length() < kDegenerateRight) {
            right = CVector3(1.0F, 0.0F, 0.0F);
            right -= d * Dot(right, d);
        }
    }
    SetAxes(d, right.Normalised());
    return true;
}

void CViewDesc::SetAxes(const CVector3& direction, const CVector3& right)
{
    m_direction = direction;
    SetRow(m_frame, 0, right);
    SetRow(m_frame, 1, Cross(right, direction).Normalised());
    SetRow(m_frame, 2, -direction);
}

void CViewDesc::RightUp(CVector3& right, CVector3& up) const
{
    // Normalised here because SetViewMatrix accepts a frame with scaled rows.
    right = Row(m_frame, 0).Normalised();
    up = Row(m_frame, 1).Normalised();
}

void CViewDesc::SetFromAngles(const CVector3& centre, float distance, float azimuthDegrees,
                              float elevationDegrees)
{
    const float a = azimuthDegrees * kDegToRad;
    const float e = elevationDegrees * kDegToRad;
    // The horizontal part has length 1, so the tangent gives the exact slope. Azimuth 90 and
    // elevation 45 give (1, -1, 0) before normalising, a look towards +x and down. Elevation must
    // stay between -90 and 90: beyond that the tangent changes sign and down becomes up.
    const CVector3 v = CVector3(std::sin(a), -std::tan(e), -std::cos(a)).Normalised();
    SetDirection(v);
    SetEye(centre - v * distance);
}

namespace {
float FitDistance(const CSphere& sphere, float fovDegrees)
{
    // Sine rather than tangent, because the edge of the view touches the sphere at right angles to
    // its radius. Radius 1 at 45 degrees gives 1 / sin 22.5 = 2.613.
    return sphere.Radius() / std::sin(fovDegrees / 2.0F * kDegToRad);
}
}  // namespace

void CViewDesc::FitSphere(const CSphere& sphere, bool setNearFar)
{
    const float d = FitDistance(sphere, m_fov);
    SetEye(sphere.Centre() - Direction() * d);
    if (setNearFar)
        SetFitNearFar(d, sphere.Radius());
}

void CViewDesc::FitSphereAtAngles(const CSphere& sphere, float azimuthDegrees, float elevationDegrees,
                                  bool setNearFar)
{
    const float d = FitDistance(sphere, m_fov);
    SetFromAngles(sphere.Centre(), d, azimuthDegrees, elevationDegrees);
    if (setNearFar)
        SetFitNearFar(d, sphere.Radius());
}

void CViewDesc::SetFitNearFar(float distance, float radius)
{
    // Stored without the depth-ratio rule of SetNearFar, but a small sphere
    // must not put the near plane at or behind the eye, which no projection
    // can use.
    m_near = std::max(distance - radius - 0.1F, kMinNear);
    // The 0.1 keeps the sphere's surface off both planes: radius 1 at distance 2.613 gives near
    // 1.513 and far 3.713.
    m_far = distance + radius + 0.1F;
}

void CViewDesc::FrustumPlanes(std::vector<CPlane>& planes) const
{
    planes.clear();
    const float v = m_fov / 2.0F * kDegToRad;
    // The aspect scales the tangent, not the angle: 90 degrees vertically in a 200 x 100 viewport
    // gives atan 2, about 63.4 degrees, as the horizontal half angle.
    const float h = std::atan(std::tan(v) * static_cast<float>(m_width) / static_cast<float>(m_height));
    // Written as a negation so that a NaN, as from a 0 x 0 viewport, is reported too.
    if (!(h > 0.0F))
        AssertionFailed("halfFov > 0", SourcePathForReport(__FILE__), __LINE__);

    const CVector3 origin(0.0F, 0.0F, 0.0F);
    planes.emplace_back(CVector3(0.0F, 0.0F, -m_near), CVector3(0.0F, 0.0F, 1.0F), false);
    planes.emplace_back(CVector3(0.0F, 0.0F, -m_far), CVector3(0.0F, 0.0F, -1.0F), false);
    // The side planes pass through the eye, which is the origin until the frame carries all the
    // planes into world space.
    planes.emplace_back(origin, CVector3(-std::cos(h), 0.0F, std::sin(h)), false);
    planes.emplace_back(origin, CVector3(std::cos(h), 0.0F, std::sin(h)), false);
    planes.emplace_back(origin, CVector3(0.0F, std::cos(v), std::sin(v)), false);
    planes.emplace_back(origin, CVector3(0.0F, -std::cos(v), std::sin(v)), false);
    for (CPlane& plane : planes)
        plane.Transform(m_frame);
}

void CViewDesc::Save(CTgxArchive& archive) const
{
    archive.WriteUInt(kRecordVersion);
    WriteMatrixRecord(m_frame.Data(), archive);
    archive.WriteFloat(m_near);
    archive.WriteFloat(m_far);
    archive.WriteFloat(m_fov);
    archive.WriteUInt(static_cast<std::uint32_t>(m_width));
    archive.WriteUInt(static_cast<std::uint32_t>(m_height));
}

bool CViewDesc::Load(CTgxArchive& archive)
{
    std::uint32_t version = 0;
    archive.ReadUInt(version);
    if (version == 0)
        return false;

    // Built on a copy and committed at the end, so a refused or cut-off
    // record leaves the view as it was.
    CViewDesc view(*this);
    // Any version above 1 takes the matrix branch, so a later format must keep this layout at its
    // start.
    if (version == kValueRecordVersion) {
        float eye[3];
        float direction[3];
        if (!ReadVectorRecord(eye, archive) || !ReadVectorRecord(direction, archive))
            return false;
        view.SetEye(CVector3::FromArray(eye));
        view.SetDirection(CVector3::FromArray(direction));
    } else {
        float frame[16];
        if (!ReadMatrixRecord(frame, archive))
            return false;
        view.SetViewMatrix(CMatrix(frame));
    }

    float depth[3];
    for (float& value : depth)
        archive.ReadFloat(value);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    archive.ReadUInt(width);
    archive.ReadUInt(height);
    // Checked after the viewport size is read, so a record refused here has been consumed to its
    // end.
    if (!AllFinite(depth, 3))
        return false;

    view.m_near = depth[0];
    view.m_far = depth[1];
    view.m_fov = depth[2];
    view.m_width = static_cast<std::int32_t>(width);
    view.m_height = static_cast<std::int32_t>(height);
    *this = view;
    return true;
}

void CViewDesc::WriteMatrixRecord(const float matrix[16], CTgxArchive& archive)
{
    archive.WriteUInt(1);
    archive.WriteUInt(4);
    archive.WriteUInt(4);
    // Column by column, although the matrix is held by rows: the eye's x, element 12, is the
    // fourth value written. ReadMatrixRecord must use the same order.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            archive.WriteFloat(matrix[4 * row + column]);
}

bool CViewDesc::ReadMatrixRecord(float matrix[16], CTgxArchive& archive)
{
    // Stops at the first mismatch, leaving the rest of the record unread in the archive.
    if (!ExpectUInt(archive, 1) || !ExpectUInt(archive, 4) || !ExpectUInt(archive, 4))
        return false;
    float values[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            archive.ReadFloat(values[4 * row + column]);
    if (!AllFinite(values, 16))
        return false;
    std::memcpy(matrix, values, sizeof(values));
    return true;
}

bool CViewDesc::ReadVectorRecord(float vector[3], CTgxArchive& archive)
{
    if (!ExpectUInt(archive, 1) || !ExpectUInt(archive, 3))
        return false;
    float values[3];
    for (float& value : values)
        archive.ReadFloat(value);
    if (!AllFinite(values, 3))
        return false;
    std::memcpy(vector, values, sizeof(values));
    return true;
}

}  // namespace OrvalisSDK
