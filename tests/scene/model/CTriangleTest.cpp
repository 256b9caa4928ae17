/*
 * Checks how a triangle keeps its corners, derives area, normal and centroid from a vertex list,
 * and finds its surface through a link. The geometry is there only after Update has run against a
 * list that holds the corners, and the surface lookup works only once a surface list and an index
 * inside it are linked.
 */
#include "scene/model/CTriangle.h"

#include "scene/model/CModelEditor.h"

#include "SceneTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneTest;

TEST(CTriangle, ConstructionOrderAndUpdate)
{
    const CVector3 pts[3] = {CVector3(0, 0, 0), CVector3(2, 0, 0), CVector3(0, 2, 0)};
    const CVertexList list(pts, pts + 3);
    CTriangle reversed(CTriangleVertex(0), CTriangleVertex(1), CTriangleVertex(2), false);
    EXPECT_EQ(reversed.Corner(0).m_positionIndex, 2U);
    EXPECT_EQ(reversed.Corner(2).m_positionIndex, 0U);
    EXPECT_EQ(reversed.SurfaceIndex(), -1);

    CTriangle t(CTriangleVertex(0), CTriangleVertex(1), CTriangleVertex(2));
    EXPECT_FLOAT_EQ(t.Area(), 0.0F);  // no vertex list yet
    ASSERT_TRUE(t.Update(list, true, true));
    EXPECT_FLOAT_EQ(t.Area(), 2.0F);
    ExpectNear(t.Normal(), CVector3(0, 0, 1));
    ExpectNear(t.Centroid(), CVector3(2.0F / 3, 2.0F / 3, 0));
    // The corners now run 2, 1, 0, so the normal turns to -z. With the first flag false the
    // centroid stays at zero.
    ASSERT_TRUE(reversed.Update(list, false, true));
    ExpectNear(reversed.Normal(), CVector3(0, 0, -1));
    EXPECT_EQ(reversed.Centroid(), CVector3(0, 0, 0));

    // A corner beyond the list is never read.
    CTriangle outside(CTriangleVertex(0), CTriangleVertex(1), CTriangleVertex(3));
    EXPECT_FALSE(outside.Update(list, true, true));
    EXPECT_EQ(outside.Area(), 0.0F);
}

TEST(CTriangle, SurfaceNeedsALink)
{
    CTriangle t(CTriangleVertex(0), CTriangleVertex(1), CTriangleVertex(2));
    EXPECT_THROW(t.Surface(), std::out_of_range);

    CModel model;
    {
        CModelEditor edit(model, ME_DROP_DEGENERATE | ME_LINK_TRIANGLES);
        edit.AddVertices(kUnitSquare, 4);
        // The empty surface takes index 0, so the linked triangle has to report 1.
        edit.AddSurface(CSurface(), 0);
        CSurface named = MakeSurface({{0, 1, 2}});
        named.SetName("second");
        edit.AddSurface(named, 0);
    }
    const CTriangle& linked = model.Surface(1).Triangles()[0];
    EXPECT_EQ(linked.SurfaceIndex(), 1);
    EXPECT_EQ(linked.Surface().Name(), "second");

    // The list holds one surface, so index 1 is past its end and throws just as a missing link
    // does.
    CSurfaceList list(1);
    t.Link(&list, 1);
    EXPECT_THROW(t.Surface(), std::out_of_range);
}
