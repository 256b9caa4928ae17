#include "scene/model/CModelEditor.h"

#include "SceneTestSupport.h"
#include "scene/graph/CBoundingBoxVisitor.h"
#include "scene/graph/CSceneNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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

bool AllFinite(const CVector3& v)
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
    // No flags at all (such a triangle would still reach the renderer), and the degenerate
    // pass, which drops them on its own walk.
    for (unsigned flags : {0U, unsigned(ME_DROP_DEGENERATE)}) {
        AssertionRecorder rec;
        const CModel model = Build(pts, {MakeSurface({{0, 1, 2}, {0, 1, 3}, {3, 4, 5}, {2, 1, 0}})}, flags);
        ASSERT_EQ(model.Surface(0).NumTriangles(), 2U) << flags;
        EXPECT_EQ(model.Surface(0).Triangles()[1].Corner(0).m_positionIndex, 2U);
        ASSERT_EQ(rec.assertions.size(), 1U) << flags;
        EXPECT_EQ(rec.assertions[0], "corner position index < NumVertices()");
    }
}

namespace {

// One triangle, in two surfaces of their own, with no pass run.
CModel TwoOneTriangleSurfaces()
{
    CModel model;
    const CVector3 pts[3] = {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0)};
    {
        CModelEditor edit(model, 0);
        edit.AddVertices(pts, 3);
        edit.AddSurface(MakeSurface({{0, 1, 2}}), 0);
        edit.AddSurface(MakeSurface({{0, 1, 2}}), 0);
    }
    return model;
}

}  // namespace

TEST(CModelEditor, BoundsCountOnlyThePositionsTrianglesDraw)
{
    // A stray vertex far away, and one past the float range, that no triangle uses.
    const CVector3 stray[2] = {CVector3(5000, 0, 0), CVector3(INFINITY, 0, 0)};
    CModel model;
    {
        CModelEditor edit(model, ME_UPDATE_BOUNDS);
        edit.AddVertices(kUnitSquare, 4);
        edit.AddVertices(stray, 2);
        edit.AddSurface(MakeSurface({{0, 1, 2}}), 0);
    }
    ExpectNear(model.BoundingSphere().Centre(), CVector3(0.5F, 0.5F, 0));
    EXPECT_NEAR(model.BoundingSphere().Radius(), std::sqrt(0.5F), 1e-6F);
    ASSERT_TRUE(model.DrawnBox().IsValid());
    ExpectNear(model.DrawnBox().Max(), CVector3(1, 1, 0));

    // The scene's box is the drawn one, whether the bounds pass kept it or not.
    for (bool kept : {true, false}) {
        if (!kept)
            CModelEditor touch(model, 0);
        EXPECT_EQ(model.DrawnBox().IsValid(), kept);
        CSceneNode node(model);
        CBoundingBoxVisitor box;
        node.Accept(box);
        ExpectNear(box.Box().Min(), CVector3(0, 0, 0));
        ExpectNear(box.Box().Max(), CVector3(1, 1, 0));
    }
}

TEST(CModelEditor, PassesTouchOnlyModifiedSurfaces)
{
    CModel model = TwoOneTriangleSurfaces();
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

// A surface reached for its settings only gets a new serial and none of the passes; reached
// through Surface() it gets both.
TEST(CModelEditor, SettingsChangesRenewSerialsWithoutPasses)
{
    CModel model = TwoOneTriangleSurfaces();
    const std::uint32_t serials[2] = {model.Surface(0).Serial(), model.Surface(1).Serial()};
    {
        CModelEditor edit(model, ME_FLIP_V);
        edit.SurfaceSettings(0).SetName("renamed");
        edit.Surface(1);
    }
    EXPECT_NE(model.Surface(0).Serial(), serials[0]);
    EXPECT_NE(model.Surface(1).Serial(), serials[1]);
    EXPECT_EQ(model.Surface(0).Name(), "renamed");
    EXPECT_TRUE(model.Surface(0).Triangles()[0].Corner(0).m_texCoords.empty());
    EXPECT_EQ(model.Surface(1).Triangles()[0].Corner(0).m_texCoords.size(), 1U);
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
        // Far vertices fix the bounding radius well away from the triangle: drawn by a degenerate
        // triangle, counted by the bounds and then dropped.
        const std::vector<CVector3> pts = {c.p0, c.p1, c.p2, CVector3(3, 4, 5), CVector3(-3, -4, -5)};
        const CModel model =
            Build(pts, {MakeSurface({{0, 1, 2}}), MakeSurface({{3, 4, 3}})},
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
        EXPECT_TRUE(AllFinite(c.m_tangent) && AllFinite(c.m_binormal));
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

namespace {

// The finishing arithmetic written plainly, one vector operation at a time: the editor's
// finish must give these bits exactly, whatever form its loops take.
CVector3 PlainFaceNormal(const CVector3& p0, const CVector3& p1, const CVector3& p2)
{
    const double ax = double(p1[0]) - p0[0], ay = double(p1[1]) - p0[1], az = double(p1[2]) - p0[2];
    const double bx = double(p2[0]) - p1[0], by = double(p2[1]) - p1[1], bz = double(p2[2]) - p1[2];
    CVector3 n(float(ay * bz - az * by), float(az * bx - ax * bz), float(ax * by - ay * bx));
    n.Normalise();
    return n;
}

CVector3 PlainProjection(const CVector3& v, const CVector3& n)
{
    const float nn = Dot(n, n);
    CVector3 r = nn > 0.0F ? v - n * (Dot(n, v) / nn) : v;
    if (std::fabs(r[0]) > 1e-4F || std::fabs(r[1]) > 1e-4F || std::fabs(r[2]) > 1e-4F)
        r.Normalise();
    return r;
}

bool SameBits(const CVector3& a, const CVector3& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// Random triangles with awkward corner normals (none, NaN, negative zero, not unit, along the
// tangent) and mappings (collapsed, tiny): face normals, tangents and binormals equal the plain
// arithmetic bit for bit.
TEST(CModelEditor, FinishMatchesPlainArithmeticBitForBit)
{
    std::uint32_t seed = 12345;
    const auto next = [&seed](float scale) {
        seed = seed * 1103515245U + 12345U;
        return (float((seed >> 8) & 0xFFFF) / 65535.0F - 0.5F) * scale;
    };
    const float nan = std::nanf("");
    const CVector3 awkward[] = {CVector3(0, 0, 0),      CVector3(nan, 0, 1),    CVector3(-0.0F, -0.0F, 1),
                                CVector3(0, 0, 250.0F), CVector3(1e-20F, 0, 0), CVector3(1, 0, 0)};
    std::vector<CVector3> positions;
    CSurface surface;
    for (std::uint32_t t = 0; t < 600; ++t) {
        CTriangleVertex corners[3];
        for (int k = 0; k < 3; ++k) {
            positions.emplace_back(next(10.0F), next(10.0F), next(1.0F));
            CVector3 normal(next(2.0F), next(2.0F), next(2.0F));
            if ((t + k) % 4 == 0)
                normal = awkward[(t / 4 + k) % 6];
            const float texScale = t % 5 == 0 ? 1e-5F : 4.0F;
            corners[k] = CTriangleVertex::CTriangleVertexWithTexCoord(
                3 * t + k, normal, CVector2(next(texScale), t % 7 == 0 ? 0.5F : next(texScale)));
        }
        surface.AddTriangle(CTriangle(corners[0], corners[1], corners[2]));
    }
    const CModel model = Build(positions, {surface}, ME_DROP_DEGENERATE | ME_TANGENT_FRAMES);
    const auto& done = model.Surface(0).Triangles();
    ASSERT_GT(done.size(), 590U);

    std::size_t fallbacks = 0;
    for (const CTriangle& t : done) {
        const CVector3 p0 = t.Position(0), p1 = t.Position(1), p2 = t.Position(2);
        ASSERT_TRUE(SameBits(t.Normal(), PlainFaceNormal(p0, p1, p2)));
        const CVector3 e1 = p1 - p0, e2 = p2 - p0;
        const CVector2 t0 = t.Corner(0).m_texCoords[0];
        const CVector2 d1 = t.Corner(1).m_texCoords[0] - t0, d2 = t.Corner(2).m_texCoords[0] - t0;
        const float h = d1[0] * d2[1] - d1[1] * d2[0];
        CVector3 tangent = e1, binormal = e2;
        if (!(std::fabs(h) < 7e-8F)) {
            tangent = (e1 * d2[1] - e2 * d1[1]) / h;
            binormal = (e2 * d1[0] - e1 * d2[0]) / h;
        } else {
            ++fallbacks;
        }
        for (int k = 0; k < 3; ++k) {
            const CTriangleVertex& c = t.Corner(k);
            ASSERT_TRUE(SameBits(c.m_tangent, PlainProjection(tangent, c.m_normal))) << k;
            ASSERT_TRUE(SameBits(c.m_binormal, PlainProjection(binormal, c.m_normal))) << k;
        }
    }
    EXPECT_GT(fallbacks, 0U);
}

// Triangles finished one by one as they arrive (positions looked up by the caller) come out as
// the end of the edit finishes them, and the end leaves a surface so marked alone (v flipped
// once); passes that read more than the triangle cannot run that way.
TEST(CModelEditor, TrianglesFinishedOneByOneMatchTheEndOfTheEdit)
{
    std::uint32_t seed = 777;
    const auto next = [&seed](float scale) {
        seed = seed * 1103515245U + 12345U;
        return (float((seed >> 8) & 0xFFFF) / 65535.0F - 0.5F) * scale;
    };
    std::vector<CVector3> positions;
    for (int k = 0; k < 40; ++k)
        positions.emplace_back(next(10.0F), next(10.0F), next(1.0F));
    CSurface surface;
    for (std::uint32_t t = 0; t < 300; ++t) {
        CTriangleVertex corners[3];
        for (int k = 0; k < 3; ++k) {
            // Every tenth triangle repeats a corner: degenerate, dropped.
            const std::uint32_t p =
                t % 10 == 0 && k == 2 ? (t * 7) % 40 : (t * 7 + std::uint32_t(k) * 13) % 40;
            corners[k] = CTriangleVertex::CTriangleVertexWithTexCoord(p, CVector3(next(2), next(2), 1),
                                                                      CVector2(next(4), next(4)));
            if (t % 3 == 0)
                corners[k].m_texCoords.assign(5, CVector2(next(1), next(1)));
        }
        surface.AddTriangle(CTriangle(corners[0], corners[1], corners[2]));
    }
    const unsigned flags =
        ME_UPDATE_BOUNDS | ME_DROP_DEGENERATE | ME_LINK_TRIANGLES | ME_FLIP_V | ME_TANGENT_FRAMES;
    const CModel atEnd = Build(positions, {CSurface(), surface}, flags);

    CModel oneByOne;
    {
        CModelEditor edit(oneByOne, flags);
        ASSERT_TRUE(edit.FinishesTrianglesAlone());
        edit.AddVertices(positions.data(), positions.size());
        edit.AddSurface(CSurface(), 0);
        edit.AddSurface(CSurface(), 0);
        std::vector<CTriangle> kept;
        bool texCoordsInline = true;
        for (CTriangle t : static_cast<const CSurface&>(surface).Triangles()) {
            const CVector3 p[3] = {positions[t.Corner(0).m_positionIndex],
                                   positions[t.Corner(1).m_positionIndex],
                                   positions[t.Corner(2).m_positionIndex]};
            if (!edit.FinishTriangle(t, 1, p))
                continue;
            texCoordsInline = texCoordsInline && t.TexCoordsInline();
            kept.push_back(t);
        }
        edit.Surface(1).Triangles() = kept;
        edit.MarkSurfaceFinished(1, texCoordsInline);
    }
    const auto& want = atEnd.Surface(1).Triangles();
    const auto& got = oneByOne.Surface(1).Triangles();
    ASSERT_EQ(got.size(), want.size());
    ASSERT_LT(got.size(), 300U);
    EXPECT_EQ(oneByOne.BoundingSphere().Radius(), atEnd.BoundingSphere().Radius());
    for (std::size_t t = 0; t < got.size(); ++t) {
        ASSERT_NE(got[t].VertexList(), nullptr);
        EXPECT_EQ(got[t].VertexList()->data(), oneByOne.Vertices());
        EXPECT_EQ(&got[t].Surface(), &oneByOne.Surface(1));
        ASSERT_TRUE(SameBits(got[t].Normal(), want[t].Normal())) << t;
        ASSERT_TRUE(SameBits(got[t].Centroid(), want[t].Centroid())) << t;
        for (int c = 0; c < 3; ++c) {
            const CTriangleVertex& g = got[t].Corner(c);
            const CTriangleVertex& w = want[t].Corner(c);
            ASSERT_EQ(g.m_positionIndex, w.m_positionIndex);
            ASSERT_TRUE(SameBits(g.m_tangent, w.m_tangent)) << t << " " << c;
            ASSERT_TRUE(SameBits(g.m_binormal, w.m_binormal)) << t << " " << c;
            ASSERT_EQ(g.m_texCoords, w.m_texCoords) << t << " " << c;
        }
    }

    for (const unsigned wholeSurface :
         {unsigned(ME_SMOOTH_NORMALS), unsigned(ME_PLANAR_TEXCOORDS), unsigned(ME_PLANAR_VERTEX_TEXCOORD)}) {
        CModel model;
        CModelEditor edit(model, flags | wholeSurface);
        EXPECT_FALSE(edit.FinishesTrianglesAlone()) << wholeSurface;
    }
}

// A model large enough to be finished on several threads gives every surface exactly what the
// same surface gets when finished alone on the calling thread.
TEST(CModelEditorThreads, LargeModelFinishesLikeASmallOne)
{
    constexpr std::uint32_t kSide = 72;  // 71 x 71 quads: 10082 triangles a surface
    constexpr int kSurfaces = 12;
    std::vector<CVector3> grid;
    for (std::uint32_t y = 0; y < kSide; ++y)
        for (std::uint32_t x = 0; x < kSide; ++x)
            grid.emplace_back(float(x), float(y), 0.01F * float((x * y) % 7));
    const auto makeSurface = [&](int seed) {
        CSurface s;
        for (std::uint32_t y = 0; y + 1 < kSide; ++y)
            for (std::uint32_t x = 0; x + 1 < kSide; ++x) {
                const std::uint32_t a = y * kSide + x, b = a + 1, c = a + kSide, d = c + 1;
                auto corner = [&](std::uint32_t p) {
                    CTriangleVertex v(p);
                    v.m_normal = CVector3(0, 0, 1);
                    v.m_texCoords.assign(1,
                                         CVector2(float(p % kSide) / 8.0F, float(p / kSide + seed) / 8.0F));
                    return v;
                };
                s.AddTriangle(CTriangle(corner(a), corner(b), corner(d)));
                s.AddTriangle(CTriangle(corner(a), corner(d), corner(c)));
            }
        return s;
    };
    // The bounds are made beside the surfaces, on whichever thread takes them first.
    const unsigned flags = ME_UPDATE_BOUNDS | ME_DROP_DEGENERATE | ME_LINK_TRIANGLES | ME_SMOOTH_NORMALS |
                           ME_FLIP_V | ME_TANGENT_FRAMES;
    std::vector<CSurface> surfaces;
    for (int k = 0; k < kSurfaces; ++k)
        surfaces.push_back(makeSurface(k));
    const CModel large = Build(grid, surfaces, flags);
    ASSERT_EQ(large.NumSurfaces(), std::size_t(kSurfaces));
    for (int k = 0; k < kSurfaces; k += 5) {
        const CModel alone = Build(grid, {makeSurface(k)}, flags);
        ASSERT_TRUE(large.BoundingSphere().IsValid());
        EXPECT_EQ(large.BoundingSphere().Centre(), alone.BoundingSphere().Centre());
        EXPECT_EQ(large.BoundingSphere().Radius(), alone.BoundingSphere().Radius());
        const auto& got = large.Surface(std::size_t(k)).Triangles();
        const auto& want = alone.Surface(0).Triangles();
        ASSERT_EQ(got.size(), want.size()) << k;
        for (std::size_t t = 0; t < got.size(); ++t) {
            ASSERT_EQ(got[t].SurfaceIndex(), k);
            for (int c = 0; c < 3; ++c) {
                const CTriangleVertex& g = got[t].Corner(c);
                const CTriangleVertex& w = want[t].Corner(c);
                ASSERT_EQ(g.m_normal, w.m_normal) << k << " " << t;
                ASSERT_EQ(g.m_tangent, w.m_tangent) << k << " " << t;
                ASSERT_EQ(g.m_binormal, w.m_binormal) << k << " " << t;
                ASSERT_EQ(g.m_texCoords, w.m_texCoords) << k << " " << t;
            }
        }
    }
}
