// What a load stages is bounded by its allowance, copies of every kind by the shared-copy limits,
// and a load that runs out of memory says so.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "InstancingSupport.h"
#include "SceneioTestSupport.h"
#include "core/FailingAllocation.h"
#include "core/memory/CLoadAllowance.h"
#include "sceneio/import/CInstanceBudget.h"
#include "sceneio/import/CSceneImporterFactory.h"
#include "sceneio/import/ModelLoading.h"
#include "sceneio/materials/VEImagePoolCanvas.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneioTest;

namespace {

constexpr std::uint64_t kMegabyte = std::uint64_t(1) << 20;

struct StagedLoad {
    bool ok = false;
    std::string reason;
};

// Loads the document as the render tool does; failAfter >= 0 makes an allocation of this thread
// fail that far into the load.
StagedLoad LoadStaged(const std::string& document, int failAfter = -1)
{
    char folder[] = "/tmp/quen-staged-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/model.dae";
    std::ofstream(path, std::ios::binary) << document;
    Resolver resolver;
    CPtr<VEImagePoolCanvas> poolCanvas(new VEImagePoolCanvas(resolver.images));
    CSceneImporterFactory factory;
    RegisterModelImporters(factory, resolver.images, poolCanvas, CPtr<CProgressReporter>());
    StagedLoad loaded;
    CPtr<CSceneNode> scene;
    float width = 0, height = 0;
    ViewSetupData view;
    TranspSettingsData transparency;
    std::vector<ModelLoadFailure> failures;
    FailAllocationAfter(failAfter);
    ImportModels(scene, loaded.ok, width, height, view, transparency, factory, &resolver.maker, {path},
                 &failures);
    FailAllocationAfter(-1);
    if (!failures.empty())
        loaded.reason = ModelLoadFailureText(failures.front());
    std::filesystem::remove_all(folder);
    return loaded;
}

// Sets a geometry allowance for one test and puts the defaults back.
struct GeometryLimitScope {
    explicit GeometryLimitScope(std::uint64_t bytes)
    {
        CLoadAllowance::Limits limits;
        limits.geometryBytes = bytes;
        CLoadAllowance::SetLimits(limits);
    }
    ~GeometryLimitScope() { CLoadAllowance::SetLimits(CLoadAllowance::Limits()); }
};

}  // namespace

TEST(StagedGeometryLimits, EveryCornerOfEverySetIsChargedToTheLoad)
{
    GeometryLimitScope scope(kMegabyte);
    // Two sets: a few hundred kilobytes staged. Four hundred sets at one offset: every corner
    // carries as many as a corner can, megabytes from a few kilobytes.
    const StagedLoad two = LoadStaged(StagedDocument(1000, 2, {""}));
    EXPECT_TRUE(two.ok) << two.reason;
    const StagedLoad many = LoadStaged(StagedDocument(1000, 400, {""}));
    EXPECT_FALSE(many.ok);
    EXPECT_EQ(many.reason,
              "a safety limit was reached: the staged geometry would take more than 1 MB; raise it with the "
              "render tool's --load-limits geometry=MB or the viewer's "
              "QUENBRIDGE_LOAD_LIMITS=geometry=MB (none lifts it)");
}

TEST(StagedGeometryLimits, MirroredPlacementsCountAsSharedCopies)
{
    // Ten mirrored placements of a 100-triangle geometry: sent once, nine copies of 100 triangles.
    const std::vector<std::string> mirrored(10, "-1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
    const std::string document = StagedDocument(100, 1, mirrored);
    CInstanceBudget::Limits limits;
    limits.triangles = 900;
    CInstanceBudget::SetLimits(limits);
    const StagedLoad within = LoadStaged(document);
    EXPECT_TRUE(within.ok) << within.reason;
    limits.triangles = 899;
    CInstanceBudget::SetLimits(limits);
    const StagedLoad past = LoadStaged(document);
    CInstanceBudget::SetLimits(CInstanceBudget::Limits());
    EXPECT_FALSE(past.ok);
    EXPECT_EQ(
        past.reason.rfind("a safety limit was reached: the shared copies add more than 899 triangles", 0), 0u)
        << past.reason;
}

TEST(StagedGeometryLimits, ALoadThatRunsOutOfMemorySaysSo)
{
    // Failures at several depths of the load: each that fails the load names the memory it took.
    const std::string document = StagedDocument(200, 2, {"", "-1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"});
    const std::regex outOfMemory("the import ran out of memory after [0-9]+ MB");
    int failed = 0;
    for (int skip : {40, 200, 1000, 3000, 6000}) {
        SCOPED_TRACE(skip);
        const StagedLoad loaded = LoadStaged(document, skip);
        if (loaded.ok)
            continue;
        ++failed;
        EXPECT_TRUE(std::regex_match(loaded.reason, outOfMemory)) << loaded.reason;
    }
    EXPECT_GT(failed, 0);
}
