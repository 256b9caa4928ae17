// Which kind a material's custom materials choose, what each fallback builds, and the way back.

#include <gtest/gtest.h>

#include <thread>

#include "SceneioTestSupport.h"
#include "imaging/canvas/CCanvasF32.h"
#include "sceneio/archiver/CShaderArchiver.h"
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

struct Materials {
    std::unique_ptr<C3DImportFactory> factory = MakeFactory();
    CPtr<ImageImporter> images{new ImageImporter};
    VEImagePoolCanvas poolCanvas{images};
    C3DImagePool* pool = factory->CreateImagePool(images.Get());
    C3DCommonMaterial* material = factory->CreateCommonMaterial();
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
        custom->SetScalar("border_gloss", 0.25f);
        material->AddCustomMaterial(custom);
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
        return pool->AddImage(images->Adopt(canvas), "image.png");
    }
    CPtr<CShader> Create()
    {
        CShaderArchiver::Instance()->RegisterDefaults();
        return CShaderArchiver::Instance()->CreateShader(material, pool, poolCanvas);
    }
};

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
        const std::string kind = dynamic_cast<CPrintModelShader*>(shader.Get())       ? "print"
                                 : dynamic_cast<CBoardEdgeShader*>(shader.Get())      ? "edge"
                                 : dynamic_cast<CSimpleMaterialShader*>(shader.Get()) ? "simple"
                                                                                      : "other";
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
    archiver.RegisterDefaults();
    ShaderFallback* before = archiver.Fallback(L"CSimpleMaterialShader");
    EXPECT_FALSE(
        archiver.Register(std::make_unique<CShaderCreator<CSimpleMaterialShader>>(L"CSimpleMaterialShader"),
                          std::make_unique<SimpleMaterialShaderFallback>()));
    EXPECT_EQ(archiver.Fallback(L"CSimpleMaterialShader"), before);
}

TEST(CShaderArchiverThreads, ConcurrentFirstResolve)
{
    std::vector<std::thread> threads;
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
        float shininess = -1;
        shader->GetFloat("shininess", shininess);
        EXPECT_FLOAT_EQ(shininess, c.shininess) << c.model;
        CPtr<CCanvas> texture;
        shader->GetCanvas("diffuse", texture);
        EXPECT_EQ(bool(texture), c.model != 2) << c.model;
        if (c.model != 2) {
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

}  // namespace
