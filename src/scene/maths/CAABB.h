#pragma once
// Axis-aligned box: minimum and maximum corners and a valid flag. An invalid
// box has zero corners and no meaning.

#include "scene/maths/CVector.h"

#include <cstddef>

namespace OrvalisSDK {

class CMatrix;

class CAABB {
public:
    CAABB();                                                  // invalid, zero corners
    CAABB(const CVector3& minimum, const CVector3& maximum);  // valid

    const CVector3& Min() const { return m_min; }
    const CVector3& Max() const { return m_max; }
    bool IsValid() const { return m_valid; }
    CVector3 Centre() const { return (m_min + m_max) * 0.5F; }

    // Widens the box to hold the point; the first point of an invalid box
    // sets both corners and makes it valid.
    void Add(const CVector3& p);
    // Widens the box to hold another box (an invalid one adds nothing).
    void Add(const CAABB& other);

    // No points give an invalid box.
    static CAABB FromPoints(const CVector3* points, std::size_t count);

    // Replaces the box by the box around its eight transformed corners;
    // nothing happens to an invalid box.
    void Transform(const CMatrix& m);

private:
    CVector3 m_min;
    CVector3 m_max;
    bool m_valid;
};

}  // namespace OrvalisSDK
