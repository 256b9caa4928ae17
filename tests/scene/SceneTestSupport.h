#pragma once
// Small helpers shared by the scene tests.

#include "core/reporting/CLogging.h"
#include "scene/maths/CMatrix.h"
#include "scene/maths/CVector.h"
#include "scene/model/CSurface.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace OrvalisSDK {
namespace SceneTest {

constexpr float kPi = 3.14159265358979F;

inline void ExpectNear(const CVector3& got, const CVector3& want, float tol = 1e-5F)
{
    EXPECT_NEAR(got[0], want[0], tol);
    EXPECT_NEAR(got[1], want[1], tol);
    EXPECT_NEAR(got[2], want[2], tol);
}

inline void ExpectMatrixNear(const CMatrix& got, const CMatrix& want, float tol = 1e-5F)
{
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(got[k], want[k], tol) << "element " << k;
}

using AssertionRecorder = TestSupport::LogRecorder;

// Corners of the unit square in the xy plane, counter-clockwise.
inline const CVector3 kUnitSquare[4] = {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(1, 1, 0),
                                        CVector3(0, 1, 0)};

// A surface of plain corners (position indices only), corner order kept.
inline CSurface MakeSurface(std::initializer_list<std::array<std::uint32_t, 3>> triangles)
{
    CSurface s;
    for (const auto& t : triangles)
        s.AddTriangle(CTriangle(CTriangleVertex(t[0]), CTriangleVertex(t[1]), CTriangleVertex(t[2]), true));
    return s;
}

}  // namespace SceneTest
}  // namespace OrvalisSDK
