// Importer keys, registration and the results of files that cannot be imported.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include <unistd.h>

#include "SceneioTestSupport.h"
#include "scene/graph/CSceneNode.h"
#include "sceneio/import/CGenericImport.h"
#include "sceneio/import/CSceneImporterFactory.h"
#include "sceneio/import/MatrixText.h"
#include "sceneio/import/ModelLoading.h"
#include "sceneio/import/SceneImportData.h"
#include "threedio/ThreedioTestSupport.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneioTest;

namespace {

// The key is the lower-case text after the last dot of the final path component, with surrounding
// blanks dropped. A name without a dot is its own key, and dots in folder names do not count:
// "/models/v1.2/carton" gives "carton", not "2/carton". Both slash and backslash separate folders.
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
    // The wide name is narrowed character by character for the message, which is enough because
    // the table holds only ASCII.
    for (const auto& c : cases)
        EXPECT_EQ(SceneImporterKey(c.name), c.key) << std::string(c.name, c.name + wcslen(c.name));
}

// Register returns whether the key was already taken. The second call returns true although its
// case differs, so keys are compared after folding. The import then asks for "carton", which
// nobody registered.
TEST(SceneImporterFactory, RegisterReplacesAndUnknownKeysGiveSeven)
{
    CSceneImporterFactory factory;
    EXPECT_FALSE(factory.Register(L"obj", [] { return CPtr<CSceneImporter>(); }));
    EXPECT_TRUE(factory.Register(L"OBJ", [] { return CPtr<CSceneImporter>(); }));
    SceneImportData data;
    // Starts at 0, so the 7 checked below can only have been written by Import.
    std::int32_t result = 0;
    factory.Import(result, L"/models/v1.2/carton", data, nullptr, CPtr<CProgressReporter>());
    EXPECT_EQ(result, 7);
}

// The text lists the matrix row by row with the translation last in each row, while CMatrix keeps
// it in elements 12 to 14. The fourth number, 7, therefore lands in m[12]. Any run of blanks, tabs
// or line breaks separates numbers, and fewer than sixteen is a failure.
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
        // Starting from zeros shows that a failed parse writes the identity itself. The row ending
        // in "x" also shows that the fifteen good numbers before it are not kept: its m[12] is 0,
        // not 7.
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
    // Starts as true, and the sizes as 0, so the values checked below must come from ImportModels.
    bool ok = true;
    float width = 0, height = 0;
    ViewSetupData view;
    TranspSettingsData transparency;
    std::vector<ModelLoadFailure> failures;
    ImportModels(result, ok, width, height, view, transparency, factory, &resolver.maker,
                 {"/nonexistent/a.obj", "b.unknown"}, &failures);
    EXPECT_FALSE(ok);
    // A load in which every file fails still hands back a scene, with a size of 1 by 1 and a
    // single child that carries "semantic" metadata.
    ASSERT_TRUE(result);
    EXPECT_EQ(width, 1.0f);
    EXPECT_EQ(height, 1.0f);
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].result, 7);  // nothing registered at all
    ASSERT_EQ(result->NumChildren(), 1u);
    EXPECT_NE(result->Child(0)->FindMetadata(L"semantic"), result->Child(0)->MetadataEnd());
}

}  // namespace

namespace {

// The model node of a one-object scene.
const CModel* FindModel(const CSceneNode& node)
{
    // Depth first, a node before its children, so the first geometry met is returned, or null when
    // there is none. The pointer leads into the scene, which the caller has to keep alive.
    if (node.HasGeometry())
        return &node.Geometry();
    for (unsigned i = 0; i < node.NumChildren(); ++i)
        if (const CModel* model = FindModel(*node.Child(i)))
            return model;
    return nullptr;
}

// The OBJ file at path loaded as the viewer loads it, its materials resolved and its images
// decoded through resolver.
CPtr<CSceneNode> ImportObj(Resolver& resolver, const std::string& path, bool& ok)
{
    CPtr<VEImagePoolCanvas> poolCanvas(new VEImagePoolCanvas(resolver.images));
    CSceneImporterFactory factory;
    // The creator captures by reference, which holds because the factory does not outlive this
    // function.
    factory.Register(L"obj", [&] {
        return CPtr<CSceneImporter>(
            new CGenericImport(resolver.images.Get(), poolCanvas, CPtr<CProgressReporter>()));
    });
    CPtr<CSceneNode> scene;
    float width = 0, height = 0;
    ViewSetupData view;
    TranspSettingsData transparency;
    // No lists for failures or warnings are passed, so ok is the caller's only word on whether the
    // load worked.
    ImportModels(scene, ok, width, height, view, transparency, factory, &resolver.maker, {path});
    return scene;
}

}  // namespace

// The scene builder takes each surface as it ends, from another thread, and makes its triangles
// on workers (a large surface in parts): a file of many surfaces, or of a few large ones, still
// arrives whole, every corner in its place and every triangle in its order.
TEST(ModelLoadingThreads, SurfacesOfAFileArriveWholeAndInOrder)
{
    // The first case ends 400 surfaces of two triangles each in quick succession. The second has
    // only two, but of 40000 triangles each.
    const struct {
        int surfaces;
        int quads;  // per surface, two triangles each
    } cases[] = {{400, 1}, {2, 20000}};
    for (const auto& c : cases) {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/quen-test-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        const std::string path = std::string(folder) + "/quads.obj";
        {
            // The enclosing block closes the stream, and so flushes it, before the import opens
            // the file.
            std::ofstream out(path);
            // Runs on across surfaces because OBJ indices count through the whole file. It also
            // serves as the x position, which makes each quad recognisable after the load.
            int quad = 0;
            for (int s = 0; s < c.surfaces; ++s) {
                out << "g part_" << s << "\n";
                out << "vn 0 0 " << (s % 2 ? -1 : 1) << "\n";
                for (int q = 0; q < c.quads; ++q, ++quad) {
                    // Bit 0 of k is the step in x and bit 1 the step in y, so corners 0 to 3 lie
                    // at (0,0), (1,0), (0,1) and (1,1) of the quad.
                    for (int k = 0; k < 4; ++k)
                        out << "v " << quad + (k & 1) << " " << (k >> 1) << " " << s % 7 << "\n"
                            << "vt " << 0.25 * (k & 1) << " " << 0.5 * (k >> 1) << "\n";
                    const int v = 4 * quad + 1, n = s + 1;
                    // The corners are named in the order 0, 1, 3, 2, which goes round the quad
                    // anticlockwise; 0, 1, 2, 3 would cross itself. Quad 2 writes vertices 9, 10,
                    // 12, 11.
                    out << "f " << v << "/" << v << "/" << n << " " << v + 1 << "/" << v + 1 << "/" << n
                        << " " << v + 3 << "/" << v + 3 << "/" << n << " " << v + 2 << "/" << v + 2 << "/"
                        << n << "\n";
                }
            }
        }
        Resolver resolver;
        bool ok = false;
        const CPtr<CSceneNode> scene = ImportObj(resolver, path, ok);
        // Cleaned up before the first assertion on the result, so a failed check leaves nothing
        // behind. The file goes first, since rmdir removes only an empty folder.
        std::remove(path.c_str());
        rmdir(folder);
        ASSERT_TRUE(ok);
        const CModel* model = FindModel(*scene);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->NumSurfaces(), std::size_t(c.surfaces));
        ASSERT_EQ(model->NumVertices(), std::size_t(4 * c.surfaces * c.quads));
        std::uint32_t quad = 0;
        for (int s = 0; s < c.surfaces; ++s) {
            const CSurface& surface = model->Surface(std::size_t(s));
            EXPECT_EQ(surface.Name(), "part_" + std::to_string(s));
            ASSERT_EQ(surface.NumTriangles(), std::size_t(2 * c.quads)) << s;
            // The comma runs ++t first, so quad grows after every second triangle: t going from 0
            // to 1 adds nothing, from 1 to 2 adds one. It is not reset between surfaces, matching
            // the numbering in the file.
            for (std::size_t t = 0; t < surface.NumTriangles(); ++t, quad += t % 2 == 0) {
                // Finished: face normal, owning surface, v flipped, tangent along u.
                const CTriangle& triangle = surface.Triangles()[t];
                // The face normal follows the winding, so it is +z even on odd surfaces, whose
                // corners carry the file's normal of -1 in z. The checks in these loops are fatal
                // so that one misplaced triangle does not produce thousands of messages.
                ASSERT_EQ(triangle.Normal(), CVector3(0, 0, 1)) << s << " " << t;
                ASSERT_EQ(&triangle.Surface(), &surface);
                for (int k = 0; k < 3; ++k) {
                    const CTriangleVertex& corner = surface.Triangles()[t].Corner(k);
                    ASSERT_EQ(corner.m_positionIndex / 4, quad) << "surface " << s << " triangle " << t;
                    // Undoes the numbering used when writing: position 11 is corner 3 of quad 2,
                    // so its x must be 3.
                    const std::uint32_t v = corner.m_positionIndex % 4;
                    const CVector3& p = model->Vertices()[corner.m_positionIndex];
                    ASSERT_EQ(p[0], float(quad + (v & 1)));
                    ASSERT_EQ(p[2], float(s % 7));
                    ASSERT_EQ(corner.m_normal[2], s % 2 ? -1.0f : 1.0f);
                    ASSERT_EQ(corner.m_texCoords.size(), 1u);
                    ASSERT_EQ(corner.m_texCoords[0][0], 0.25f * float(v & 1));
                    // The file's v is 0 or 0.5 and arrives as 1 or 0.5. These values are exact in
                    // a float, so they can be compared for equality; the tangent below gets a
                    // tolerance.
                    ASSERT_EQ(corner.m_texCoords[0][1], 1.0f - 0.5f * float(v >> 1));
                    ASSERT_GT(corner.m_tangent[0], 0.99f);
                }
            }
        }
    }
}

// A model that names one image in many materials decodes it once, and every material draws from
// one canvas of it, which the renderer then uploads once.
TEST(ModelLoading, MaterialsNamingOneImageShareOneDecodeAndOneCanvas)
{
    std::ifstream in(std::string(QUEN_TEST_DATA_DIR) + "/carton/carton.png", std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(png.empty());
    constexpr int kMaterials = 50;
    std::string obj = "mtllib m.mtl\nvt 0 0\nvt 1 0\nvt 0 1\n", mtl;
    for (int i = 0; i < kMaterials; ++i) {
        mtl += "newmtl m" + std::to_string(i) + "\nKd 1 1 1\nmap_Kd tex.png\n";
        obj += "v " + std::to_string(i) + " 0 0\nv " + std::to_string(i + 1) + " 0 0\nv " +
               std::to_string(i) + " 1 0\n";
    }
    // Each triangle has three positions of its own and shares the three texture coordinates:
    // material 4 writes "f 13/1 14/2 15/3".
    for (int i = 0; i < kMaterials; ++i)
        obj += "usemtl m" + std::to_string(i) + "\nf " + std::to_string(3 * i + 1) + "/1 " +
               std::to_string(3 * i + 2) + "/2 " + std::to_string(3 * i + 3) + "/3\n";
    ThreedioTest::TempFolder folder;
    folder.Write("tex.png", png);
    folder.Write("m.mtl", mtl);
    const std::string path = folder.Write("m.obj", obj);

    Resolver resolver;
    bool ok = false;
    const CPtr<CSceneNode> scene = ImportObj(resolver, path, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(1u, resolver.images->DecodeCount());
    const CModel* model = FindModel(*scene);
    ASSERT_NE(model, nullptr);
    std::set<const CShader*> shaders;
    std::set<const CCanvas*> canvases;
    for (std::size_t s = 0; s < model->NumSurfaces(); ++s) {
        const CPtr<CShader> shader = model->Surface(s).Shader(true);
        CPtr<CCanvas> diffuse;
        // Surfaces without a diffuse canvas are left out of both sets, so a material that lost its
        // image makes the shader count fall short of 50.
        if (shader && shader->GetCanvas("diffuse", diffuse) && diffuse) {
            shaders.insert(shader.Get());
            canvases.insert(diffuse.Get());
            EXPECT_EQ(1, diffuse->ColourProfile());  // untagged images are drawn as sRGB
        }
    }
    // Fifty different shaders beside one canvas show that the image is shared between materials,
    // and not that the materials were merged into one.
    EXPECT_EQ(std::size_t(kMaterials), shaders.size());
    EXPECT_EQ(1u, canvases.size());
}
