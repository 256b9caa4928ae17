// Scenes whose nodes share one another: what sharing multiplies is bounded for every walk.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "../../threedio/zel/ZelContainerBuilder.h"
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
    explicit LimitsScope(std::uint64_t nodes, std::uint64_t triangles,
                         std::uint64_t surfaces = CInstanceBudget::Limits().surfaces)
    {
        CInstanceBudget::Limits limits;
        limits.nodes = nodes;
        limits.triangles = triangles;
        limits.surfaces = surfaces;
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

// Loads the first of the files (name and bytes), written with the others into a folder of their own.
Loaded LoadFiles(const std::vector<std::pair<std::string, std::string>>& files)
{
    char folder[] = "/tmp/quen-instancing-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    for (const auto& file : files)
        std::ofstream(std::string(folder) + "/" + file.first, std::ios::binary) << file.second;
    const std::string path = std::string(folder) + "/" + files.front().first;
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
    for (const auto& file : files)
        std::remove((std::string(folder) + "/" + file.first).c_str());
    rmdir(folder);
    return loaded;
}

Loaded Load(const std::string& document)
{
    return LoadFiles({{"shared.dae", document}});
}

std::size_t ModelsOf(const Loaded& loaded)
{
    CModelGatherVisitor gather;
    loaded.scene->Accept(gather);
    return gather.Models()->size();
}

}  // namespace

TEST(InstancingLimits, SharingThatMultipliesPastTheLimitsFailsTheLoad)
{
    // Four places per level, twenty levels: a few kilobytes naming 4^20 triangles. The default
    // limits stop it while the scene is built, before any walk of it: first the surface
    // placements, each drawn on its own every frame.
    const std::string document = SharedLevelsDocument(20, 4);
    EXPECT_LT(document.size(), 4096u);
    const Loaded deep = Load(document);
    EXPECT_FALSE(deep.ok);
    EXPECT_EQ(deep.result, 3);
    EXPECT_EQ(deep.reason, "shared nodes multiply the scene past 4096 placed surfaces");

    // Two places per level, twelve and thirteen levels: one copy of a surface in every place.
    // 2^12 placements are the most the default allows; 2^13 are refused, however few nodes and
    // triangles they are.
    EXPECT_TRUE(Load(SharedLevelsDocument(12, 2)).ok);
    const Loaded wide = Load(SharedLevelsDocument(13, 2));
    EXPECT_FALSE(wide.ok);
    EXPECT_EQ(wide.reason, "shared nodes multiply the scene past 4096 placed surfaces");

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
        std::uint64_t nodes, triangles, surfaces;
        bool ok;
    } cases[] = {
        {1000, 63, 63, true},  // 4^3 - 1 copies of a one-sided triangle, 214 nodes: just within
        {1000, 62, 1000, false},
        {100, 1000, 1000, false},
        {1000, 1000, 62, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nodes) + " nodes, " + std::to_string(c.triangles) + " triangles, " +
                     std::to_string(c.surfaces) + " surfaces");
        LimitsScope scope(c.nodes, c.triangles, c.surfaces);
        EXPECT_EQ(Load(SharedLevelsDocument(3, 4)).ok, c.ok);
    }
}

TEST(InstancingLimits, WhatTheFileHoldsIsNotHeldToTheCopyLimits)
{
    // 200 entries listed once, then 40 listings of a one-triangle entry: 239 triangles and 478
    // placed sides in all, but only 39 copies (78 sides).
    ThreedioTest::ZelContainerBuilder builder;
    std::string info = "<?xml version=\"1.0\"?>\n<info>\n<objfiles>\n";
    for (int i = 0; i < 200; ++i) {
        const std::string name = "b" + std::to_string(i) + ".obj";
        info += "<objfile>\n<filename>" + name + "</filename>\n</objfile>\n";
        builder.AddPlain(name, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    }
    for (int i = 0; i < 40; ++i)
        info += "<objfile>\n<filename>a.obj</filename>\n</objfile>\n";
    builder.AddPlain("info.xml", info + "</objfiles>\n</info>\n");
    builder.AddPlain("a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    LimitsScope scope(1000, 39, 78);
    const Loaded loaded = LoadFiles({{"model.zel", builder.Build()}});
    EXPECT_TRUE(loaded.ok) << loaded.result << " " << loaded.reason;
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

TEST(InstancingLimits, ReferencesBetweenDocumentsCountAsSharedCopies)
{
    // f0 places f1#n four times, f1 places f2#n four times, ...: 4^4 copies of one triangle. Each
    // document is imported once; its further places share what it brought.
    const std::vector<std::pair<std::string, std::string>> files = ReferenceLevelsDocuments(4, 4);
    const Loaded shared = LoadFiles(files);
    ASSERT_TRUE(shared.ok) << shared.reason;
    EXPECT_EQ(ModelsOf(shared), 1u);
    LimitsScope scope(1000000, 254);
    const Loaded refused = LoadFiles(files);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.result, 3);
    EXPECT_EQ(refused.reason, "shared nodes multiply the scene past 254 triangles");
}

TEST(InstancingLimits, AZelEntryListedAgainCountsAsASharedCopy)
{
    ThreedioTest::ZelContainerBuilder builder;
    std::string info = "<?xml version=\"1.0\"?>\n<info>\n<objfiles>\n";
    for (int i = 0; i < 40; ++i)
        info += "<objfile>\n<filename>a.obj</filename>\n</objfile>\n";
    builder.AddPlain("info.xml", info + "</objfiles>\n</info>\n");
    builder.AddPlain("a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const Loaded shared = LoadFiles({{"model.zel", builder.Build()}});
    ASSERT_TRUE(shared.ok) << shared.result << " " << shared.reason;
    EXPECT_EQ(ModelsOf(shared), 1u);
    {
        LimitsScope scope(1000, 38);
        const Loaded refused = LoadFiles({{"model.zel", builder.Build()}});
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.reason, "shared nodes multiply the scene past 38 triangles");
    }
    // The surface of an OBJ file is two-sided: drawn once a side, it counts twice in every place.
    {
        LimitsScope scope(1000, 1000, 78);
        EXPECT_TRUE(LoadFiles({{"model.zel", builder.Build()}}).ok);
    }
    LimitsScope scope(1000, 1000, 77);
    const Loaded refused = LoadFiles({{"model.zel", builder.Build()}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.reason, "shared nodes multiply the scene past 77 placed surfaces");
}
