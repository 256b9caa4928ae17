/*
 * Checks how scene models become render buckets: the order the sort gives to entries, the way
 * surfaces are split into buckets, and the renderer list a bucket lands in. The builder tests make
 * small strip models with a CModelEditor, run BuildRenderBuckets into the queue of a Recording,
 * and then look at what Queued returns, in one test also at what the renderer took in during the
 * pass. The sort tests call HeapSort directly with the comparison functions for list, group and
 * triangle entries. The last test repeats the builder's listing and sorting by hand and compares
 * the resulting buckets byte for byte.
 */
#include "render/buckets/BucketBuilder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "BucketTestSupport.h"
#include "render/buckets/CRenderBucket.h"
#include "render/frame/CRenderThread.h"
#include "render/frame/CRenderer.h"
#include "render/frame/RenderCommands.h"
#include "render/targets/CRenderThreadContext.h"
#include "scene/camera/CViewDesc.h"

namespace OrvalisSDK {
namespace {

using namespace BucketTest;

// A renderer without target or GL: AddBucket files buckets and nothing else.
struct Recording {
    CRenderer renderer{CRenderInitOptions(), CGfxOverrides(), CRenderTestResults(), CPtr<CRenderSupport>(),
                       CPtr<CGLResourceManager>()};
    CRenderThreadContext context;
    // The thread is given the addresses of the two members above it, so it is declared last: they
    // are constructed before it and destroyed after it.
    CRenderThread thread{&context, &renderer};
    Recording() { context.SetThread(&thread); }
    // The buckets still queued, in order.
    std::vector<const CRenderBucket*> Queued()
    {
        // Empties the queue with Pop and pushes the same commands back in the order they came out,
        // so the call leaves the queue as it was and can be repeated. Buckets the renderer has
        // already taken in are no longer queued and do not show up here.
        std::vector<const CRenderBucket*> out;
        std::vector<CRenderCommand*> all;
        while (CRenderCommand* c = context.Queue().Pop())
            all.push_back(c);
        // Commands of another type are passed over in the result but still go back into the queue,
        // at their old place.
        for (CRenderCommand* c : all) {
            if (auto* add = dynamic_cast<CRenderAddBucketCmd*>(c))
                out.push_back(add->Bucket());
            context.Queue().Push(c);
        }
        return out;
    }
};

// With the eye at z = 10 and the view along negative z, a point with a smaller z is farther away:
// z = -2 lies 12 units off, z = -2.5 lies 12.5. The back-to-front test depends on this.
CViewDesc LookingDownZ()
{
    CViewDesc view;
    view.SetEye(CVector3(0, 0, 10));
    view.SetDirection(CVector3(0, 0, -1));
    return view;
}

TEST(BucketBuilder, RendererRoutesBucketsByFlagsAndFrameKind)
{
    // A mirror bucket goes to the mirror list even though it is opaque. In an ordinary frame a
    // group id of 0 or more sends a bucket to the group list whether it is opaque or not, and -1
    // leaves the choice to the opaque flag. In a transparent frame the group list takes the bucket
    // that is both opaque and deferred; with either flag off, the same group id ends in the
    // transparent list.
    struct Case {
        bool opaque, mirror, deferred;
        int32_t group;
        bool transparentFrame;
        size_t opaqueList, groupList, transparentList, mirrorList;
    } cases[] = {
        {true, false, false, -1, false, 1, 0, 0, 0}, {false, false, false, -1, false, 0, 0, 1, 0},
        {true, true, false, -1, false, 0, 0, 0, 1},  {true, false, false, 0, false, 0, 1, 0, 0},
        {false, false, false, 2, false, 0, 1, 0, 0}, {true, false, true, 0, true, 0, 1, 0, 0},
        {true, false, false, 0, true, 0, 0, 1, 0},   {false, false, true, 0, true, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // A fresh renderer for each case, so that each counter is 0 or 1 and comes from this one
        // bucket.
        Recording r;
        r.renderer.PreFrame(c.transparentFrame, 0);
        CPtr<CShader> shader = Stub();
        shader->LockParameters();  // as a frame holds it
        r.renderer.AddBucket(new CRenderBucket(shader, c.opaque, c.group, c.mirror, c.deferred,
                                               CMatrix::Identity(), 6, true, CPtr<CVertexBufferObject>(),
                                               false));
        shader->UnlockParameters();
        EXPECT_EQ(c.opaqueList, r.renderer.NumOpaqueBuckets());
        EXPECT_EQ(c.groupList, r.renderer.NumGroupBuckets());
        EXPECT_EQ(c.transparentList, r.renderer.NumTransparentBuckets());
        EXPECT_EQ(c.mirrorList, r.renderer.NumMirrorBuckets());
        if (c.mirror) {
            // Starts at 0, so the 0.5 can only come from the shader. The value has to be there
            // although the parameters were locked while the bucket was added.
            float opacity = 0;
            EXPECT_TRUE(shader->GetFloat("reflectionOpacity", opacity));
            EXPECT_FLOAT_EQ(0.5f, opacity);
        }
    }
}

TEST(BucketBuilder, HeapSortOrders)
{
    // List entries are ordered by shader address within a side. Two allocations can come back in
    // either address order, hence the swap: from here on low really is the smaller pointer.
    CPtr<CShader> low = Stub(), high = Stub();
    if (high.Get() < low.Get())
        std::swap(low, high);
    CSurface sLow, sHigh;
    sLow.SetFrontShader(low);
    sLow.SetBackShader(high);
    sHigh.SetFrontShader(high);
    sHigh.SetBackShader(high);
    // (front, higher), (back, same), (front, lower), (front, higher) -> 2nd, 3rd, 1st, 4th.
    std::vector<SurfaceEntry> list = {
        {&sHigh, nullptr, true}, {&sHigh, nullptr, false}, {&sLow, nullptr, true}, {&sHigh, nullptr, true}};
    const SurfaceEntry* expected[] = {&list[1], &list[2], &list[0], &list[3]};
    // Copies the wanted values out before sorting. The expected pointers refer to slots of the
    // list, and HeapSort moves other entries into those slots.
    std::vector<std::pair<const CSurface*, bool>> want;
    for (const SurfaceEntry* e : expected)
        want.emplace_back(e->surface, e->front);
    // The side outranks the shader: the back entry comes first although its shader is the higher
    // one, and then the fronts follow by shader address. The first and fourth entries are equal in
    // surface and side, so the checks cannot tell which of the two came out first.
    HeapSort(list, ListEntryLess);
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(want[i].first, list[i].surface) << i;
        EXPECT_EQ(want[i].second, list[i].front) << i;
    }

    // Group members: keys 2, -2, 1, -1 come out -2, -1, 1, 2.
    CSurface g[4];
    const float priorities[4] = {2, -2, 1, -1};
    std::vector<GroupEntry> group;
    for (int i = 0; i < 4; ++i) {
        g[i].SetCoincidentPriority(priorities[i]);
        group.push_back(GroupEntry{&g[i], true});
    }
    HeapSort(group, GroupEntryLess);
    const float sortedKeys[4] = {-2, -1, 1, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sortedKeys[i], group[i].surface->CoincidentPriority());
    // Triangles: keys 1, 3, 2 -> 3, 2, 1; a front and a back 0.0004 apart -> back first.
    auto keys = [](std::vector<TriangleEntry> t) {
        HeapSort(t, TriangleEntryLess);
        std::vector<std::pair<float, bool>> out;
        for (const TriangleEntry& e : t)
            out.emplace_back(e.key, e.front);
        return out;
    };
    auto tri = [](float key, bool front) {
        return TriangleEntry{nullptr, nullptr, key, front, false, false, nullptr};
    };
    using Keys = std::vector<std::pair<float, bool>>;
    EXPECT_EQ((Keys{{3, true}, {2, true}, {1, true}}), keys({tri(1, true), tri(3, true), tri(2, true)}));
    EXPECT_EQ((Keys{{0.0004f, false}, {0.0f, true}}), keys({tri(0.0f, true), tri(0.0004f, false)}));
    // This is the case that a plain sort by descending key would get wrong: the front has the
    // larger key, 0.0004 against 0, yet the back has to come first because the two count as
    // equally far. In the check above the back also has the larger key, so both rules agree there.
    EXPECT_EQ((Keys{{0.0f, false}, {0.0004f, true}}), keys({tri(0.0004f, true), tri(0.0f, false)}));
}

TEST(BucketBuilder, GroupMembersWithEqualKeysComeOutInHeapOrder)
{
    CSurface s[4];
    std::vector<GroupEntry> group;
    for (int i = 0; i < 4; ++i)
        group.push_back(GroupEntry{&s[i], true});
    HeapSort(group, GroupEntryLess);
    // The sort is not stable: four entries with equal priority, put in as 0, 1, 2, 3, come out as
    // 1, 3, 0, 2. The sequence is still a fixed one, and coincident surfaces of equal priority are
    // listed in it, so swapping in another sort algorithm would change the order and fail here.
    const CSurface* expected[4] = {&s[1], &s[3], &s[0], &s[2]};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], group[i].surface) << i;
}

// One model: a surface of the given triangle count, then a small one with the same shader.
CXformModelList OpaqueModel(uint32_t triangles, bool twoSided, bool second)
{
    CModel model;
    CPtr<CShader> shader = Stub();
    {
        CModelEditor editor(model, ME_UPDATE_BOUNDS | ME_DROP_DEGENERATE | ME_LINK_TRIANGLES);
        // A quad gives two triangles, so an odd count is rounded up and the surplus removed below:
        // 66667 triangles need 33334 quads, which make 66668, and one is taken off the end.
        const uint32_t quads = (triangles + 1) / 2;
        AddStripVertices(editor, quads, 0);
        CSurface big = Strip(0, quads, shader, twoSided ? shader : CPtr<CShader>());
        while (big.NumTriangles() > triangles)
            big.RemoveTriangle(big.NumTriangles() - 1);
        if (twoSided)
            big.Tags().AddTag(L"2-sided");
        editor.AddSurface(big, 0);
        // The small surface reuses the first quad's vertices and the same shader. It is listed
        // after the big one, so a bucket of its own shows that the list was drained in between.
        if (second)
            editor.AddSurface(Strip(0, 1, shader, CPtr<CShader>()), 0);
    }
    // The editor has gone out of scope by now, so the model is put in the list after its edits are
    // finished.
    return CXformModelList{CXformModel(model, CMatrix::Identity())};
}

TEST(BucketBuilder, OpaqueCornersBeyondTheLimitAreDrainedMidPass)
{
    // The renderer's opaque count shows what was drained during the pass, and the queue shows what
    // was left for the end. The cases sit close to the limit on both sides, counted as triangles
    // times three corners times the sides listed: 66667 x 3 = 200001 passes it, 66666 x 3 = 199998
    // does not, and 33334 x 3 x 2 = 200004 passes it only because the back side is counted too.
    struct Case {
        uint32_t triangles;
        bool twoSided, second;
        size_t drained, queued;
    } cases[] = {
        {66667, false, true, 1, 1},   // 200001 corners: flushed right after the big surface
        {66666, false, false, 0, 1},  // 199998: nothing drained
        {33334, true, true, 1, 1},    // both sides count (200004 corners); one shader, one bucket
    };
    for (const Case& c : cases) {
        Recording r;
        // Starts an ordinary frame, in which opaque buckets without a group are filed in the list
        // that NumOpaqueBuckets counts.
        r.renderer.PreFrame(false, 0);
        const CXformModelList models = OpaqueModel(c.triangles, c.twoSided, c.second);
        BuildRenderBuckets(&r.context, r.context.Queue(), nullptr, models, LookingDownZ(), false);
        EXPECT_EQ(c.drained, r.renderer.NumOpaqueBuckets()) << c.triangles;
        EXPECT_EQ(c.queued, r.Queued().size()) << c.triangles;
    }
}

TEST(BucketBuilder, TwoSidedTagDecidesWhetherTheBackSideIsListed)
{
    for (bool tagged : {false, true}) {
        CModel model;
        {
            CModelEditor editor(model, ME_UPDATE_BOUNDS | ME_DROP_DEGENERATE | ME_LINK_TRIANGLES);
            AddStripVertices(editor, 1, 0);
            // The surface has a back shader in both rounds. Without the tag that shader is not
            // enough: one bucket comes out instead of two.
            CSurface s = Strip(0, 1, Stub(), Stub());
            if (tagged)
                s.Tags().AddTag(L"2-sided");
            editor.AddSurface(s, 0);
        }
        Recording r;
        BuildRenderBuckets(&r.context, r.context.Queue(), nullptr, {CXformModel(model, CMatrix::Identity())},
                           LookingDownZ(), false);
        const auto queued = r.Queued();
        ASSERT_EQ(tagged ? 2u : 1u, queued.size());
        if (tagged) {  // back entries sort first
            // The back side is written with its normals turned round, so a normal z of -1 in the
            // first bucket identifies it as the back.
            EXPECT_FLOAT_EQ(-1.0f, queued[0]->VertexAt(0)[CRenderBucket::NORMAL_OFFSET + 2]);
        }
    }
}

TEST(BucketBuilder, GroupsOfDifferentModelsGetDistinctIds)
{
    CXformModelList models;
    for (int m = 0; m < 2; ++m) {
        CModel model;
        {
            CModelEditor editor(model, ME_UPDATE_BOUNDS | ME_DROP_DEGENERATE | ME_LINK_TRIANGLES);
            AddStripVertices(editor, 1, 0);
            for (int k = 0; k < 2; ++k) {
                CSurface member = Strip(0, 1, Stub(), CPtr<CShader>());
                // Both models use the same group number, 0. The builder therefore has to give out
                // ids of its own, or the renderer would see the four members as one group.
                member.SetCoincidentGroup(0);
                editor.AddSurface(member, 0);
            }
            editor.AddCoincidentGroup(std::vector<uint32_t>{0, 1});
        }
        // The models differ by one unit in x, which is element 12 of the matrix, so the last check
        // can tell that the two pairs come from different models.
        models.emplace_back(model, CMatrix::Translation(CVector3(float(m), 0, 0)));
    }
    Recording r;
    BuildRenderBuckets(&r.context, r.context.Queue(), nullptr, models, LookingDownZ(), false);
    const auto queued = r.Queued();
    ASSERT_EQ(4u, queued.size());
    // The members have different shaders and so get a bucket each. The two buckets of a model come
    // out next to each other and share an id.
    EXPECT_EQ(queued[0]->GroupId(), queued[1]->GroupId());
    EXPECT_EQ(queued[2]->GroupId(), queued[3]->GroupId());
    EXPECT_NE(queued[0]->GroupId(), queued[2]->GroupId());
    EXPECT_NE(queued[0]->Matrix()[12], queued[2]->Matrix()[12]);
}

TEST(BucketBuilder, TransparentTrianglesSortInWorldSpace)
{
    // Model A is scaled by 10 along z: in its own space its quad is far
    // nearer than B's, in the world it lies just behind it (and the two
    // models' spheres overlap, so their triangles are sorted together).
    CXformModelList models;
    // Seen from the eye at z = 10, the first model's quad is 10.25 away in its own space but lies
    // at -0.25 x 10 = -2.5 in the world, 12.5 away. The second is 12 away in both. Sorting by
    // model space depth would put the second model first and fail the test.
    const float z[2] = {-0.25f, -2.0f};
    const CMatrix transforms[2] = {CMatrix::Scaling(1, 1, 10), CMatrix::Identity()};
    CPtr<CShader> shaders[2] = {Stub(true), Stub(true)};
    for (int m = 0; m < 2; ++m) {
        CModel model;
        {
            CModelEditor editor(model, ME_UPDATE_BOUNDS | ME_DROP_DEGENERATE | ME_LINK_TRIANGLES);
            AddStripVertices(editor, 1, z[m]);
            editor.AddSurface(Strip(0, 1, shaders[m], CPtr<CShader>()), 0);
        }
        models.emplace_back(model, transforms[m]);
    }
    Recording r;
    BuildRenderBuckets(&r.context, r.context.Queue(), nullptr, models, LookingDownZ(), false);
    const auto queued = r.Queued();
    ASSERT_EQ(2u, queued.size());
    EXPECT_EQ(shaders[0], queued[0]->Shader());  // world z -2.5 is farther than -2: drawn first
}

// Four shaders' buckets of one list, large enough to be filled on several threads: each holds
// every corner of its surface, welded exactly as when filled alone.
TEST(BucketBuilderThreads, ListBucketsFilledTogetherHoldEveryCorner)
{
    constexpr uint32_t kQuads = 4000;  // 8000 triangles and 8002 distinct corners a surface
    CModel model;
    std::vector<CPtr<CShader>> shaders;
    {
        CModelEditor editor(model, ME_UPDATE_BOUNDS | ME_DROP_DEGENERATE | ME_LINK_TRIANGLES);
        AddStripVertices(editor, kQuads, 0);
        // A shader of its own for each surface keeps the four from sharing a bucket, although all
        // of them use the same strip of vertices.
        for (int k = 0; k < 4; ++k) {
            shaders.push_back(Stub());
            editor.AddSurface(Strip(0, kQuads, shaders.back(), CPtr<CShader>()), 0);
        }
    }
    Recording r;
    r.renderer.PreFrame(false, 0);
    // Passes no context here, while the other tests hand over the one of the Recording. The
    // results are read from the queue alone.
    BuildRenderBuckets(nullptr, r.context.Queue(), nullptr,
                       CXformModelList{CXformModel(model, CMatrix::Identity())}, LookingDownZ(), false);
    const std::vector<const CRenderBucket*> queued = r.Queued();
    ASSERT_EQ(queued.size(), 4u);
    for (const CRenderBucket* bucket : queued) {
        // Each corner has an index, 3 x 2 x 4000 = 24000 of them, while the strip has two rows of
        // 4001 points. Welding must therefore leave 8002 written vertices; a larger number means
        // that shared corners were written twice.
        EXPECT_EQ(bucket->NumVertices(), 3u * 2u * kQuads);
        EXPECT_EQ(bucket->NumWrittenVertices(), 2u * (kQuads + 1));
        const uint32_t* indices = bucket->ClientIndices();
        ASSERT_TRUE(indices);
        // An index at or past the written count would point at a vertex that was never filled in.
        for (uint32_t i = 0; i < bucket->NumVertices(); ++i)
            ASSERT_LT(indices[i], bucket->NumWrittenVertices());
    }
}

// Two-sided surfaces of two shaders, some reversing their back textures, with corners that weld
// and corners that do not (a normal flips every few quads, a texture coordinate every few
// others), and on one surface triangles with two corners at one position (whose back side meets
// them in the other order): every bucket of the list, filled surface by surface on several
// threads, holds exactly the vertices and indices of the same surfaces added triangle by triangle.
TEST(BucketBuilderThreads, ListBucketsMatchTriangleByTriangleFilling)
{
    constexpr uint32_t kQuads = 3000;
    constexpr int kSurfaces = 6;
    CModel model;
    const CPtr<CShader> shaders[2] = {Stub(), Stub()};
    {
        CModelEditor editor(model, ME_UPDATE_BOUNDS | ME_DROP_DEGENERATE | ME_LINK_TRIANGLES);
        AddStripVertices(editor, kQuads, 0);
        for (int k = 0; k < kSurfaces; ++k) {
            // Even surfaces take the first shader and odd ones the second, on both sides. Each
            // bucket thus gathers three surfaces, which have to be put one after the other in the
            // right order.
            CSurface s = Strip(0, kQuads, shaders[k % 2], shaders[k % 2]);
            for (size_t t = 0; t < s.NumTriangles(); ++t)
                for (int c = 0; c < 3; ++c) {
                    CTriangleVertex& corner = s.Triangles()[t].Corner(c);
                    // t / 2 is the quad, so both of its triangles flip together and it stops
                    // welding with an unflipped neighbour. Adding k shifts the pattern: surface 0
                    // flips quads 0, 5, 10 and surface 1 flips 4, 9, 14.
                    if ((t / 2 + k) % 5 == 0)
                        corner.m_normal = CVector3(0, 0, -1);
                    // Changes single corners rather than whole quads, so a position shared by
                    // several triangles can carry different texture coordinates.
                    if ((t + c) % 7 == 0)
                        corner.m_texCoords[0] = CVector2(0.25f * float(c), 0.125f * float(k));
                }
            s.Tags().AddTag(L"2-sided");
            // Surfaces 0 and 3 get the tag, one for each shader. A bucket of back sides thus mixes
            // reversed and plain surfaces, and the setting has to be read per surface, not per
            // bucket.
            if (k % 3 == 0)
                s.Tags().AddTag(L"reverse-back-textures");
            editor.AddSurface(s, 0);
        }
    }
    // Made degenerate only now: the editor drops such triangles. The test owns the model.
    CSurface& degenerate = const_cast<CSurface&>(model.Surface(4));
    for (size_t t = 0; t < degenerate.NumTriangles(); t += 9) {
        CTriangle& triangle = degenerate.Triangles()[t];
        // Corners 1 and 2 now share a position but not a normal, so they must not weld with each
        // other. The order in which they are met decides which is written first, and the back side
        // meets them the other way round.
        triangle.Corner(2).m_positionIndex = triangle.Corner(1).m_positionIndex;
        triangle.Corner(2).m_normal = CVector3(0, 1, 0);
    }
    Recording r;
    BuildRenderBuckets(nullptr, r.context.Queue(), nullptr,
                       CXformModelList{CXformModel(model, CMatrix::Identity())}, LookingDownZ(), false);
    const std::vector<const CRenderBucket*> queued = r.Queued();
    // Drained every 200000 corners; within a drain, back sides first, one bucket per shader.
    ASSERT_GE(queued.size(), 4u);
    // The list as the builder makes it: sides in model order, drained (sorted) after each surface
    // that passes the corner limit.
    std::vector<SurfaceEntry> order, pending;
    // The entries made below hold a pointer to this matrix, so it has to live as long as the lists
    // do.
    const CMatrix identity = CMatrix::Identity();
    uint32_t corners = 0;
    const auto drain = [&] {
        // Uses the same HeapSort and comparison as the builder, because three surfaces share each
        // shader and side and compare equal. Their order depends on the algorithm and on the order
        // they went in.
        HeapSort(pending, ListEntryLess);
        order.insert(order.end(), pending.begin(), pending.end());
        pending.clear();
        corners = 0;
    };
    for (int k = 0; k < kSurfaces; ++k) {
        // Front before back, matching the order in which the sides are listed; with a sort that is
        // not stable, another input order could give another result.
        for (bool front : {true, false})
            pending.push_back(SurfaceEntry{&model.Surface(size_t(k)), &identity, front});
        // Two sides of 6000 triangles are 2 x 3 x 2 x 3000 = 36000 corners a surface. Five
        // surfaces make 180000, and the sixth brings the sum to 216000 and sets off the drain.
        corners += 2 * 3 * 2 * kQuads;
        if (corners > kBucketFlushCorners)
            drain();
    }
    // Takes whatever stayed below the limit. With the present sizes the sixth surface has just
    // emptied the list, but with fewer quads or surfaces this call would do the work.
    drain();
    size_t next = 0;
    for (const CRenderBucket* bucket : queued) {
        ASSERT_LT(next, order.size());
        CRenderBucket expected(bucket->Shader(), true, -1, false, false, CMatrix::Identity(), 6, true,
                               CPtr<CVertexBufferObject>(), false);
        const bool front = order[next].front;
        const CShader* shader = order[next].surface->Shader(front).Get();
        // Collects the run of entries with one side and one shader, which is what a single bucket
        // holds. next carries on from there for the following bucket.
        for (; next < order.size() && order[next].front == front &&
               order[next].surface->Shader(front).Get() == shader;
             ++next) {
            const CSurface& s = *order[next].surface;
            const bool reverse = s.Tags().Contains(L"reverse-back-textures");
            // Welding starts afresh with each surface. All six use the same vertex positions, so
            // without this a corner could weld with one of the surface before, and the expected
            // bucket would hold fewer vertices than one filled surface by surface.
            expected.ClearWeldMap();
            for (const CTriangle& t : s.Triangles()) {
                if (front)
                    expected.AddTriangle(t);
                else
                    expected.AddBackTriangle(t, reverse);
            }
        }
        // The counts are asserted before the memory is compared, since they set how many bytes
        // memcmp reads from both buffers.
        ASSERT_EQ(bucket->NumVertices(), expected.NumVertices());
        ASSERT_EQ(bucket->NumWrittenVertices(), expected.NumWrittenVertices());
        EXPECT_EQ(0, std::memcmp(bucket->ClientIndices(), expected.ClientIndices(),
                                 sizeof(uint32_t) * expected.NumVertices()));
        EXPECT_EQ(0, std::memcmp(bucket->ClientVertices(), expected.ClientVertices(),
                                 size_t(CRenderBucket::kStride) * expected.NumWrittenVertices()));
    }
    // Every listed side must have been used up by some bucket; a missing last bucket would
    // otherwise go unnoticed.
    EXPECT_EQ(next, order.size());
}

}  // namespace
}  // namespace OrvalisSDK
