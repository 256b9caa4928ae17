// Importer keys, registration and the results of files that cannot be imported.

#include <gtest/gtest.h>

#include <fstream>

#include "SceneioTestSupport.h"
#include "sceneio/import/CSceneImporterFactory.h"
#include "sceneio/import/MatrixText.h"
#include "sceneio/import/ModelLoading.h"
#include "sceneio/import/SceneImportData.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneioTest;

namespace {

TEST(SceneImporterKey, Table)
{
    const struct {
        const wchar_t* name;
        const wchar_t* key;
    } cases[] = {
        {L"Box.OBJ", L"obj"},        {L"  /a/Box.OBJ \t", L"obj"}, {L"zae", L"zae"},
        {L"a.tar.Zel", L"zel"},      {L"README", L"readme"},       {L"/models/v1.2/carton", L"carton"},
        {L"C:\\x.y\\file", L"file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SceneImporterKey(c.name), c.key) << std::string(c.name, c.name + wcslen(c.name));
}

TEST(SceneImporterFactory, RegisterReplacesAndUnknownKeysGiveSeven)
{
    CSceneImporterFactory factory;
    EXPECT_FALSE(factory.Register(L"obj", [] { return CPtr<CSceneImporter>(); }));
    EXPECT_TRUE(factory.Register(L"OBJ", [] { return CPtr<CSceneImporter>(); }));
    SceneImportData data;
    std::int32_t result = 0;
    factory.Import(result, L"/models/v1.2/carton", data, nullptr, CPtr<CProgressReporter>());
    EXPECT_EQ(result, 7);
}

TEST(MatrixText, Table)
{
    const struct {
        const char* text;
        bool ok;
        float m12;  // row 3, column 0: the translation in x
    } cases[] = {
        {"1 0 0 7 0 1 0 0 0 0 1 0 0 0 0 1", true, 7},
        {"  1  0 0 7\n0 1 0 0\t\t0 0 1 0  0 0 0 1  ", true, 7},
        {"1 0 0 0 1 0 0 0 1", false, 0},
        {"1 0 0", false, 0},
        {"1 0 0 7 0 1 0 0 0 0 1 0 0 0 0 x", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        CMatrix m = CMatrix::Zero();
        EXPECT_EQ(ParseMatrixText(c.text, m), c.ok) << c.text;
        EXPECT_EQ(m[12], c.m12) << c.text;
        EXPECT_EQ(m[0], 1.0f) << c.text;  // a failure keeps the identity, never zeros
    }
}

TEST(ModelLoading, FailedFilesAreSkippedAndReported)
{
    CSceneImporterFactory factory;
    Resolver resolver;
    CPtr<CSceneNode> result;
    bool ok = true;
    float width = 0, height = 0;
    ViewSetupData view;
    TranspSettingsData transparency;
    std::vector<ModelLoadFailure> failures;
    ImportModels(result, ok, width, height, view, transparency, factory, &resolver.maker,
                 {"/nonexistent/a.obj", "b.unknown"}, &failures);
    EXPECT_FALSE(ok);
    ASSERT_TRUE(result);
    EXPECT_EQ(width, 1.0f);
    EXPECT_EQ(height, 1.0f);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].result, 7);  // nothing registered at all
    ASSERT_EQ(result->NumChildren(), 1u);
    EXPECT_NE(result->Child(0)->FindMetadata(L"semantic"), result->Child(0)->MetadataEnd());
}

}  // namespace
