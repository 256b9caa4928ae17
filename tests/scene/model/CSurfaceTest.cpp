#include "scene/model/CSurface.h"

#include "scene/model/CModelEditor.h"

#include "SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneTest;

namespace {
std::vector<bool> SharedEdgeFlags(const CSurface& s)
{
    std::vector<bool> out;
    for (const CTriangle& t : s.Triangles())
        for (int k = 0; k < 3; ++k)
            out.push_back(t.Corner(k).m_sharedEdge);
    return out;
}
}  // namespace

TEST(CSurface, SerialsAreNeverReused)
{
    CSurface a;
    CSurface b(a);
    CSurface c;
    const std::uint32_t before = c.Serial();
    c = a;
    EXPECT_NE(a.Serial(), b.Serial());
    EXPECT_GT(c.Serial(), before);
    EXPECT_GT(c.Serial(), b.Serial());
    EXPECT_NE(c.Serial(), a.Serial());
}

TEST(CSurface, DefaultsAndSetters)
{
    CSurface s;
    ASSERT_EQ(s.TexCoordSetNames().size(), 1U);
    EXPECT_EQ(s.TexCoordSetNames()[0], "texcoord");
    EXPECT_EQ(s.CoincidentGroup(), -1);
    EXPECT_EQ(s.CoincidentPriority(), 0.0F);
    EXPECT_TRUE(s.Shader(true).IsNull());
    EXPECT_TRUE(s.Shader(false).IsNull());
    s.SetTexCoordSetName(2, "uv2");
    ASSERT_EQ(s.TexCoordSetNames().size(), 3U);
    EXPECT_EQ(s.TexCoordSetNames()[0], "texcoord");
    EXPECT_EQ(s.TexCoordSetNames()[2], "uv2");
}

TEST(CSurface, RemoveTriangleKeepsOrderAndRejectsBadIndex)
{
    CSurface s = MakeSurface({{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
    s.RemoveTriangle(1);
    ASSERT_EQ(s.NumTriangles(), 2U);
    EXPECT_EQ(s.Triangles()[1].Corner(0).m_positionIndex, 6U);

    AssertionRecorder rec;
    s.RemoveTriangle(2);
    EXPECT_EQ(s.NumTriangles(), 2U);
    ASSERT_EQ(rec.assertions.size(), 1U);
    EXPECT_EQ(rec.assertions[0], "index < m_triangles.size()");
}

TEST(CSurface, IsPlanarNeedsNinetyFivePercentInPlane)
{
    // A flat triangle and one tilted by 10 degrees, with area shares
    // 96/4 (planar) and 90/10 (not).
    const float tilt = 10.0F * kPi / 180.0F;
    for (const float flatShare : {0.96F, 0.90F}) {
        const float l = std::sqrt(2.0F * flatShare);
        const float m = std::sqrt(2.0F * (1.0F - flatShare));
        const std::vector<CVector3> pts = {
            CVector3(0, 0, 0), CVector3(l, 0, 0),     CVector3(0, l, 0),
            CVector3(5, 0, 0), CVector3(5 + m, 0, 0), CVector3(5, m * std::cos(tilt), m * std::sin(tilt))};
        CModel model;
        {
            CModelEditor build(model, ME_DROP_DEGENERATE);  // face normals and vertex references
            build.AddVertices(pts.data(), pts.size());
            build.AddSurface(MakeSurface({{0, 1, 2}, {3, 4, 5}}), 0);
            build.AddSurface(CSurface(), 0);
        }
        CModelEditor edit(model, 0);
        CVector3 n;
        EXPECT_EQ(edit.Surface(0).IsPlanar(n), flatShare > 0.95F);
        EXPECT_NEAR(edit.Surface(0).Area(), 1.0F, 1e-5F);
        EXPECT_GT(n[2], 0.999F);

        CVector3 untouched(7, 7, 7);
        EXPECT_FALSE(edit.Surface(1).IsPlanar(untouched));
        EXPECT_EQ(untouched, CVector3(7, 7, 7));
        EXPECT_EQ(edit.Surface(1).Area(), 0.0F);
    }
}

TEST(CSurface, SharedEdgesMatchedByPositionIndexUndirected)
{
    struct Case {
        CSurface surface;
        std::vector<bool> flags;
    };
    const Case cases[] = {
        {MakeSurface({{4, 7, 1}, {7, 4, 2}}), {true, false, false, true, false, false}},
        {MakeSurface({{0, 1, 2}}), {false, false, false}},
        {MakeSurface({{3, 3, 5}}), {false, true, true}},  // edge 3-5 walked twice by one triangle
        {MakeSurface({{0, 1, 2}, {2, 1, 3}, {1, 0, 4}}),
         {true, true, false, true, false, false, true, false, false}},
    };
    for (const Case& c : cases) {
        CSurface s = c.surface;
        s.Triangles()[0].Corner(2).m_sharedEdge = true;  // stale flags are recomputed
        s.MarkSharedEdges();
        EXPECT_EQ(SharedEdgeFlags(s), c.flags);
    }
    CSurface empty;
    empty.MarkSharedEdges();
}

namespace {

// A one-triangle surface whose corners carry `sets` coordinate sets.
CSurface SurfaceWithSets(std::size_t sets)
{
    CTriangleVertex corners[3] = {CTriangleVertex(0), CTriangleVertex(1), CTriangleVertex(2)};
    for (CTriangleVertex& c : corners)
        c.m_texCoords.assign(sets, CVector2(0.25F, 0.5F));
    CSurface s;
    s.AddTriangle(CTriangle(corners[0], corners[1], corners[2]));
    return s;
}

// What the inline note promises: when it is set, no corner holds a heap block (else freeing
// the surface would leak it).
bool NoteHolds(const CSurface& s)
{
    if (!s.TexCoordsInline())
        return true;
    for (const CTriangle& t : s.Triangles())
        for (int k = 0; k < 3; ++k)
            if (t.Corner(k).m_texCoords.OnHeap())
                return false;
    return true;
}

}  // namespace

// The editor's finish notes whether corners keep their coordinates inline; writable access,
// a triangle with more sets, and assignments over corners that own heap blocks never leave a
// note that would skip freeing a block (the leak checker of the sanitizer build sees any).
TEST(CSurface, InlineCoordinatesNoteNeverOutlivesTheTruth)
{
    const CVector3 square[3] = {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0)};
    CModel model;
    {
        CModelEditor edit(model, ME_DROP_DEGENERATE | ME_TANGENT_FRAMES | ME_FLIP_V);
        edit.AddVertices(square, 3);
        edit.AddSurface(SurfaceWithSets(1), 0);
        edit.AddSurface(SurfaceWithSets(3), 0);
        edit.AddSurface(SurfaceWithSets(0), 0);  // the passes give it set 0, inline
    }
    EXPECT_TRUE(model.Surface(0).TexCoordsInline());
    EXPECT_FALSE(model.Surface(1).TexCoordsInline());
    EXPECT_TRUE(model.Surface(2).TexCoordsInline());

    CSurface copy(model.Surface(0));
    EXPECT_TRUE(copy.TexCoordsInline() && NoteHolds(copy));
    copy.Triangles()[0].Corner(0).m_texCoords.resize(5);
    EXPECT_FALSE(copy.TexCoordsInline());

    CSurface added(model.Surface(0));
    added.AddTriangle(SurfaceWithSets(2).Triangles()[0]);
    EXPECT_TRUE(added.TexCoordsInline() && NoteHolds(added));
    added.AddTriangle(SurfaceWithSets(4).Triangles()[0]);
    EXPECT_FALSE(added.TexCoordsInline());

    // Corners that own blocks though they now hold one set, assigned over by inline ones.
    CSurface shrunk = SurfaceWithSets(3);
    for (CTriangle& t : shrunk.Triangles())
        for (int k = 0; k < 3; ++k)
            t.Corner(k).m_texCoords.resize(1);
    shrunk = model.Surface(0);
    EXPECT_TRUE(NoteHolds(shrunk));
    CSurface moved = SurfaceWithSets(3);
    moved = CSurface(model.Surface(0));
    EXPECT_TRUE(moved.TexCoordsInline() && NoteHolds(moved));
    EXPECT_EQ(moved.Triangles()[0].Corner(2).m_texCoords[0], CVector2(0.25F, 0.5F));
    moved.ReleaseTriangles();
    EXPECT_EQ(moved.NumTriangles(), 0U);
}
