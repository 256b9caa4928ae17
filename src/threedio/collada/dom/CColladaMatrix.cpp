/*
 * Builds and combines 4x4 double matrices for placing nodes, and applies them to float points and
 * vectors. The static builders start from the identity and overwrite or add to the entries they
 * need, so a degenerate axis or view direction still yields a usable matrix. Products chain such
 * matrices in double precision, and values are narrowed to float only in the transform calls and
 * in ToFloats. Normalise and Cross serve the builders that take directions.
 */
#include "threedio/collada/dom/CColladaMatrix.h"

#include <cmath>
#include <cstring>

namespace OrvalisSDK {

namespace {
const double kDegrees = 3.14159265358979323846 / 180.0;

// Returns false for a zero vector and leaves out unwritten, so callers must test the result before
// they use out.
bool Normalise(const double in[3], double out[3])
{
    const double length = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
    // Written as a negated comparison so that a NaN length is turned away along with zero.
    if (!(length > 0.0)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        out[i] = in[i] / length;
    }
    return true;
}

void Cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
}  // namespace

CColladaMatrix::CColladaMatrix()
{
    std::memset(m_values, 0, sizeof(m_values));
    m_values[0] = m_values[5] = m_values[10] = m_values[15] = 1.0;
}

CColladaMatrix::CColladaMatrix(const double values[16])
{
    // Copies 16 values in the same row-by-row order as the storage, so no transposing takes place.
    std::memcpy(m_values, values, sizeof(m_values));
}

CColladaMatrix CColladaMatrix::Translation(double x, double y, double z)
{
    CColladaMatrix result;
    result.At(0, 3) = x;
    result.At(1, 3) = y;
    result.At(2, 3) = z;
    return result;
}

CColladaMatrix CColladaMatrix::Scaling(double x, double y, double z)
{
    CColladaMatrix result;
    result.At(0, 0) = x;
    result.At(1, 1) = y;
    result.At(2, 2) = z;
    return result;
}

CColladaMatrix CColladaMatrix::Rotation(double ax, double ay, double az, double degrees)
{
    const double axis[3] = {ax, ay, az};
    double n[3];
    CColladaMatrix result;
    if (!Normalise(axis, n)) {
        return result;
    }
    const double a = degrees * kDegrees;
    const double c = std::cos(a), s = std::sin(a), t = 1.0 - c;
    const double x = n[0], y = n[1], z = n[2];
    // Axis-angle formula with t = 1 - cos. For 90 degrees about (0, 0, 1), c is about 0 and s is
    // 1, so the first column becomes (0, 1, 0) and +X turns to +Y.
    result.At(0, 0) = t * x * x + c;
    result.At(0, 1) = t * x * y - s * z;
    result.At(0, 2) = t * x * z + s * y;
    result.At(1, 0) = t * x * y + s * z;
    result.At(1, 1) = t * y * y + c;
    result.At(1, 2) = t * y * z - s * x;
    result.At(2, 0) = t * x * z - s * y;
    result.At(2, 1) = t * y * z + s * x;
    result.At(2, 2) = t * z * z + c;
    return result;
}

CColladaMatrix CColladaMatrix::LookAt(const double eye[3], const double interest[3], const double up[3])
{
    CColladaMatrix result;
    const double toward[3] = {interest[0] - eye[0], interest[1] - eye[1], interest[2] - eye[2]};
    double f[3], side[3], s[3], u[3];
    // With eye and interest at the same point there is no direction to look in, so the position is
    // kept and the orientation stays that of the identity.
    if (!Normalise(toward, f)) {
        return Translation(eye[0], eye[1], eye[2]);
    }
    // The side vector has zero length when up is parallel to the view direction. It must be
    // normalised because its length otherwise shrinks as up leans towards f.
    Cross(f, up, side);
    if (!Normalise(side, s)) {
        return Translation(eye[0], eye[1], eye[2]);
    }
    // s and f are perpendicular unit vectors, so u is already of unit length. It replaces the
    // given up, which need not be perpendicular to the view.
    Cross(s, f, u);
    for (int r = 0; r < 3; ++r) {
        // The columns are the viewer's own axes in the outer space: right, up, backward, then
        // position. Storing -f in the third column is what makes -Z the viewing direction.
        result.At(r, 0) = s[r];
        result.At(r, 1) = u[r];
        result.At(r, 2) = -f[r];
        result.At(r, 3) = eye[r];
    }
    return result;
}

CColladaMatrix CColladaMatrix::Skew(double degrees, const double rotateAxis[3], const double translateAxis[3])
{
    CColladaMatrix result;
    double r[3], t[3];
    if (!Normalise(rotateAxis, r) || !Normalise(translateAxis, t)) {
        return result;
    }
    const double k = std::tan(degrees * kDegrees);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Added to the identity, not assigned, so the diagonal survives. With 45 degrees,
            // rotateAxis (0, 1, 0) and translateAxis (1, 0, 0), k is 1 and only element (0, 1)
            // gains 1, so the point (0, 2, 0) moves to (2, 2, 0).
            result.At(row, column) += k * t[row] * r[column];
        }
    }
    return result;
}

// With column vectors, A * B applies B first and then A, so a parent's matrix belongs on the left.
// The sum goes into a separate result, so a matrix may be multiplied by itself.
CColladaMatrix CColladaMatrix::operator*(const CColladaMatrix& right) const
{
    CColladaMatrix result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += At(r, k) * right.At(k, c);
            }
            result.At(r, c) = sum;
        }
    }
    return result;
}

double CColladaMatrix::Determinant() const
{
    // Expands along pairs of rows: s0 to s5 are the 2x2 minors of the top two rows, c0 to c5 those
    // of the bottom two. For a scaling by 2, 3 and 4, only s0 = 6 and c5 = 4 matter, giving 24. A
    // negative result means the matrix mirrors.
    const double* m = m_values;
    const double s0 = m[0] * m[5] - m[4] * m[1], s1 = m[0] * m[6] - m[4] * m[2];
    const double s2 = m[0] * m[7] - m[4] * m[3], s3 = m[1] * m[6] - m[5] * m[2];
    const double s4 = m[1] * m[7] - m[5] * m[3], s5 = m[2] * m[7] - m[6] * m[3];
    const double c5 = m[10] * m[15] - m[14] * m[11], c4 = m[9] * m[15] - m[13] * m[11];
    const double c3 = m[9] * m[14] - m[13] * m[10], c2 = m[8] * m[15] - m[12] * m[11];
    const double c1 = m[8] * m[14] - m[12] * m[10], c0 = m[8] * m[13] - m[12] * m[9];
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

CColladaMatrix CColladaMatrix::NormalMatrix() const
{
    // The inverse transpose of A is the cofactor matrix of A divided by det A.
    CColladaMatrix result;
    const double a = At(0, 0), b = At(0, 1), c = At(0, 2);
    const double d = At(1, 0), e = At(1, 1), f = At(1, 2);
    const double g = At(2, 0), h = At(2, 1), i = At(2, 2);
    // The signs are already part of these cofactors, which is why det below is a plain sum along
    // the first row.
    const double cof[9] = {e * i - f * h,    -(d * i - f * g), d * h - e * g,
                           -(b * i - c * h), a * i - c * g,    -(a * h - b * g),
                           b * f - c * e,    -(a * f - c * d), a * e - b * d};
    const double det = a * cof[0] + b * cof[1] + c * cof[2];
    // Catches a zero, NaN or infinite determinant before the division. A negative one passes, and
    // dividing by it keeps its sign in the result.
    if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) {
        return result;
    }
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) {
            // Scaling by (2, 1, 1) has det 2 and cofactors 1, 2, 2 on the diagonal, giving 0.5, 1,
            // 1. The results are not unit length in general, so transformed normals need
            // normalising afterwards.
            result.At(r, col) = cof[3 * r + col] / det;
        }
    }
    return result;
}

// Uses the upper three rows and does not divide by w, so the bottom row has no effect. in and out
// must be different arrays, because out[0] is written before in[0] is read for the next row.
void CColladaMatrix::TransformPoint(const float in[3], float out[3]) const
{
    for (int r = 0; r < 3; ++r) {
        out[r] = static_cast<float>(At(r, 0) * in[0] + At(r, 1) * in[1] + At(r, 2) * in[2] + At(r, 3));
    }
}

// Leaves out the translation column, as directions have no position. in and out must not overlap
// here either.
void CColladaMatrix::TransformVector(const float in[3], float out[3]) const
{
    for (int r = 0; r < 3; ++r) {
        out[r] = static_cast<float>(At(r, 0) * in[0] + At(r, 1) * in[1] + At(r, 2) * in[2]);
    }
}

void CColladaMatrix::ToFloats(float out[16]) const
{
    for (int i = 0; i < 16; ++i) {
        out[i] = static_cast<float>(m_values[i]);
    }
}

}  // namespace OrvalisSDK
