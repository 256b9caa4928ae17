/*
 * Builds, combines, applies and inverts 4x4 transforms for row-vector points. The factories start
 * from Zero or Identity and fill in single elements, with row i, column j at index 4i+j. Inversion
 * works in double precision through 3x3 minors, and first weighs the determinant against an upper
 * bound, so that nearly dependent rows give the identity and not huge, meaningless values.
 */
#include "scene/maths/CMatrix.h"

#include "core/reporting/CLogging.h"

#include <cmath>
#include <cstring>

namespace OrvalisSDK {

namespace {
// Below this, |det| relative to the product of the row lengths means the rows
// are dependent to within float precision: the "inverse" would be noise.
// Relative, so a small but honest scale (0.05, 0.001) still inverts.
constexpr double kSingularRatio = 1e-6;

// Expands along row r0 of the 3x3 block picked out by the given row and column indices, which need
// not be adjacent.
double Det3(const double a[16], int r0, int r1, int r2, int c0, int c1, int c2)
{
    auto e = [a](int r, int c) { return a[4 * r + c]; };
    return e(r0, c0) * (e(r1, c1) * e(r2, c2) - e(r1, c2) * e(r2, c1)) -
           e(r0, c1) * (e(r1, c0) * e(r2, c2) - e(r1, c2) * e(r2, c0)) +
           e(r0, c2) * (e(r1, c0) * e(r2, c1) - e(r1, c1) * e(r2, c0));
}

// Determinant of the 3x3 minor that leaves out one row and one column.
double Minor(const double a[16], int skipRow, int skipCol)
{
    int rows[3];
    int cols[3];
    // n advances only for a kept index, so skipping row 1 leaves rows 0, 2, 3 in ascending order;
    // the cofactor signs in InvertMatrix depend on that order.
    for (int k = 0, n = 0; k < 4; ++k)
        if (k != skipRow)
            rows[n++] = k;
    for (int k = 0, n = 0; k < 4; ++k)
        if (k != skipCol)
            cols[n++] = k;
    return Det3(a, rows[0], rows[1], rows[2], cols[0], cols[1], cols[2]);
}

// Stride 1 walks along a row and stride 4 down a column of the 4x4 array.
double Norm(const double* v, int count, int stride)
{
    double s = 0.0;
    for (int k = 0; k < count; ++k)
        s += v[k * stride] * v[k * stride];
    return std::sqrt(s);
}

// An upper bound of |det| (Hadamard) that a translation does not inflate:
// an affine matrix is bounded by its linear rows alone.
double DeterminantBound(const double a[16])
{
    // With this fourth column the determinant equals that of the upper-left 3x3 block, so the
    // translation row can be left out. Counting it, an offset of 1000 would inflate the bound
    // about a thousandfold and make a sound matrix look singular.
    const bool affine = a[3] == 0.0 && a[7] == 0.0 && a[11] == 0.0 && a[15] == 1.0;
    if (affine)
        return Norm(a, 3, 1) * Norm(a + 4, 3, 1) * Norm(a + 8, 3, 1);
    double rows = 1.0;
    double cols = 1.0;
    for (int k = 0; k < 4; ++k) {
        rows *= Norm(a + 4 * k, 4, 1);
        cols *= Norm(a + k, 4, 4);
    }
    // Row lengths and column lengths each bound |det|, so the smaller product is the tighter
    // bound.
    return rows < cols ? rows : cols;
}
}  // namespace

CMatrix::CMatrix() : CMatrix(Identity()) {}

CMatrix::CMatrix(const float values[16])
{
    // The size comes from the member array, 64 bytes; values is only a pointer here, and the
    // caller must supply 16 floats.
    std::memcpy(m_m, values, sizeof(m_m));
}

CMatrix::CMatrix(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
                 float m9, float m10, float m11, float m12, float m13, float m14, float m15)
    : m_m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15}
{}

CMatrix CMatrix::Identity()
{
    // Built with the sixteen-value constructor: the default constructor calls Identity itself, so
    // using it here would re-enter this initialisation.
    static const CMatrix identity(1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.0F,
                                  0.0F, 0.0F, 0.0F, 1.0F);
    return identity;
}

CMatrix CMatrix::Zero()
{
    return CMatrix(0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F,
                   0.0F);
}

CMatrix CMatrix::Multiply(const CMatrix& a, const CMatrix& b)
{
    CMatrix c = Zero();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0F;
            // Row i of b times column j of a, so b acts on a point first. With a = Translation(1,
            // 0, 0) and b = Scaling(2, 2, 2), x = 3 becomes 6 and then 7.
            for (int k = 0; k < 4; ++k)
                s += a.m_m[4 * k + j] * b.m_m[4 * i + k];
            c.m_m[4 * i + j] = s;
        }
    return c;
}

bool CMatrix::Equals(const CMatrix& a, const CMatrix& b)
{
    for (int i = 0; i < 16; ++i)
        if (!(a.m_m[i] == b.m_m[i]))
            return false;
    return true;
}

CVector3 CMatrix::TransformPoint(const CMatrix& m, const CVector3& p)
{
    CVector3 r;
    for (int j = 0; j < 3; ++j)
        r[j] = m.m_m[12 + j] + p[0] * m.m_m[j] + p[1] * m.m_m[4 + j] + p[2] * m.m_m[8 + j];
    return r;
}

CVector3 CMatrix::TransformDirection(const CMatrix& m, const CVector3& d)
{
    CVector3 r;
    for (int j = 0; j < 3; ++j)
        r[j] = d[0] * m.m_m[j] + d[1] * m.m_m[4 + j] + d[2] * m.m_m[8 + j];
    return r;
}

CMatrix CMatrix::Inverse() const
{
    return InvertMatrix(*this);
}

CMatrix CMatrix::Transpose(const CMatrix& m)
{
    CMatrix r = m;
    // Reads from m and writes to r, so no element is overwritten before it is used.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m_m[4 * i + j] = m.m_m[4 * j + i];
    return r;
}

CMatrix CMatrix::Translation(const CVector3& t)
{
    CMatrix r = Identity();
    r.m_m[12] = t[0];
    r.m_m[13] = t[1];
    r.m_m[14] = t[2];
    return r;
}

CMatrix CMatrix::Scaling(float sx, float sy, float sz)
{
    CMatrix r = Identity();
    r.m_m[0] = sx;
    r.m_m[5] = sy;
    r.m_m[10] = sz;
    return r;
}

CMatrix CMatrix::RotationXyz(int axis, float angle)
{
    // As unsigned, a negative axis also fails the range test; a bad axis is reported and gives the
    // identity.
    const unsigned xyz = static_cast<unsigned>(axis);
    if (!QUEN_ASSERT(xyz < 3))
        return Identity();
    // i and c are the two other axes in ascending order: 1, 2 for axis 0; 0, 2 for axis 1; 0, 1
    // for axis 2. Diagonal element k sits at 5k. A quarter turn about axis 2 takes (1, 0, 0) to
    // (0, -1, 0).
    const int i = axis == 0 ? 1 : 0;
    const int c = axis == 2 ? 1 : 2;
    const float cs = std::cos(angle);
    const float sn = std::sin(angle);
    CMatrix m = Zero();
    m.m_m[15] = 1.0F;
    m.m_m[5 * axis] = 1.0F;
    m.m_m[5 * i] = cs;
    m.m_m[5 * c] = cs;
    m.m_m[4 * c + i] = sn;
    m.m_m[4 * i + c] = -sn;
    return m;
}

CMatrix CMatrix::RotationAxisAngle(const CVector3& axis, float angle)
{
    // A failed check does not stop the function, and the elements below form a rotation only for a
    // unit axis.
    QUEN_ASSERT(std::fabs(axis.Length() - 1.0F) < 0.0001F);
    const float x = axis[0];
    const float y = axis[1];
    const float z = axis[2];
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float t = 1.0F - c;
    CMatrix m = Zero();
    // Equals x * x * (1 - c) + c, and is exactly 1 at angle 0. A quarter turn about z takes (1, 0,
    // 0) to (0, 1, 0), the opposite sense to RotationXyz(2); about y the two agree.
    m.m_m[0] = (x * x - 1.0F) * t + 1.0F;
    m.m_m[5] = (y * y - 1.0F) * t + 1.0F;
    m.m_m[10] = (z * z - 1.0F) * t + 1.0F;
    m.m_m[1] = x * y * t + z * s;
    m.m_m[4] = x * y * t - z * s;
    m.m_m[2] = x * z * t - y * s;
    m.m_m[8] = x * z * t + y * s;
    m.m_m[6] = y * z * t + x * s;
    m.m_m[9] = y * z * t - x * s;
    m.m_m[15] = 1.0F;
    return m;
}

// The product written out: a point turns by b about x first, then by a about y.
CMatrix CMatrix::RotationYawPitch(float a, float b)
{
    const float ca = std::cos(a);
    const float sa = std::sin(a);
    const float cb = std::cos(b);
    const float sb = std::sin(b);
    CMatrix m = Zero();
    m.m_m[0] = ca;
    m.m_m[2] = -sa;
    m.m_m[4] = -sa * sb;
    m.m_m[5] = cb;
    m.m_m[6] = -ca * sb;
    m.m_m[8] = sa * cb;
    m.m_m[9] = sb;
    m.m_m[10] = ca * cb;
    m.m_m[15] = 1.0F;
    return m;
}

// The reverse order of RotationYawPitch: a point turns by b about y first, then by a about x.
CMatrix CMatrix::RotationPitchYaw(float a, float b)
{
    const float ca = std::cos(a);
    const float sa = std::sin(a);
    const float cb = std::cos(b);
    const float sb = std::sin(b);
    CMatrix m = Zero();
    m.m_m[0] = cb;
    m.m_m[1] = -sa * sb;
    m.m_m[2] = -ca * sb;
    m.m_m[5] = ca;
    m.m_m[6] = -sa;
    m.m_m[8] = sb;
    m.m_m[9] = sa * cb;
    m.m_m[10] = ca * cb;
    m.m_m[15] = 1.0F;
    return m;
}

CMatrix CMatrix::Reflection(const CVector4& point, const CVector4& normal)
{
    // The normal's w of 0 drops the point's w from the dot. For the plane y = 3, d is 3, so
    // element 5 is -1 and element 13 is 6: y = 5 maps to 1.
    const float d = Dot(point, normal);
    CMatrix m = Zero();
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            m.m_m[4 * k + j] = (j == k ? 1.0F : 0.0F) - 2.0F * normal[j] * normal[k];
    for (int j = 0; j < 3; ++j)
        m.m_m[12 + j] = 2.0F * d * normal[j];
    m.m_m[15] = 1.0F;
    return m;
}

CMatrix InvertMatrix(const CMatrix& m)
{
    double a[16];
    for (int k = 0; k < 16; ++k)
        a[k] = m[k];

    // Cofactor expansion along the first row, with alternating signs.
    double det = 0.0;
    for (int j = 0; j < 4; ++j)
        det += ((j & 1) ? -a[j] : a[j]) * Minor(a, 0, j);

    const double bound = DeterminantBound(a);
    // Scaling by 0.001 passes, since determinant and bound are both about 1e-9 and their ratio is
    // 1. The negated comparison also sends a NaN bound to the identity.
    if (!std::isfinite(det) || det == 0.0 || !(std::fabs(det) > kSingularRatio * bound))
        return CMatrix::Identity();

    CMatrix r = CMatrix::Zero();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Row and column are swapped in the Minor call because the inverse is the transposed
            // cofactor matrix over det. Scaling(2, 4, 1) has det 8 and first minor 4, giving 0.5.
            const double cof = Minor(a, j, i) / det;
            r[4 * i + j] = static_cast<float>(((i + j) & 1) ? -cof : cof);
        }
    return r;
}

}  // namespace OrvalisSDK
