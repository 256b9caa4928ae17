/*
 * Checks how surfaces lying in nearly the same plane are grouped and given priorities. Layout
 * collects vertices and surfaces, and Build feeds them to a CModelEditor whose flags choose the
 * passes to run. The automatic pass measures the thickness of a group against the model's bounding
 * radius, so the layouts hold that radius near 100 and the limit near 3 units. The last two tests
 * cover groups added by hand: one is replaced by the automatic pass, the other is kept as given.
 */
#include "scene/model/CCoincidentGroup.h"

#include "scene/model/CModelEditor.h"

#include "SceneTestSupport.h"

#include <gtest/gtest.h>

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneTest;

namespace {

// The bounds have to be updated because the thickness limit is a share of the bounding radius.
constexpr unsigned kGroupFlags = ME_UPDATE_BOUNDS | ME_DROP_DEGENERATE | ME_AUTO_COINCIDENT_GROUPS;

// Positions and surfaces for one model. Two far vertices fix the bounding radius near 100 for
// geometry near the origin: they ride on a degenerate triangle of the first surface, which the
// bounds count and the degenerate pass drops before the groups are made.
struct Layout {
    // These take indices 0 and 1, which Build relies on. Their y of 0.5 is the middle of the
    // squares' y range, so with z balanced around 0 they lie exactly 100 from the box centre.
    Layout() { pts = {CVector3(-100, 0.5F, 0), CVector3(100, 0.5F, 0)}; }
    // A unit square at height z over x, y in [0, 1], facing +z or -z.
    void Square(float z, bool up)
    {
        // Index of the square's first corner. Counter-clockwise winding seen from +z makes it face
        // up, and the other branch reverses each triangle.
        const auto b = static_cast<std::uint32_t>(pts.size());
        pts.insert(pts.end(), {CVector3(0, 0, z), CVector3(1, 0, z), CVector3(1, 1, z), CVector3(0, 1, z)});
        surfs.push_back(up ? MakeSurface({{b, b + 1, b + 2}, {b + 2, b + 3, b}})
                           : MakeSurface({{b, b + 2, b + 1}, {b + 2, b, b + 3}}));
    }
    CModel Build(unsigned flags) const
    {
        CModel model;
        CModelEditor edit(model, flags);
        edit.AddVertices(pts.data(), pts.size());
        for (std::size_t i = 0; i < surfs.size(); ++i) {
            // The helper triangle goes on a copy, so surfs stays as the test laid it out and Build
            // can be const.
            CSurface s = surfs[i];
            if (i == 0)
                s.AddTriangle(CTriangle(CTriangleVertex(0), CTriangleVertex(1), CTriangleVertex(0)));
            edit.AddSurface(s, 0);
        }
        return model;
    }
    std::vector<CVector3> pts;
    std::vector<CSurface> surfs;
};

}  // namespace

TEST(CoincidentGroups, SlabMustBeStrictlyThinnerThanThreePercent)
{
    struct Case {
        float share;  // gap between the two squares, as a share of the radius
        std::size_t groups;
    };
    for (const Case& c : {Case{0.02F, 1}, Case{0.03F, 2}}) {
        Layout layout;
        const float gap = c.share * 100.0F;
        // Placing the squares evenly about z = 0 keeps the radius at exactly 100. A gap of 2 is
        // below the limit of 3 and gives one group, while a gap of exactly 3 gives two.
        layout.Square(-gap / 2, true);
        layout.Square(gap / 2, true);
        const CModel model = layout.Build(kGroupFlags);
        ASSERT_FLOAT_EQ(model.BoundingSphere().Radius(), 100.0F);
        EXPECT_EQ(model.NumCoincidentGroups(), c.groups) << "share " << c.share;
        EXPECT_EQ(model.Surface(1).CoincidentGroup(), static_cast<std::int32_t>(c.groups - 1));
    }
}

TEST(CoincidentGroups, OppositeFacingSurfaceJoinsFlipped)
{
    Layout layout;
    layout.Square(0, true);
    layout.Square(0.01F, false);
    const CModel model = layout.Build(kGroupFlags);
    ASSERT_EQ(model.NumCoincidentGroups(), 1U);
    const CCoincidentGroup& g = model.CoincidentGroup(0);
    ExpectNear(g.Plane().Normal(), CVector3(0, 0, 1));
    // The weight is the summed area of the members: two unit squares.
    EXPECT_FLOAT_EQ(g.Weight(), 2.0F);
    EXPECT_EQ(g.Surfaces(), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_TRUE(g.Tags().Contains(L"planar"));
    EXPECT_EQ(model.Surface(0).CoincidentPriority(), 2.0F);
    EXPECT_EQ(model.Surface(1).CoincidentPriority(), -1.0F);
}

TEST(CoincidentGroups, PrioritiesOrderFacingThenOthersFarthestFirst)
{
    Layout layout;
    layout.Square(0, true);     // 0
    layout.Square(0.5F, true);  // 1
    layout.Square(1, true);     // 2
    layout.Square(0, false);    // 3
    layout.Square(1, false);    // 4
    const CModel model = layout.Build(kGroupFlags);
    ASSERT_EQ(model.NumCoincidentGroups(), 1U);
    // The values count down from 5 over the order 2, 1, 0, 4, 3, and surfaces facing against the
    // group normal get theirs negated. Within each facing, the surface farthest along the normal
    // comes first.
    const float expected[] = {3, 4, 5, -1, -2};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(model.Surface(i).CoincidentPriority(), expected[i]) << i;
}

TEST(CoincidentGroups, EqualOffsetsPutLargerAreaFirst)
{
    Layout layout;
    layout.Square(0, true);
    const auto b = static_cast<std::uint32_t>(layout.pts.size());
    // A larger square in the same plane.
    layout.pts.insert(layout.pts.end(), {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(1, 1, 0),
                                         CVector3(0, 1, 0), CVector3(-1, -1, 0)});
    // The third triangle has area 1.5, so this surface totals 2.5 against 1 for the plain square.
    // It is added second, so its higher priority cannot come from insertion order.
    layout.surfs.push_back(MakeSurface({{b, b + 1, b + 2}, {b + 2, b + 3, b}, {b + 4, b + 1, b + 3}}));
    const CModel model = layout.Build(kGroupFlags);
    ASSERT_EQ(model.NumCoincidentGroups(), 1U);
    EXPECT_EQ(model.Surface(1).CoincidentPriority(), 2.0F);
    EXPECT_EQ(model.Surface(0).CoincidentPriority(), 1.0F);
}

TEST(CoincidentGroups, AutomaticPassReplacesImportedGroupsAndStaleIds)
{
    Layout layout;
    layout.Square(0, true);
    layout.Square(40, true);  // far from the first: a group of its own
    const auto b = static_cast<std::uint32_t>(layout.pts.size());
    // A fold of two perpendicular triangles of equal area: not planar.
    layout.pts.insert(layout.pts.end(),
                      {CVector3(0, 0, 5), CVector3(1, 0, 5), CVector3(0, 1, 5), CVector3(0, 0, 6)});
    layout.surfs.push_back(MakeSurface({{b, b + 1, b + 2}, {b + 1, b, b + 3}}));
    // No group 4 exists. The automatic pass has to reset this id to -1, since the fold joins no
    // group.
    layout.surfs.back().SetCoincidentGroup(4);
    // Built without the automatic pass, so the stale id and the imported group are both in place
    // when that pass runs later.
    CModel model = layout.Build(ME_UPDATE_BOUNDS | ME_DROP_DEGENERATE);
    {
        CModelEditor edit(model, 0);
        const std::uint32_t all[] = {0, 1, 2};
        edit.AddCoincidentGroup(all, 3).AddTag("imported");
    }
    {
        CModelEditor edit(model, ME_AUTO_COINCIDENT_GROUPS);  // nothing marked: the pass is whole-model
    }
    ASSERT_EQ(model.NumCoincidentGroups(), 2U);
    EXPECT_FALSE(model.CoincidentGroup(0).Tags().Contains(L"imported"));
    EXPECT_EQ(model.Surface(0).CoincidentGroup(), 0);
    EXPECT_EQ(model.Surface(1).CoincidentGroup(), 1);
    EXPECT_EQ(model.Surface(2).CoincidentGroup(), -1);
}

TEST(CoincidentGroups, ImportedGroupReportsRepeatsAndUnknownSurfaces)
{
    Layout layout;
    layout.Square(0, true);
    layout.Square(1, true);
    CModel model = layout.Build(0);
    AssertionRecorder rec;
    {
        CModelEditor edit(model, 0);
        // Surface 1 appears twice and 9 does not exist. The repeat is reported but kept, the
        // unknown index is reported and left out, giving {1, 0, 1}.
        const std::uint32_t members[] = {1, 0, 1, 9};
        CCoincidentGroup& g = edit.AddCoincidentGroup(members, 4);
        // Adding a group by hand computes neither weight nor plane: the weight stays 0 and the
        // normal is that of a default CPlane.
        EXPECT_EQ(g.Weight(), 0.0F);
        EXPECT_EQ(g.Plane().Normal(), CVector3(0, 1, 0));
    }
    EXPECT_EQ(model.CoincidentGroup(0).Surfaces(), (std::vector<std::uint32_t>{1, 0, 1}));
    EXPECT_EQ(model.Surface(0).CoincidentGroup(), -1);  // ids are the importer's business
    ASSERT_EQ(rec.assertions.size(), 2U);
    EXPECT_EQ(rec.assertions[0], "std::find(Begin(), End(), sfcIdx) == End()");
    EXPECT_EQ(rec.assertions[1], "index < NumSurfaces()");
}
