/*
 * Builds boxes and checks the six surfaces they get, which come in a fixed order: left, right,
 * top, bottom, front, back. Normals, tags and triangle counts are looked up by that index, so the
 * tables here have to follow the same order.
 */
#include "scene/model/CubeMaker.h"

#include "scene/model/CModelEditor.h"

#include "SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneTest;

TEST(CubeMaker, FullCube)
{
    CModel model;
    MakeCubeOfSize(model, 2, 2, 2, true);
    ASSERT_EQ(model.NumVertices(), 8U);
    ASSERT_EQ(model.NumSurfaces(), 6U);
    // Half the diagonal of a 2 x 2 x 2 cube: sqrt(1 + 1 + 1).
    EXPECT_NEAR(model.BoundingSphere().Radius(), std::sqrt(3.0F), 1e-5F);
    const CVector3 outward[6] = {CVector3(1, 0, 0),  CVector3(-1, 0, 0), CVector3(0, 1, 0),
                                 CVector3(0, -1, 0), CVector3(0, 0, 1),  CVector3(0, 0, -1)};
    const wchar_t* names[6] = {L"left", L"right", L"top", L"bottom", L"front", L"back"};
    for (std::size_t f = 0; f < 6; ++f) {
        const CSurface& s = model.Surface(f);
        EXPECT_TRUE(s.Tags().Contains(names[f]));
        EXPECT_TRUE(s.Tags().Contains(L"1-sided"));
        ASSERT_EQ(s.NumTriangles(), 2U);
        for (const CTriangle& t : s.Triangles()) {
            ExpectNear(t.Normal(), outward[f]);
            EXPECT_EQ(t.Surface().Serial(), s.Serial());  // linked
            EXPECT_NEAR(t.Corner(0).m_tangent.Length(), 1.0F, 1e-5F);
        }
    }
    // Face "left" (corners a, b, c, d = 2, 1, 5, 6) after the v flip.
    const CTriangle& t = model.Surface(0).Triangles()[0];
    EXPECT_EQ(t.Corner(0).m_texCoords[0], CVector2(0, 1));
    EXPECT_EQ(t.Corner(1).m_texCoords[0], CVector2(1, 1));
    EXPECT_EQ(t.Corner(2).m_texCoords[0], CVector2(1, 0));
    // Corner d, the one the first triangle lacks, completes the four texture corners.
    EXPECT_EQ(model.Surface(0).Triangles()[1].Corner(1).m_texCoords[0], CVector2(0, 0));
}

TEST(CubeMaker, FlatBoxKeepsEmptyFaces)
{
    CModel model;
    MakeCube(model, CVector3(0, 0, 0), CVector3(1, 0, 1));
    ASSERT_EQ(model.NumSurfaces(), 6U);
    // The box has no extent in y, so the four side faces have no area and end up without
    // triangles. Top and bottom span 1 x 1 and keep two each, at indices 2 and 3.
    const std::size_t expected[6] = {0, 0, 2, 2, 0, 0};
    for (std::size_t f = 0; f < 6; ++f) {
        EXPECT_EQ(model.Surface(f).NumTriangles(), expected[f]) << "face " << f;
        EXPECT_TRUE(model.Surface(f).Tags().Contains(L"1-sided"));
    }
}
