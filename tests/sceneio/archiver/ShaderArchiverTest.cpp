// Which kind a material's custom materials choose, what each fallback builds, and the way back.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>

#include "SceneioTestSupport.h"
#include "imaging/canvas/CCanvasF32.h"
#include "sceneio/archiver/BoardEdgeShaderFallback.h"
#include "sceneio/archiver/CShaderArchiver.h"
#include "sceneio/archiver/PrintModelShaderFallback.h"
#include "sceneio/archiver/SimpleMaterialShaderFallback.h"
#include "shaders/edge/CBoardEdgeShader.h"
#include "shaders/material/CSimpleMaterialShader.h"
#include "shaders/print/CPrintModelShader.h"
#include "threedio/materials/C3DCommonMaterial.h"
#include "threedio/materials/C3DCustomMaterial.h"
#include "threedio/materials/C3DImagePool.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneioTest;

namespace {

// Builds import-layer materials, turns them into shaders through the process-wide CShaderArchiver,
// and checks the kind, values and canvases that come out. Import tests fill a Materials fixture
// and call Create; export tests start from a shader, let a fallback write it into the fixture's
// material and pool, and most then call Create to read it back. Each test has its own factory,
// importer and pool, while the archiver singleton is shared by all of them, threads included. The
// factory is declared first because the members below are created from it.
struct Materials {
    std::unique_ptr<C3DImportFactory> factory = MakeFactory();
    CPtr<ImageImporter> images{new ImageImporter};
    VEImagePoolCanvas poolCanvas{images};
    C3DImagePool* pool = factory->CreateImagePool(images.Get());
    C3DCommonMaterial* material = factory->CreateCommonMaterial();
    // Runs before any member is destroyed, so the factory and the importer behind the pool are
    // still alive while the two raw pointers are handed back.
    ~Materials()
    {
        factory->DestroyCommonMaterial(material);
        factory->DestroyImagePool(pool);
    }
    void AddCustom(const char* profile, const char* type, const char* name = "custom")
    {
        C3DCustomMaterial* custom = factory->CreateCustomMaterial();
        custom->SetProfile(profile);
        custom->SetType(type);
        custom->SetExtraText(name);
        // Every custom carries the same marker value, so a test can tell whether parameters of a
        // custom material reached the shader, but not which of several customs supplied them.
        custom->SetScalar("border_gloss", 0.25f);
        material->AddCustomMaterial(custom);
        // The fixture gives up its custom right after adding it, so Create works only from what
        // the material itself holds.
        factory->DestroyCustomMaterial(custom);
    }
    // An 8-bit image of the given size and channel count in the pool; its id.
    int AddImage(uint32_t w, uint32_t h, uint32_t channels, uint8_t value)
    {
        CPtr<CCanvasU8> canvas(new CCanvasU8(w, h, channels, 0));
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (uint32_t c = 0; c < channels; ++c)
                    *canvas->PixelU8(x, y, c) = value;
        // All images share one file name in the pool, so tests tell them apart by the returned id
        // alone.
        return pool->AddImage(images->Adopt(canvas), "image.png");
    }
    CPtr<CShader> Create()
    {
        // Repeated on every call, so a test needs no setup of its own and may run alone or in any
        // order; registering again has to be harmless.
        CShaderArchiver::Instance()->RegisterDefaults();
        return CShaderArchiver::Instance()->CreateShader(material, pool, poolCanvas);
    }
};

// The rows fix the rule: the last custom material with a known profile and type wins, even across
// the two profiles, so edge followed by print gives print and print followed by edge gives edge.
// Profiles match whole and case-sensitively, which is why "quort" and "QUORTX" fall through. An
// unknown type, or no custom at all, ends in the simple material.
TEST(CShaderArchiver, ProfileAndTypeChooseTheKind)
{
    const struct {
        std::vector<std::pair<const char*, const char*>> customs;
        const char* kind;
    } cases[] = {
        {{{"QUORT", "CPrintModelShader"}}, "print"},
        {{{"QUORT_CUSTOM_MATERIAL", "CBoardEdgeShader"}, {"QUORT_CUSTOM_MATERIAL", "CPrintModelShader"}},
         "print"},
        {{{"QUORT_CUSTOM_MATERIAL", "CPrintModelShader"}, {"QUORT", "CBoardEdgeShader"}}, "edge"},
        {{{"quort", "CPrintModelShader"}}, "simple"},
        {{{"QUORTX", "CPrintModelShader"}}, "simple"},
        {{{"QUORT", "CMirrorShader"}}, "simple"},
        {{}, "simple"},
    };
    for (const auto& c : cases) {
        Materials m;
        for (const auto& custom : c.customs)
            m.AddCustom(custom.first, custom.second);
        CPtr<CShader> shader = m.Create();
        ASSERT_TRUE(shader);
        // The runtime type decides the label; "other" matches no row, so an unexpected shader
        // class fails the comparison below.
        const std::string kind = dynamic_cast<CPrintModelShader*>(shader.Get())       ? "print"
                                 : dynamic_cast<CBoardEdgeShader*>(shader.Get())      ? "edge"
                                 : dynamic_cast<CSimpleMaterialShader*>(shader.Get()) ? "simple"
                                                                                      : "other";
        // The number printed on failure is how many customs the row has, not its index; four rows
        // print 1.
        EXPECT_EQ(kind, c.kind) << c.customs.size();
        if (kind == "print") {
            float gloss = 0;
            EXPECT_TRUE(shader->GetFloat("border_gloss", gloss));
            EXPECT_FLOAT_EQ(gloss, 0.25f);
        }
    }
}

TEST(CShaderArchiver, FirstRegistrationOfANameStays)
{
    CShaderArchiver& archiver = *CShaderArchiver::Instance();
    // Makes sure the name is already taken, so the Register call below is a second registration
    // whichever test ran first.
    archiver.RegisterDefaults();
    ShaderFallback* before = archiver.Fallback(L"CSimpleMaterialShader");
    EXPECT_FALSE(
        archiver.Register(std::make_unique<CShaderCreator<CSimpleMaterialShader>>(L"CSimpleMaterialShader"),
                          std::make_unique<SimpleMaterialShaderFallback>()));
    // Compares addresses: the refused call must leave the very same fallback object in place, not
    // an equal replacement.
    EXPECT_EQ(archiver.Fallback(L"CSimpleMaterialShader"), before);
}

// Six threads resolve a shader at once. Each has its own Materials, so the archiver singleton and
// its registration are what they contend for.
TEST(CShaderArchiverThreads, ConcurrentFirstResolve)
{
    std::vector<std::thread> threads;
    // Atomic because the threads increment it concurrently; the workers only count successes, and
    // the assertion runs on the main thread after the joins.
    std::atomic<int> built{0};
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            Materials m;
            m.AddCustom("QUORT", "CBoardEdgeShader");
            if (dynamic_cast<CBoardEdgeShader*>(m.Create().Get()))
                ++built;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(built.load(), 6);
}

// With both channel maps present the joined canvas takes the larger extent on each axis: 300x200
// and 200x400 give 300x400. With one map or none it is 256x256, whatever the size of the single
// map. The result has two channels of four bytes each in every row.
TEST(ShaderFallbacks, PrintModelNormalMapTable)
{
    const struct {
        bool u, v;
        uint32_t w, h;
    } cases[] = {{true, true, 300, 400}, {true, false, 256, 256}, {false, false, 256, 256}};
    for (const auto& c : cases) {
        Materials m;
        C3DCustomMaterial* custom = m.factory->CreateCustomMaterial();
        custom->SetProfile("QUORT");
        custom->SetType("CPrintModelShader");
        if (c.u)
            custom->SetMap("calcNormal_chan0", "u.png", m.AddImage(300, 200, 3, 10), "texcoord", 2, 2);
        if (c.v)
            custom->SetMap("calcNormal_chan1", "v.png", m.AddImage(200, 400, 1, 20), "texcoord", 2, 2);
        m.material->AddCustomMaterial(custom);
        m.factory->DestroyCustomMaterial(custom);
        CPtr<CShader> shader = m.Create();
        CPtr<CCanvas> normal;
        ASSERT_TRUE(shader->GetCanvas("calcNormal", normal));
        ASSERT_TRUE(normal);
        EXPECT_EQ(normal->Width(), c.w);
        EXPECT_EQ(normal->Height(), c.h);
        EXPECT_EQ(normal->Channels(), 2u);
        EXPECT_EQ(normal->ElemSize(), 4u);
    }
}

// Model 0 keeps diffuse, specular and shininess; model 1 keeps diffuse and its texture but zeroes
// the other two; model 2 zeroes all three and drops the texture. The colours must still be
// readable in every model, as zero and not as missing.
TEST(ShaderFallbacks, SimpleMaterialShadingModels)
{
    const struct {
        int model;
        float diffuseRed, specularRed, shininess;
    } cases[] = {{0, 0.8f, 0.5f, 0.7f}, {1, 0.8f, 0.0f, 0.0f}, {2, 0.0f, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        Materials m;
        const float diffuse[4] = {0.8f, 0.1f, 0.1f, 1}, specular[4] = {0.5f, 0.5f, 0.5f, 1};
        m.material->SetColour(C3DCommonMaterial::COLOUR_DIFFUSE, diffuse);
        m.material->SetColour(C3DCommonMaterial::COLOUR_SPECULAR, specular);
        m.material->SetFloat(C3DCommonMaterial::FLOAT_SHININESS, 0.7f);
        m.material->SetShadingModel(c.model);
        m.material->SetTexture(C3DCommonMaterial::COLOUR_DIFFUSE, "d.png", m.AddImage(4, 4, 3, 99), "uv");
        m.material->SetWrap(2, 3);
        CPtr<CShader> shader = m.Create();
        Colour colour;
        ASSERT_TRUE(shader->GetColour("diffuse", colour));
        EXPECT_FLOAT_EQ(colour.Red(), c.diffuseRed) << c.model;
        ASSERT_TRUE(shader->GetColour("specular", colour));
        EXPECT_FLOAT_EQ(colour.Red(), c.specularRed) << c.model;
        // Starts at a value no row expects, so a getter that leaves it untouched fails instead of
        // passing as zero.
        float shininess = -1;
        shader->GetFloat("shininess", shininess);
        EXPECT_FLOAT_EQ(shininess, c.shininess) << c.model;
        CPtr<CCanvas> texture;
        shader->GetCanvas("diffuse", texture);
        EXPECT_EQ(bool(texture), c.model != 2) << c.model;
        if (c.model != 2) {
            // Wrap numbers become names on import: the 2 and 3 set above read back as WRAP and
            // MIRROR.
            std::string text;
            EXPECT_TRUE(shader->GetString("wrap_s", text));
            EXPECT_EQ(text, "WRAP");
            EXPECT_TRUE(shader->GetString("wrap_t", text));
            EXPECT_EQ(text, "MIRROR");
            EXPECT_TRUE(shader->GetString("diffuseTexCoordSemantic", text));
            EXPECT_EQ(text, "uv");
        }
    }
}

TEST(ShaderFallbacks, ExportThenImportGivesTheSameMaterial)
{
    Materials m;
    CPtr<CShader> original(new CSimpleMaterialShader);
    original->SetString("name", "lid");
    original->SetColour("diffuse", Colour(0.2f, 0.4f, 0.6f, 1.0f, 0));
    original->SetFloat("shininess", 0.3f);
    CPtr<CCanvas> texture(new CCanvasU8(8, 8, 3, 1));
    original->SetCanvas("diffuse", texture);
    original->SetString("wrap_s", "MIRROR");
    SimpleMaterialShaderFallback fallback;
    // A missing material or a missing pool makes Export return false. Both refusals run on the
    // same fixture that the third call then fills.
    EXPECT_FALSE(fallback.Export("CSimpleMaterialShader", nullptr, m.pool, original, m.factory.get()));
    EXPECT_FALSE(fallback.Export("CSimpleMaterialShader", m.material, nullptr, original, m.factory.get()));
    ASSERT_TRUE(fallback.Export("CSimpleMaterialShader", m.material, m.pool, original, m.factory.get()));
    EXPECT_STREQ(m.material->GetName(), "lid");
    CPtr<CShader> back = m.Create();
    Colour colour;
    ASSERT_TRUE(back->GetColour("diffuse", colour));
    EXPECT_FLOAT_EQ(colour.Green(), 0.4f);
    float shininess = 0;
    back->GetFloat("shininess", shininess);
    EXPECT_FLOAT_EQ(shininess, 0.3f);
    CPtr<CCanvas> canvas;
    ASSERT_TRUE(back->GetCanvas("diffuse", canvas));
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->Width(), 8u);
    std::string wrap;
    back->GetString("wrap_s", wrap);
    EXPECT_EQ(wrap, "MIRROR");
}

// Name, file, pool id and wrap numbers of every map of a custom material.
struct MapRecord {
    std::string file;
    // Minus one marks a number that was never filled in; zero would not do, since it is the clamp
    // mode the export test expects.
    int id = -1, wrapS = -1, wrapT = -1;
};
// Keyed by map name, so a repeated name keeps the later map. Entries that GetMapAt refuses are
// left out, and the texture coordinate set is read only because the call takes a buffer for it.
std::map<std::string, MapRecord> MapsOf(const C3DCustomMaterial& custom)
{
    std::map<std::string, MapRecord> maps;
    for (unsigned i = 0; i < custom.NumMaps(); ++i) {
        char name[256] = {}, file[256] = {}, set[256] = {};
        MapRecord record;
        if (custom.GetMapAt(i, name, sizeof name, file, sizeof file, &record.id, set, sizeof set,
                            &record.wrapS, &record.wrapT)) {
            record.file = file;
            maps[name] = record;
        }
    }
    return maps;
}

TEST(ShaderFallbacks, PrintModelExportSplitsAFloatNormalMapAndImportJoinsIt)
{
    Materials m;
    CPtr<CShader> original(new CPrintModelShader);
    original->SetString("name", "lid");
    // The sides differ and so do the two channel values, so swapped dimensions or swapped channels
    // would show after the round trip.
    CPtr<CCanvasF32> normal(new CCanvasF32(300, 200, 2));
    for (uint32_t y = 0; y < 200; ++y)
        for (uint32_t x = 0; x < 300; ++x) {
            *normal->PixelF32(x, y, 0) = 0.25f;
            *normal->PixelF32(x, y, 1) = 0.75f;
        }
    original->SetCanvas("calcNormal", CPtr<CCanvas>(normal));
    original->SetCanvas("calcDiffGrating", CPtr<CCanvas>(new CCanvasF32(4, 4, 1)));
    original->SetCanvas("calcDiffGratingFilter", CPtr<CCanvas>(new CCanvasU8(4, 4, 3, 0)));

    PrintModelShaderFallback fallback;
    ASSERT_TRUE(fallback.Export("CPrintModelShader", m.material, m.pool, original, m.factory.get()));
    ASSERT_EQ(m.material->NumCustomMaterials(), 1u);
    const auto maps = MapsOf(*m.material->GetCustomMaterial(0));
    // The two-channel map must not also appear under its own name; only its two halves are
    // written.
    EXPECT_EQ(maps.count("calcNormal"), 0u);
    const struct {
        const char* map;
        const char* file;
        uint32_t elemSize, channels;
    } expected[] = {{"calcNormal_chan0", "lid_calcNormal_chan0.png", 1, 1},
                    {"calcNormal_chan1", "lid_calcNormal_chan1.png", 1, 1},
                    {"calcDiffGrating", "lid_calcDiffGrating.exr", 4, 1},
                    {"calcDiffGratingFilter", "lid_calcDiffGratingFilter.png", 1, 3}};
    // File names are the shader's name, an underscore and the map name. Float data stays four
    // bytes per element in an .exr, while byte data and the split normal channels go to .png at
    // one byte. The count is asserted first because maps.at throws on an absent name.
    for (const auto& e : expected) {
        ASSERT_EQ(maps.count(e.map), 1u) << e.map;
        const MapRecord& record = maps.at(e.map);
        EXPECT_EQ(record.file, e.file);
        EXPECT_EQ(record.wrapS, 0) << e.map;  // the print model lists no wrap names: clamp
        EXPECT_EQ(record.wrapT, 0) << e.map;
        EXPECT_STREQ(m.pool->GetImageName(record.id), e.file);
        // Follows the stored id through the pool to the importer's canvas, so the id in the map
        // must lead to the pixels actually written.
        const CPtr<CCanvas> image = m.images->Canvas(m.pool->GetImage(record.id));
        ASSERT_TRUE(image) << e.map;
        EXPECT_EQ(image->ElemSize(), e.elemSize) << e.map;
        EXPECT_EQ(image->Channels(), e.channels) << e.map;
    }

    CPtr<CShader> back = m.Create();
    ASSERT_TRUE(dynamic_cast<CPrintModelShader*>(back.Get()));
    CPtr<CCanvas> joined;
    ASSERT_TRUE(back->GetCanvas("calcNormal", joined));
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->Width(), 300u);
    EXPECT_EQ(joined->Height(), 200u);
    ASSERT_EQ(joined->Channels(), 2u);
    ASSERT_EQ(joined->ElemSize(), 4u);
    // The halves were stored in eight bits, where a unit range has steps of about 0.004, so the
    // floats return only approximately; 0.02 leaves room for a few steps.
    EXPECT_NEAR(*joined->PixelF32(17, 33, 0), 0.25f, 0.02f);
    EXPECT_NEAR(*joined->PixelF32(17, 33, 1), 0.75f, 0.02f);
}

// The edge shader has one wrap setting for both directions, so MIRROR in wrap_st must come out as
// 3 in wrapS and in wrapT alike.
TEST(ShaderFallbacks, BoardEdgeExportWritesItsMapsWithTheEdgeWrapMode)
{
    Materials m;
    CPtr<CShader> original(new CBoardEdgeShader);
    original->SetString("name", "edge");
    original->SetString("wrap_st", "MIRROR");
    original->SetCanvas("mask", CPtr<CCanvas>(new CCanvasU8(4, 4, 1, 0)));
    BoardEdgeShaderFallback fallback;
    ASSERT_TRUE(fallback.Export("CBoardEdgeShader", m.material, m.pool, original, m.factory.get()));
    const auto maps = MapsOf(*m.material->GetCustomMaterial(0));
    ASSERT_EQ(maps.count("mask"), 1u);
    EXPECT_EQ(maps.at("mask").file, "edge_mask.png");
    EXPECT_EQ(maps.at("mask").wrapS, 3);
    EXPECT_EQ(maps.at("mask").wrapT, 3);
}

}  // namespace
