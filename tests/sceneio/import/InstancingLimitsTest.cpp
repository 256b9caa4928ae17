// Scenes whose nodes share one another: what sharing multiplies is bounded for every walk.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "InstancingSupport.h"
#include "SceneioTestSupport.h"
#include "scene/graph/CModelGatherVisitor.h"
#include "scene/graph/CSceneNode.h"
#include "sceneio/import/CGenericImport.h"
#include "sceneio/import/CInstanceBudget.h"
#include "sceneio/import/CSceneImporterFactory.h"
#include "sceneio/import/ModelLoading.h"
#include "sceneio/import/SceneImportData.h"
#include "sceneio/materials/VEImagePoolCanvas.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneioTest;

namespace {

// Sets the limits for one test and puts the defaults back.
struct LimitsScope {
    explicit LimitsScope(std::uint64_t nodes, std::uint64_t triangles)
    {
        CInstanceBudget::Limits limits;
        limits.nodes = nodes;
        limits.triangles = triangles;
        CInstanceBudget::SetLimits(limits);
    }
    ~LimitsScope() { CInstanceBudget::SetLimits(CInstanceBudget::Limits()); }
};

// Loads the document as the render tool does (import, then centring by the scene's bounds).
struct Loaded {
    bool ok = false;
    std::int32_t result = 0;
    std::string reason;
    CPtr<CSceneNode> scene;
};

Loaded Load(const std::string& document)
{
    char folder[] = "/tmp/quen-instancing-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/shared.dae";
    std::ofstream(path) << document;
    Resolver resolver;
    CPtr<VEImagePoolCanvas> poolCanvas(new VEImagePoolCanvas(resolver.images));
    CSceneImporterFactory factory;
    RegisterModelImporters(factory, resolver.images, poolCanvas, CPtr<CProgressReporter>());
    Loaded loaded;
    float width = 0, height = 0;
    ViewSetupData view;
    TranspSettingsData transparency;
    std::vector<ModelLoadFailure> failures;
    ImportModels(loaded.scene, loaded.ok, width, height, view, transparency, factory, &resolver.maker, {path},
                 &failures);
    if (!failures.empty()) {
        loaded.result = failures.front().result;
        loaded.reason = failures.front().reason;
    }
    std::remove(path.c_str());
    rmdir(folder);
    return loaded;
}

}  // namespace

TEST(InstancingLimits, SharingThatMultipliesPastTheLimitsFailsTheLoad)
{
    // Four places per level, twenty levels: a few kilobytes naming 4^20 triangles. The default
    // limits stop it while the scene is built, before any walk of it.
    const std::string document = SharedLevelsDocument(20, 4);
    EXPECT_LT(document.size(), 4096u);
    const Loaded deep = Load(document);
    EXPECT_FALSE(deep.ok);
    EXPECT_EQ(deep.result, 3);
    EXPECT_EQ(deep.reason, "shared nodes multiply the scene past 250000 nodes");

    // A modest sharing loads, shared: one model, placed 4^3 times.
    const Loaded shallow = Load(SharedLevelsDocument(3, 4));
    ASSERT_TRUE(shallow.ok);
    CModelGatherVisitor gather;
    shallow.scene->Accept(gather);
    EXPECT_EQ(gather.Models()->size(), 1u);
}

TEST(InstancingLimits, EachLimitIsASetting)
{
    struct Case {
        std::uint64_t nodes, triangles;
        bool ok;
    } cases[] = {
        {1000, 64, true},  // 4^3 triangles and 214 nodes: just within
        {1000, 63, false},
        {100, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nodes) + " nodes, " + std::to_string(c.triangles) + " triangles");
        LimitsScope scope(c.nodes, c.triangles);
        EXPECT_EQ(Load(SharedLevelsDocument(3, 4)).ok, c.ok);
    }
}

TEST(InstancingLimits, ANodePlacedInsideItselfFailsTheStream)
{
    std::unique_ptr<C3DImportFactory> factory = MakeFactory();
    Resolver resolver;
    SceneImportData data;
    CGenericImport builder;
    builder.BeginStream(data, &resolver.maker);
    builder.BeginImport();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    builder.BeginSceneNode("a", identity);
    builder.InstanceNode("a", nullptr);
    builder.EndSceneNode(nullptr);
    builder.EndImport(nullptr);
    EXPECT_EQ(builder.StreamResult(), 3);
    ASSERT_EQ(data.m_root->NumChildren(), 1u);
    EXPECT_EQ(data.m_root->Child(0)->NumChildren(), 0u);
}
