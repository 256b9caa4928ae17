/*
 * Tests of a model's shared parts, its edits and the lock between editors and readers. Models are
 * changed through a CModelEditor, usually in a block of its own, because the edit ends and its
 * passes run when the editor is destroyed; only then is the model read. Copies share vertices,
 * surfaces, groups and mutex, so an edit through one copy shows in the others and shuts out their
 * readers meanwhile.
 */
#include "scene/model/CModel.h"

#include "scene/model/CModelEditor.h"

#include "SceneTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneTest;

TEST(CModel, CopiesShareEveryPart)
{
    CModel a;
    CModel b = a;
    CModel other;
    EXPECT_FALSE(a.BoundingSphere().IsValid());
    {
        CModelEditor edit(b, ME_UPDATE_BOUNDS);
        edit.AddVertices(kUnitSquare, 4);
        edit.AddSurface(MakeSurface({{0, 1, 2}}), 0);
        edit.SetName("box");
        edit.SetExtras("<extra/>");
        edit.Tags().AddTag(L"printed");
    }
    EXPECT_EQ(a.NumVertices(), 4U);
    EXPECT_EQ(a.NumSurfaces(), 1U);
    EXPECT_TRUE(a.BoundingSphere().IsValid());
    EXPECT_EQ(a.Name(), "box");
    EXPECT_EQ(a.Extras(), "<extra/>");
    EXPECT_TRUE(a.Tags().Contains(L"printed"));
    EXPECT_EQ(&a.Mutex(), &b.Mutex());
    EXPECT_NE(&a.Mutex(), &other.Mutex());

    // Copies are one key; distinct models are two.
    EXPECT_TRUE(a.SharesPartsWith(b));
    // Neither copy orders before the other, so an ordered container treats them as the same key.
    EXPECT_FALSE(a < b || b < a);
    EXPECT_TRUE(a < other || other < a);
    EXPECT_EQ(other.NumVertices(), 0U);
    EXPECT_EQ(other.Vertices(), nullptr);
}

TEST(CModel, AddSurfaceMovesOnlyTheCopy)
{
    CModel model;
    CSurface source = MakeSurface({{0, 1, 2}, {2, 3, 0}});
    {
        CModelEditor edit(model, 0);
        edit.AddVertices(kUnitSquare, 4);
        edit.AddVertices(kUnitSquare, 4);
        edit.AddVertices(kUnitSquare, 4);
        // The offset 8 is added to each corner index, so the surface lands on the third lot of
        // four vertices: {2, 3, 0} becomes {10, 11, 8}. The source keeps its own indices.
        edit.AddSurface(source, 8);
    }
    const CSurface& copy = model.Surface(0);
    EXPECT_EQ(copy.Triangles()[1].Corner(0).m_positionIndex, 10U);
    EXPECT_EQ(copy.Triangles()[0].Corner(2).m_positionIndex, 10U);
    EXPECT_EQ(source.Triangles()[1].Corner(0).m_positionIndex, 2U);
    EXPECT_NE(copy.Serial(), source.Serial());
    // The diagonal 8-10 is used twice; the outline edges once.
    EXPECT_TRUE(copy.Triangles()[0].Corner(2).m_sharedEdge);
    // A corner's flag describes the edge from it to the next corner, wrapping round: corner 2 here
    // is 8 and its edge runs back to 10, while corner 0 of the first triangle starts the outline
    // edge 8-9.
    EXPECT_TRUE(copy.Triangles()[1].Corner(2).m_sharedEdge);
    EXPECT_FALSE(copy.Triangles()[0].Corner(0).m_sharedEdge);
}

TEST(CModel, AppendVerticesFromOwnList)
{
    CModel model;
    CModelEditor edit(model, 0);
    edit.AddVertices(kUnitSquare, 4);
    // The source lies inside the list being grown, so the append must survive a reallocation. Four
    // rounds of three bring 4 vertices to 16, and the last round fills slots 13 to 15 from slots 1
    // to 3.
    for (int round = 0; round < 4; ++round)
        edit.AddVertices(edit.Vertices() + 1, 3);
    ASSERT_EQ(edit.NumVertices(), 16U);
    EXPECT_EQ(edit.Vertices()[15], kUnitSquare[3]);
    EXPECT_EQ(edit.Vertices()[13], kUnitSquare[1]);
}

TEST(CModel, GroupAccessorsReportBadIndices)
{
    CModel model;
    {
        CModelEditor edit(model, 0);
        edit.AddVertices(kUnitSquare, 4);
        for (int k = 0; k < 3; ++k)
            edit.AddSurface(MakeSurface({{0, 1, 2}}), 0);
        edit.Surface(2).SetName("third");
        // Deliberately not ascending: iteration must give the members in the order they were
        // added.
        const std::uint32_t members[] = {2, 0};
        edit.AddCoincidentGroup(members, 2).AddTag("print_area_id=7");
    }
    ASSERT_EQ(model.NumCoincidentGroups(), 1U);
    EXPECT_TRUE(model.CoincidentGroup(0).Tags().Contains(L"print_area_id=7"));
    std::vector<std::uint32_t> seen;
    std::vector<std::string> names;
    for (auto it = model.GroupSurfacesBegin(0); it != model.GroupSurfacesEnd(0); ++it) {
        seen.push_back(it.Index());
        names.push_back(it->Name());
    }
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{2, 0}));
    EXPECT_EQ(names[0], "third");

    AssertionRecorder rec;
    EXPECT_TRUE(model.CoincidentGroup(1).Surfaces().empty());
    // For a bad group index begin and end must compare equal, so that a loop over the group runs
    // zero times.
    EXPECT_FALSE(model.GroupSurfacesBegin(5) != model.GroupSurfacesEnd(5));
    // One report from CoincidentGroup(1) and at least one each from the begin and end calls.
    ASSERT_GE(rec.assertions.size(), 3U);
    EXPECT_EQ(rec.assertions[0], "id < m_coincidentGroups->size()");
    EXPECT_EQ(rec.assertions[1], "groupIdx < NumCoincidentGroups()");
}

TEST(ModelThreads, EditorOnOneCopyBlocksReaderOfAnother)
{
    CModel a;
    const CModel b = a;
    std::atomic<bool> readerIn{false};
    std::thread reader;
    {
        CModelEditor edit(a, 0);
        // Started only once the editor holds the lock; otherwise the reader could get in first.
        reader = std::thread([&] {
            b.Mutex().LockShared();
            readerIn = true;
            b.Mutex().UnlockShared();
        });
        // The reader cannot get in while the editor lives; a pause only
        // gives it the chance to show that it could.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(readerIn.load());
        edit.AddVertices(kUnitSquare, 1);
    }
    // Joined after the editor's block: inside it, the join would wait for a reader that is itself
    // waiting for the editor.
    reader.join();
    EXPECT_TRUE(readerIn.load());
}

// A model large enough to be freed on several threads, half its surfaces with corners that own
// heap blocks: every block goes (the sanitizer builds check for leaks and races).
TEST(ModelThreads, LargeModelFreedOnThreads)
{
    constexpr std::uint32_t kSide = 60;
    std::vector<CVector3> grid;
    for (std::uint32_t y = 0; y < kSide; ++y)
        for (std::uint32_t x = 0; x < kSide; ++x)
            grid.emplace_back(float(x), float(y), 0.0F);
    auto model = std::make_unique<CModel>();
    const CModel second = *model;  // the last copy to go frees the parts
    {
        CModelEditor edit(*model, ME_DROP_DEGENERATE | ME_TANGENT_FRAMES);
        edit.AddVertices(grid.data(), grid.size());
        for (int s = 0; s < 16; ++s) {
            CSurface surface;
            for (std::uint32_t y = 0; y + 1 < kSide; ++y)
                for (std::uint32_t x = 0; x + 1 < kSide; ++x) {
                    const std::uint32_t a = y * kSide + x, b = a + 1, c = a + kSide, d = c + 1;
                    CTriangleVertex corners[4] = {CTriangleVertex(a), CTriangleVertex(b), CTriangleVertex(c),
                                                  CTriangleVertex(d)};
                    for (CTriangleVertex& v : corners)
                        v.m_texCoords.assign(s % 2 ? 3 : 1, CVector2(float(x), float(y)));
                    surface.AddTriangle(CTriangle(corners[0], corners[1], corners[3]));
                    surface.AddTriangle(CTriangle(corners[0], corners[3], corners[2]));
                }
            edit.AddSurface(surface, 0);
        }
    }
    // 59 x 59 quads of two triangles make 6962 a surface, and 16 surfaces make 111392.
    ASSERT_GE(second.NumSurfaces() * second.Surface(0).NumTriangles(), std::size_t(100000));
    EXPECT_TRUE(second.Surface(0).TexCoordsInline());
    EXPECT_FALSE(second.Surface(1).TexCoordsInline());
    // Frees no parts yet, as the second copy still holds them; they go when it leaves scope at the
    // end of the test.
    model.reset();
    EXPECT_EQ(second.Surface(1).NumTriangles(), std::size_t(2 * 59 * 59));
}
