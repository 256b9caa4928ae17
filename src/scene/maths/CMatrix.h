#pragma once
// The engine's 4x4 float matrix. Element m[4i+j] is row i, column j; points
// are row vectors (p' = p * M), so the translation sits in elements 12..14 and
// the array is handed to OpenGL (glLoadMatrixf / glMultMatrixf) unchanged.

#include "scene/maths/CVector.h"

#include <type_traits>

namespace OrvalisSDK {

class CMatrix {
public:
    // A default matrix is the identity: a node or model without a transform.
    CMatrix();
    explicit CMatrix(const float values[16]);
    CMatrix(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
            float m9, float m10, float m11, float m12, float m13, float m14, float m15);

    float& operator[](int i) { return m_m[i]; }
    const float& operator[](int i) const { return m_m[i]; }
    float* Data() { return m_m; }
    const float* Data() const { return m_m; }

    static CMatrix Identity();
    static CMatrix Zero();

    // C = Multiply(A, B): transforming a point by C is transforming it by B,
    // then by A. Accumulated scene transforms are built parent first.
    static CMatrix Multiply(const CMatrix& a, const CMatrix& b);

    // True only if all 16 elements compare equal (a NaN makes them unequal).
    static bool Equals(const CMatrix& a, const CMatrix& b);

    // The point p (fourth component 1) times m; the fourth column is ignored
    // and there is no division by w.
    static CVector3 TransformPoint(const CMatrix& m, const CVector3& p);
    // A direction: the linear part only (TransformPoint minus the translation).
    static CVector3 TransformDirection(const CMatrix& m, const CVector3& d);

    CMatrix Inverse() const;
    static CMatrix Transpose(const CMatrix& m);

    static CMatrix Translation(const CVector3& t);
    static CMatrix Scaling(float sx, float sy, float sz);

    // Rotation about coordinate axis 0, 1 or 2 (radians). Maps coordinate i to
    // i*cos + c*sin and coordinate c to -i*sin + c*cos for the other axes i < c.
    static CMatrix RotationXyz(int axis, float angle);
    // Rotation about a unit axis (radians).
    static CMatrix RotationAxisAngle(const CVector3& axis, float angle);
    // Multiply(RotationXyz(1, a), RotationXyz(0, b)).
    static CMatrix RotationYawPitch(float a, float b);
    // Multiply(RotationXyz(0, a), RotationXyz(1, b)).
    static CMatrix RotationPitchYaw(float a, float b);
    // Mirror through the plane with the given point (w = 1) and unit normal
    // (w = 0): x maps to x - 2(n.x - d)n with d the four-component dot.
    static CMatrix Reflection(const CVector4& point, const CVector4& normal);

private:
    float m_m[16];
};

static_assert(sizeof(CMatrix) == 64, "CMatrix must be 16 packed floats");
static_assert(std::is_trivially_copyable<CMatrix>::value, "matrices are copied as raw floats");

// The inverse of m; a singular matrix (or one too ill-conditioned to invert
// in float) gives the identity.
CMatrix InvertMatrix(const CMatrix& m);

}  // namespace OrvalisSDK
