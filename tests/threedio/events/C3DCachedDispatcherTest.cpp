#include "ThreedioTestSupport.h"

#include "threedio/events/C3DCachedDispatcher.h"
#include "threedio/events/C3DProgressDispatcher.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <new>
#include <thread>

using namespace ThreedioTest;

namespace {

const float kA[3] = {0, 0, 0};
const float kB[3] = {1, 0, 0};
const float kC[3] = {0, 1, 0};
const float kD[3] = {1, 1, 0};

class CacheTest : public ::testing::Test {
protected:
    std::unique_ptr<C3DImportFactory> factory = MakeFactory();

    C3DTagValueTree* Tree(const char* type, const char* name = nullptr)
    {
        C3DTagValueTree* tree = factory->CreateTagValueTree();
        tree->AddNewChild()->GetValue()->Set("type", type);
        if (name)
            tree->AddNewChild()->GetValue()->Set("name", name);
        trees.push_back(tree);
        return tree;
    }
    ~CacheTest() override
    {
        for (C3DTagValueTree* tree : trees)
            factory->DestroyTagValueTree(tree);
    }
    std::vector<C3DTagValueTree*> trees;
};

TEST_F(CacheTest, IndexedSourceToPositionIndexTarget)
{
    RecordingDispatcher target(C3DDataDispatcher::DISPATCH_POSITION_INDEX);
    C3DCachedDispatcher cache(&target, 7, false);
    EXPECT_EQ(cache.GetDispatchMode(), 7u);
    cache.BeginImport();
    cache.BeginObject();
    cache.Position(0, kA);
    cache.Position(1, kB);
    cache.Position(2, kC);
    const float up[3] = {0, 0, 1};
    cache.Normal(0, up);
    const float uv[4] = {0.5f, 0.25f, 0, 0};
    cache.TexCoord(0, uv);
    cache.BeginSurface();
    cache.TexCoordSetName(0, "texcoord", 1);
    for (int t = 0; t < 2; ++t) {
        cache.BeginTriangle();
        for (std::uint32_t corner = 0; corner < 3; ++corner) {
            cache.TriangleVertexPositionIndex(corner);
            cache.TriangleVertexNormalIndex(0);
            if (t == 0)
                cache.TriangleVertexTexCoordIndex(0, 0);
            cache.TriangleVertexPosition(kD);  // ruled out by the source mode: ignored
        }
        cache.EndTriangle(Tree("EndTriangle"));
    }
    cache.EndSurface(true, false, "mat", nullptr, Tree("EndSurface", "s"));
    cache.EndObject(Tree("EndObject", "o"));
    cache.EndImport(Tree("EndImport"));
    EXPECT_EQ(target.trace,
              "BI BO P0(0,0,0) P1(1,0,0) P2(0,1,0) BS TS0=texcoord/1 "
              "BT p0 W(0,0,1) U(0.5,0.25)/0 p1 W(0,0,1) U(0.5,0.25)/0 p2 W(0,0,1) U(0.5,0.25)/0 ET "
              "BT p0 W(0,0,1) p1 W(0,0,1) p2 W(0,0,1) ET ES(mat,-,2) EO(o) EI");
    EXPECT_EQ(TreeText(target.surfaceTrees[0], "name"), "s");
}

TEST_F(CacheTest, ValuesAreWeldedIntoListsSentBeforeTheFirstSurface)
{
    RecordingDispatcher target(7);
    C3DCachedDispatcher cache(&target, 0, false);
    cache.BeginObject();
    cache.BeginSurface();
    const float* triangles[2][3] = {{kA, kB, kC}, {kB, kD, kC}};
    for (const auto& triangle : triangles) {
        cache.BeginTriangle();
        for (const float* corner : triangle)
            cache.TriangleVertexPosition(corner);
        cache.TriangleVertexPosition(kA);  // a fourth corner is ignored
        cache.EndTriangle(nullptr);
    }
    cache.EndSurface(false, false, nullptr, nullptr, nullptr);
    cache.EndObject(nullptr);
    EXPECT_EQ(target.trace, "BO P0(0,0,0) P1(1,0,0) P2(0,1,0) P3(1,1,0) BS BT p0 n- p1 n- p2 n- ET BT p1 n- "
                            "p3 n- p2 n- ET ES(-,-,1) EO()")
        << "a target that takes normal indices gets the absent index for corners without one";
}

TEST_F(CacheTest, AnIndexOutsideTheListReplaysAsZeroAndAbsentNormalsAsNothing)
{
    RecordingDispatcher target(0);
    C3DCachedDispatcher cache(&target, 7, false);
    cache.BeginObject();
    cache.Position(0, kD);
    cache.BeginSurface();
    cache.BeginTriangle();
    cache.TriangleVertexPositionIndex(0);
    cache.TriangleVertexPositionIndex(5);
    cache.TriangleVertexNormalIndex(9);
    cache.EndTriangle(nullptr);
    cache.EndSurface(false, false, nullptr, nullptr, nullptr);
    cache.EndObject(nullptr);
    EXPECT_EQ(target.trace, "BO BS BT V(1,1,0) V(0,0,0) V(0,0,0) ET ES(-,-,1) EO()");
}

TEST_F(CacheTest, EndImportWithoutEndObjectDiscardsTheObject)
{
    RecordingDispatcher target(1);
    C3DCachedDispatcher cache(&target, 7, false);
    cache.BeginImport();
    cache.BeginObject();
    cache.BeginSurface();
    cache.BeginTriangle();
    cache.TriangleVertexPositionIndex(0);
    cache.EndImport(nullptr);
    EXPECT_EQ(target.trace, "BI BO EI");
    // Events that need an open surface or triangle are ignored without one.
    cache.BeginTriangle();
    cache.EndTriangle(nullptr);
    cache.EndSurface(false, false, nullptr, nullptr, nullptr);
    EXPECT_EQ(target.trace, "BI BO EI");
}

TEST_F(CacheTest, EachObjectHasItsOwnIndexSpace)
{
    RecordingDispatcher target(0);
    C3DCachedDispatcher cache(&target, 7, false);
    for (int object = 0; object < 2; ++object) {
        cache.BeginObject();
        cache.Normal(0, object ? kC : kB);
        cache.BeginSurface();
        cache.BeginTriangle();
        for (int corner = 0; corner < 3; ++corner)
            cache.TriangleVertexNormalIndex(0);
        cache.EndTriangle(nullptr);
        cache.EndSurface(false, false, nullptr, nullptr, nullptr);
        cache.EndObject(nullptr);
    }
    EXPECT_EQ(target.trace,
              "BO BS BT V(0,0,0) W(1,0,0) V(0,0,0) W(1,0,0) V(0,0,0) W(1,0,0) ET ES(-,-,1) EO() "
              "BO BS BT V(0,0,0) W(0,1,0) V(0,0,0) W(0,1,0) V(0,0,0) W(0,1,0) ET ES(-,-,1) EO()");
}

TEST_F(CacheTest, BucketsFollowTheFormulasAndStayDefinedForAnyFloat)
{
    const float v[3] = {3, 4, 0};
    EXPECT_EQ(C3DCachedDispatcher::PositionBucket(v), 25u);
    const float n[3] = {0, 1, 0};
    EXPECT_EQ(C3DCachedDispatcher::NormalBucket(n), unsigned(std::int64_t(2.0f * 21845.0f * 0.5f)) % 21845u);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float bad : {inf, -inf, nan, 3e38f, -3e38f}) {
        const float w[4] = {bad, 1, 1, 1};
        EXPECT_LT(C3DCachedDispatcher::PositionBucket(w), C3DCachedDispatcher::kBucketCount);
        EXPECT_LT(C3DCachedDispatcher::NormalBucket(w), C3DCachedDispatcher::kBucketCount);
        EXPECT_LT(C3DCachedDispatcher::TexCoordBucket(w), C3DCachedDispatcher::kBucketCount);
    }
    // NaN never welds: two NaN corners give two entries.
    RecordingDispatcher target(1);
    C3DCachedDispatcher cache(&target, 0, false);
    cache.BeginObject();
    cache.BeginSurface();
    cache.BeginTriangle();
    const float nanVector[3] = {nan, 0, 0};
    cache.TriangleVertexPosition(nanVector);
    cache.TriangleVertexPosition(nanVector);
    cache.TriangleVertexPosition(kA);
    cache.EndTriangle(nullptr);
    cache.EndSurface(false, false, nullptr, nullptr, nullptr);
    cache.EndObject(nullptr);
    EXPECT_NE(target.trace.find("p0 p1 p2"), std::string::npos) << target.trace;
}

TEST_F(CacheTest, AFullBucketAppendsEqualVectorsAgain)
{
    // Seven vectors of the same length share a bucket; the seventh is not recorded, so a
    // second sending of it is appended again.
    RecordingDispatcher target(1, false);
    C3DCachedDispatcher cache(&target, 0, false);
    cache.BeginObject();
    cache.BeginSurface();
    const float ring[7][3] = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},      {-1, 0, 0},
                              {0, -1, 0}, {0, 0, -1}, {0.6f, 0.8f, 0}};
    std::vector<const float*> corners;
    for (const auto& v : ring)
        corners.push_back(v);
    corners.push_back(ring[6]);
    corners.push_back(ring[0]);
    for (std::size_t i = 0; i < corners.size(); i += 3) {
        cache.BeginTriangle();
        for (std::size_t c = i; c < i + 3; ++c)
            cache.TriangleVertexPosition(corners[c]);
        cache.EndTriangle(nullptr);
    }
    cache.EndSurface(false, false, nullptr, nullptr, nullptr);
    cache.EndObject(nullptr);
    EXPECT_NE(target.trace.find("BT p6 p7 p0 ET"), std::string::npos) << target.trace;
}

class PercentRecorder : public C3DProgressDispatcher {
public:
    void Begin() override {}
    void End() override {}
    void Percent(float percentage) override { percents.push_back(percentage); }
    std::vector<float> percents;
};

TEST(ProgressDispatcher, ReportsCappedPercentagesOfAPositiveTotal)
{
    PercentRecorder progress;
    progress.Progress(1, 4);
    progress.Progress(5, 4);
    progress.Progress(1, 0);
    progress.Progress(1, -2);
    EXPECT_EQ(progress.percents, (std::vector<float>{25, 100}));
}

// Overrides only the one-argument texture-coordinate forms.
class FirstSetOnly : public RecordingDispatcher {
public:
    using RecordingDispatcher::RecordingDispatcher;
    void TriangleVertexTexCoordIndex(std::uint32_t index, unsigned set) override
    {
        C3DDataDispatcher::TriangleVertexTexCoordIndex(index, set);
    }
    void TriangleVertexTexCoordIndex(std::uint32_t index) override { seen.push_back(index); }
    std::vector<std::uint32_t> seen;
};

TEST(DataDispatcher, SetZeroReachesTheOneArgumentForms)
{
    FirstSetOnly receiver;
    C3DDataDispatcher& base = receiver;
    base.TriangleVertexTexCoordIndex(4, 0);
    base.TriangleVertexTexCoordIndex(5, 1);
    EXPECT_EQ(receiver.seen, (std::vector<std::uint32_t>{4}));
    EXPECT_EQ(base.Reserved(1, nullptr), 0);
    EXPECT_EQ(base.GetHierarchyMode(), 0);
}

}  // namespace

namespace {

// A receiver that takes surfaces as they end (so the cache hands them over from a worker).
class StreamingRecorder : public RecordingDispatcher {
public:
    using RecordingDispatcher::RecordingDispatcher;
    bool TakesSurfacesAsTheyEnd() override { return true; }
};

// One object of `surfaces` surfaces; surface s uses positions 0..s+2, which arrive just before
// it, and normal `s` (normals arrive before the surface, or just after it when lateNormal is s).
void PlayObject(C3DDataDispatcher& cache, C3DImportFactory& factory, int surfaces, int lateNormal = -1)
{
    std::vector<C3DTagValueTree*> trees;
    auto tree = [&](const std::string& name) {
        C3DTagValueTree* t = factory.CreateTagValueTree();
        t->AddNewChild()->GetValue()->Set("name", name.c_str());
        trees.push_back(t);
        return t;
    };
    cache.BeginImport();
    cache.BeginObject();
    cache.Position(0, kA);
    cache.Position(1, kB);
    for (int s = 0; s < surfaces; ++s) {
        const float p[3] = {float(s), 2, 0};
        cache.Position(std::uint32_t(s + 2), p);
        const float n[3] = {0, 0, float(s)};
        if (s != lateNormal)
            cache.Normal(std::uint32_t(s), n);
        const float uv[4] = {float(s) / 8, 0.5f, 0, 0};
        cache.TexCoord(std::uint32_t(s), uv);
        cache.BeginSurface();
        // Past the first four, surfaces differ in what they declare and hold, so that one filled
        // again after another shows anything left over.
        const int vary = s < 4 ? 0 : s;
        if (vary % 3 != 2)
            cache.TexCoordSetName(0, "texcoord", 1);
        for (int t = 0; t < 2 + vary % 3; ++t) {
            cache.BeginTriangle();
            const std::uint32_t corners[3] = {0, 1, std::uint32_t(s + 2)};
            for (std::uint32_t corner : corners) {
                cache.TriangleVertexPositionIndex(corner);
                cache.TriangleVertexNormalIndex(std::uint32_t(s));
                cache.TriangleVertexTexCoordIndex(std::uint32_t(s), 0);
            }
            cache.EndTriangle(tree(t ? "odd" : "even"));
        }
        cache.EndSurface(s % 2 == 0, vary % 5 == 1, "mat", vary % 3 == 1 ? "back" : nullptr,
                         tree("s" + std::to_string(s)));
        if (s == lateNormal)
            cache.Normal(std::uint32_t(s), n);
    }
    cache.EndObject(tree("o"));
    cache.DefineMaterial(nullptr, nullptr);
    cache.EndImport(nullptr);
    for (C3DTagValueTree* t : trees)
        factory.DestroyTagValueTree(t);
}

// The trace without the list entries, whose place among the surfaces may differ.
std::string WithoutLists(const std::string& trace)
{
    std::string out;
    std::size_t start = 0;
    while (start < trace.size()) {
        std::size_t end = trace.find(' ', start);
        if (end == std::string::npos)
            end = trace.size();
        const std::string word = trace.substr(start, end - start);
        if (word[0] != 'P' && word[0] != 'N' && word[0] != 'T')
            out += (out.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return out;
}

}  // namespace

TEST_F(CacheTest, StreamedSurfacesArriveWithTheEntriesBeforeThemAndOtherwiseAsCached)
{
    RecordingDispatcher cached(C3DDataDispatcher::DISPATCH_POSITION_INDEX);
    StreamingRecorder streamed(C3DDataDispatcher::DISPATCH_POSITION_INDEX);
    {
        C3DCachedDispatcher a(&cached, 7, false), b(&streamed, 7, false);
        PlayObject(a, *factory, 2);
        PlayObject(b, *factory, 2);
    }
    const std::string surface0 =
        "BS TS0=texcoord/1 BT p0 W(0,0,0) U(0,0.5)/0 p1 W(0,0,0) U(0,0.5)/0 p2 W(0,0,0) "
        "U(0,0.5)/0 ET BT p0 W(0,0,0) U(0,0.5)/0 p1 W(0,0,0) U(0,0.5)/0 p2 W(0,0,0) "
        "U(0,0.5)/0 ET ES(mat,-,2)";
    const auto startsWith = [](const std::string& text, const std::string& start) {
        return text.compare(0, start.size(), start) == 0;
    };
    EXPECT_TRUE(startsWith(cached.trace, "BI BO P0(0,0,0) P1(1,0,0) P2(0,2,0) P3(1,2,0) BS")) << cached.trace;
    EXPECT_TRUE(
        startsWith(streamed.trace, "BI BO P0(0,0,0) P1(1,0,0) P2(0,2,0) " + surface0 + " P3(1,2,0) BS"))
        << streamed.trace;
    EXPECT_EQ(WithoutLists(streamed.trace), WithoutLists(cached.trace));
    ASSERT_EQ(streamed.surfaceTrees.size(), 2u);
    EXPECT_EQ(TreeText(streamed.surfaceTrees[1], "name"), "s1");
    ASSERT_EQ(streamed.objectTrees.size(), 1u);
    EXPECT_EQ(TreeText(streamed.objectTrees[0], "name"), "o");
}

TEST_F(CacheTest, ASurfaceNamingAnEntryNotYetReceivedWaitsForTheObjectsEnd)
{
    RecordingDispatcher cached(C3DDataDispatcher::DISPATCH_POSITION_INDEX);
    StreamingRecorder streamed(C3DDataDispatcher::DISPATCH_POSITION_INDEX);
    {
        C3DCachedDispatcher a(&cached, 7, false), b(&streamed, 7, false);
        PlayObject(a, *factory, 4, 1);
        PlayObject(b, *factory, 4, 1);
    }
    EXPECT_EQ(WithoutLists(streamed.trace), WithoutLists(cached.trace));
    // Surface 1's normal came after it ended: it is replayed with its value, not dropped.
    EXPECT_NE(streamed.trace.find("W(0,0,1)"), std::string::npos);
    // Surface 0 went ahead; the rest waited for the object's end, after every position.
    EXPECT_LT(streamed.trace.find("ES(mat,-,2)"), streamed.trace.find("P3("));
    EXPECT_GT(streamed.trace.find("BS", streamed.trace.find("ES(mat,-,2)")), streamed.trace.find("P5("));
}

// Many surfaces handed over while more arrive (more triangles than one hand-over to the worker
// holds, so a worker replays some while the rest are replayed when the object settles): what
// the receiver gets, on whichever thread, equals the cached replay.
TEST(CachedDispatcherThreads, ManyStreamedSurfacesEqualTheCachedReplay)
{
    std::unique_ptr<C3DImportFactory> factory = MakeFactory();
    constexpr int kSurfaces = 4000;
    for (int round = 0; round < 3; ++round) {
        RecordingDispatcher cached(0);
        StreamingRecorder streamed(0);
        {
            C3DCachedDispatcher a(&cached, 7, false), b(&streamed, 7, false);
            PlayObject(a, *factory, kSurfaces, round == 2 ? kSurfaces - 50 : -1);
            PlayObject(b, *factory, kSurfaces, round == 2 ? kSurfaces - 50 : -1);
        }
        EXPECT_EQ(streamed.trace, cached.trace);
        EXPECT_EQ(streamed.surfaceTrees.size(), std::size_t(kSurfaces));
    }
}

namespace {

// Takes surfaces as they end and fails at its first list entry, which the cache hands it on the
// replaying worker.
class FailingStreamRecorder : public StreamingRecorder {
public:
    using StreamingRecorder::StreamingRecorder;
    void Position(std::uint32_t, const float*) override
    {
        failed = true;
        throw std::bad_alloc();
    }
    std::atomic<bool> failed{false};
};

}  // namespace

// The replay of a handed-over surface throws on the worker while the importer's thread streams
// on: until the failure reaches it, that thread still compares new trees with the trees it kept
// last, which travelled with the failed hand-over. Those stay readable, and the failure ends the
// object at its next wait.
TEST_F(CacheTest, AReplayThatThrowsOnTheWorkerFailsTheObjectAndKeepsComparedTreesAlive)
{
    FailingStreamRecorder receiver(C3DDataDispatcher::DISPATCH_POSITION_INDEX);
    C3DCachedDispatcher cache(&receiver, 7, false);
    const auto triangle = [&](const C3DTagValueTree* tree) {
        cache.BeginTriangle();
        for (std::uint32_t corner = 0; corner < 3; ++corner)
            cache.TriangleVertexPositionIndex(corner);
        cache.EndTriangle(tree);
    };
    cache.BeginImport();
    cache.BeginObject();
    cache.Position(0, kA);
    cache.Position(1, kB);
    cache.Position(2, kC);
    cache.BeginSurface();
    // Enough triangles for the surface to go to the worker as soon as it ends.
    for (int t = 0; t < 8192; ++t)
        triangle(Tree("triangle"));
    cache.EndSurface(false, false, "mat", nullptr, Tree("surface", "first"));
    for (int waited = 0; waited < 5000 && !receiver.failed; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(receiver.failed);
    // Let the worker finish unwinding.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cache.BeginSurface();
    EXPECT_NO_THROW(triangle(Tree("triangle")));
    EXPECT_NO_THROW(triangle(Tree("surface", "first")));
    cache.EndSurface(false, false, "mat", nullptr, Tree("surface", "second"));
    EXPECT_THROW(cache.EndObject(Tree("object")), std::bad_alloc);
    // The cache is empty again: a new import starts from nothing.
    cache.ResetCache();
    EXPECT_EQ(receiver.trace.find("ES("), std::string::npos);
}
