#include "scene/model/CModelEditor.h"

#include "SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneTest;

namespace {

// One edit of a fresh model with the given positions and surfaces.
CModel Build(const std::vector<CVector3>& positions, const std::vector<CSurface>& surfaces, unsigned flags)
{
    CModel model;
    CModelEditor edit(model, flags);
    edit.AddVertices(positions.data(), positions.size());
    for (const CSurface& s : surfaces)
        edit.AddSurface(s, 0);
    return model;
}

bool Finite(const CVector3& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

}  // namespace

TEST(CModelEditor, DropDegenerateExaminesTheSameIndexAgain)
{
    // Corner 3 is 2e-4 from corner 0 along x, corner 4 is 2e-5 along y: a
    // triangle of area 2e-9, just above the limit.
    const std::vector<CVector3> pts = {CVector3(0, 0, 0),     CVector3(1, 0, 0),     CVector3(0, 1, 0),
                                       CVector3(2e-4F, 0, 0), CVector3(0, 2e-5F, 0), CVector3(2, 0, 0)};
    CSurface s = MakeSurface({
        {0, 0, 1},  // shares a position: area 0
        {0, 1, 5},  // collinear: area 0, right after another removal
        {0, 1, 2},
        {0, 3, 4},  // area 2e-9: kept
        {1, 1, 1},
    });
    const CModel model = Build(pts, {s}, ME_DROP_DEGENERATE);
    const CSurface& out = model.Surface(0);
    ASSERT_EQ(out.NumTriangles(), 2U);
    EXPECT_EQ(out.Triangles()[0].Corner(2).m_positionIndex, 2U);
    EXPECT_EQ(out.Triangles()[1].Corner(1).m_positionIndex, 3U);
    ExpectNear(out.Triangles()[1].Normal(), CVector3(0, 0, 1));
}

TEST(CModelEditor, DropsAndReportsCornersOutsideVertexList)
{
    const std::vector<CVector3> pts = {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0)};
    AssertionRecorder rec;
    // No flags at all: such a triangle would still reach the renderer.
    const CModel model = Build(pts, {MakeSurface({{0, 1, 2}, {0, 1, 3}, {2, 1, 0}})}, 0);
    ASSERT_EQ(model.Surface(0).NumTriangles(), 2U);
    EXPECT_EQ(model.Surface(0).Triangles()[1].Corner(0).m_positionIndex, 2U);
    ASSERT_EQ(rec.assertions.size(), 1U);
    EXPECT_EQ(rec.assertions[0], "corner position index < NumVertices()");
}

TEST(CModelEditor, PassesTouchOnlyModifiedSurfaces)
{
    CModel model;
    const CVector3 pts[3] = {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0)};
    {
        CModelEditor edit(model, 0);
        edit.AddVertices(pts, 3);
        edit.AddSurface(MakeSurface({{0, 1, 2}}), 0);
        edit.AddSurface(MakeSurface({{0, 1, 2}}), 0);
    }
    {
        CModelEditor edit(model, ME_FLIP_V | ME_UPDATE_BOUNDS);
        edit.Surface(1);
    }
    EXPECT_TRUE(model.Surface(0).Triangles()[0].Corner(0).m_texCoords.empty());
    ASSERT_EQ(model.Surface(1).Triangles()[0].Corner(0).m_texCoords.size(), 1U);
    EXPECT_EQ(model.Surface(1).Triangles()[0].Corner(0).m_texCoords[0][1], 1.0F);
    // Bounds cover the whole model regardless.
    ExpectNear(model.BoundingSphere().Centre(), CVector3(0.5F, 0.5F, 0));
}

TEST(CModelEditor, SmoothNormals)
{
    // A hinge: two triangles meeting at a right angle along 0-1, and a
    // folded pair whose normals cancel.
    const std::vector<CVector3> pts = {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0),
                                       CVector3(0, 0, 1)};
    CSurface hinge = MakeSurface({{0, 1, 2}, {1, 0, 3}});
    CSurface folded = MakeSurface({{0, 1, 2}, {2, 1, 0}});
    const CModel model = Build(pts, {hinge, folded}, ME_DROP_DEGENERATE | ME_SMOOTH_NORMALS);

    const CSurface& h = model.Surface(0);
    const float r = std::sqrt(0.5F);
    // Face normals (0, 0, 1) and (0, 1, 0).
    ExpectNear(h.Triangles()[0].Corner(0).m_normal, CVector3(0, r, r));
    ExpectNear(h.Triangles()[1].Corner(1).m_normal, CVector3(0, r, r));
    ExpectNear(h.Triangles()[0].Corner(2).m_normal, CVector3(0, 0, 1));  // only its own face
    ExpectNear(h.Triangles()[1].Corner(2).m_normal, CVector3(0, 1, 0));

    // Opposite normals average to nothing: the first triangle's normal wins.
    const CSurface& f = model.Surface(1);
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 3; ++k)
            ExpectNear(f.Triangles()[t].Corner(k).m_normal, CVector3(0, 0, 1));
}

TEST(CModelEditor, PlanarTexCoordsPickAxesByNormal)
{
    struct Case {
        CVector3 p0, p1, p2;  // the triangle, whose normal picks the axes
        int uAxis, vAxis;
    };
    // Normals (0.6, 0.8, 0), (0.7071, 0.7071, 0) and (1, 0, 0).
    const Case cases[] = {
        {CVector3(0, 0, 0), CVector3(0, 0, 1), CVector3(-0.8F, 0.6F, 0), 0, 2},
        {CVector3(0, 0, 0), CVector3(0, 0, 1), CVector3(-1, 1, 0), 0, 1},  // a tie goes to (x, y)
        {CVector3(0, 0, 0), CVector3(0, 1, 0), CVector3(0, 0, 1), 2, 1},
    };
    for (const Case& c : cases) {
        // A far vertex fixes the bounding radius well away from the triangle.
        const std::vector<CVector3> pts = {c.p0, c.p1, c.p2, CVector3(3, 4, 5), CVector3(-3, -4, -5)};
        const CModel model =
            Build(pts, {MakeSurface({{0, 1, 2}})},
                  ME_UPDATE_BOUNDS | ME_DROP_DEGENERATE | ME_PLANAR_TEXCOORDS | ME_PLANAR_VERTEX_TEXCOORD);
        const float twoR = 2.0F * model.BoundingSphere().Radius();
        ASSERT_NEAR(twoR, 2.0F * std::sqrt(50.0F), 1e-4F);
        const CTriangle& t = model.Surface(0).Triangles()[0];
        for (int k = 0; k < 3; ++k) {
            const CVector3 p = pts[static_cast<std::size_t>(k)];
            ASSERT_EQ(t.Corner(k).m_texCoords.size(), 1U);
            EXPECT_NEAR(t.Corner(k).m_texCoords[0][0], p[c.uAxis] / twoR, 1e-6F);
            EXPECT_NEAR(t.Corner(k).m_texCoords[0][1], p[c.vAxis] / twoR, 1e-6F);
            EXPECT_EQ(t.Corner(k).m_texCoord, t.Corner(k).m_texCoords[0]);
        }
    }
}

TEST(CModelEditor, PlanarTexCoordsSkippedWithoutExtent)
{
    // The bounding sphere was never computed: radius 0, nothing to divide by.
    const std::vector<CVector3> pts = {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0)};
    const CModel model = Build(pts, {MakeSurface({{0, 1, 2}})},
                               ME_DROP_DEGENERATE | ME_PLANAR_TEXCOORDS | ME_PLANAR_VERTEX_TEXCOORD);
    const CTriangleVertex& c = model.Surface(0).Triangles()[0].Corner(1);
    EXPECT_TRUE(c.m_texCoords.empty());
    EXPECT_EQ(c.m_texCoord, CVector2(0, 0));
}

TEST(CModelEditor, FlipAndNegateV)
{
    struct Case {
        unsigned flags;
        float fromQuarter;  // v = 0.25 becomes
        float fromZero;     // a corner without coordinates (v = 0) becomes
    };
    const Case cases[] = {
        {ME_FLIP_V, 0.75F, 1.0F}, {ME_NEGATE_V, -0.25F, 0.0F}, {ME_FLIP_V | ME_NEGATE_V, -0.75F, -1.0F}};
    const std::vector<CVector3> pts = {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0)};
    for (const Case& c : cases) {
        CSurface s = MakeSurface({{0, 1, 2}});
        s.Triangles()[0].Corner(0).m_texCoords = {CVector2(0.5F, 0.25F), CVector2(0.5F, 0.25F)};
        const CModel model = Build(pts, {s}, c.flags);
        const CTriangle& t = model.Surface(0).Triangles()[0];
        EXPECT_FLOAT_EQ(t.Corner(0).m_texCoords[0][1], c.fromQuarter);
        EXPECT_FLOAT_EQ(t.Corner(0).m_texCoords[0][0], 0.5F);
        EXPECT_FLOAT_EQ(t.Corner(0).m_texCoords[1][1], 0.25F);  // only set 0 changes
        ASSERT_EQ(t.Corner(1).m_texCoords.size(), 1U);
        EXPECT_FLOAT_EQ(t.Corner(1).m_texCoords[0][1], c.fromZero);
    }
}

TEST(CModelEditor, TangentFrames)
{
    // A triangle in the xy plane with texture coordinates u = x, v = y: the
    // tangent follows x and the binormal y. The second triangle has a
    // collapsed mapping and falls back to its edges; its corners carry no
    // normal, which must not produce NaNs.
    const std::vector<CVector3> pts = {CVector3(0, 0, 0), CVector3(2, 0, 0), CVector3(0, 2, 0),
                                       CVector3(0, 0, 3)};
    CSurface mapped;
    mapped.AddTriangle(
        CTriangle(CTriangleVertex::CTriangleVertexWithTexCoord(0, CVector3(0, 0, 1), CVector2(0, 0)),
                  CTriangleVertex::CTriangleVertexWithTexCoord(1, CVector3(0, 0, 1), CVector2(1, 0)),
                  CTriangleVertex::CTriangleVertexWithTexCoord(2, CVector3(0, 0, 1), CVector2(0, 1))));
    const CSurface collapsed = MakeSurface({{0, 1, 3}});
    const CModel model = Build(pts, {mapped, collapsed}, ME_DROP_DEGENERATE | ME_TANGENT_FRAMES);

    for (int k = 0; k < 3; ++k) {
        const CTriangleVertex& c = model.Surface(0).Triangles()[0].Corner(k);
        ExpectNear(c.m_tangent, CVector3(1, 0, 0));
        ExpectNear(c.m_binormal, CVector3(0, 1, 0));
    }
    for (int k = 0; k < 3; ++k) {
        const CTriangleVertex& c = model.Surface(1).Triangles()[0].Corner(k);
        ASSERT_EQ(c.m_texCoords.size(), 1U);
        EXPECT_TRUE(Finite(c.m_tangent) && Finite(c.m_binormal));
        ExpectNear(c.m_tangent, CVector3(1, 0, 0));   // edge 0-1, normalised
        ExpectNear(c.m_binormal, CVector3(0, 0, 1));  // edge 0-3, normalised
    }
}

TEST(CModelEditor, TangentsProjectOntoCornerNormal)
{
    const std::vector<CVector3> pts = {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0)};
    const CVector3 tilted = CVector3(1, 0, 1).Normalised();
    CSurface s;
    s.AddTriangle(CTriangle(CTriangleVertex::CTriangleVertexWithTexCoord(0, tilted, CVector2(0, 0)),
                            CTriangleVertex::CTriangleVertexWithTexCoord(1, tilted, CVector2(1, 0)),
                            CTriangleVertex::CTriangleVertexWithTexCoord(2, tilted, CVector2(0, 1))));
    const CModel model = Build(pts, {s}, ME_DROP_DEGENERATE | ME_TANGENT_FRAMES);
    const CTriangleVertex& c = model.Surface(0).Triangles()[0].Corner(0);
    EXPECT_NEAR(Dot(c.m_tangent, tilted), 0.0F, 1e-6F);
    ExpectNear(c.m_tangent, CVector3(1, 0, -1).Normalised());
    ExpectNear(c.m_binormal, CVector3(0, 1, 0));
}
