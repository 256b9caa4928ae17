#pragma once

namespace OrvalisSDK {

// A 4x4 matrix acting on column vectors, stored row by row: element (r, c) at 4r + c, so the
// translation sits at 3, 7 and 11. Doubles, because transforms of deep node chains accumulate.
class CColladaMatrix {
public:
    CColladaMatrix();  // identity
    explicit CColladaMatrix(const double values[16]);

    static CColladaMatrix Translation(double x, double y, double z);
    static CColladaMatrix Scaling(double x, double y, double z);
    // Angle in degrees about an axis through the origin (normalised here; a zero axis gives identity).
    static CColladaMatrix Rotation(double ax, double ay, double az, double degrees);
    // The placement of a viewer at eye looking at interest with the given up: it looks along its -Z.
    static CColladaMatrix LookAt(const double eye[3], const double interest[3], const double up[3]);
    // Points move along translateAxis by tan(angle) times their distance along rotateAxis.
    static CColladaMatrix Skew(double degrees, const double rotateAxis[3], const double translateAxis[3]);

    double& At(int row, int column) { return m_values[4 * row + column]; }
    double At(int row, int column) const { return m_values[4 * row + column]; }
    const double* Values() const { return m_values; }

    CColladaMatrix operator*(const CColladaMatrix& right) const;
    double Determinant() const;
    // Inverse of the transpose of the upper-left 3x3 (identity when singular): turns normals.
    CColladaMatrix NormalMatrix() const;
    void TransformPoint(const float in[3], float out[3]) const;
    void TransformVector(const float in[3], float out[3]) const;
    // The 16 values as floats, row by row.
    void ToFloats(float out[16]) const;

private:
    double m_values[16];
};

}  // namespace OrvalisSDK
