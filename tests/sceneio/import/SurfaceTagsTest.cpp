// Surface flags to tags, print areas, and coincident groups collected per object.

#include <gtest/gtest.h>

#include "SceneioTestSupport.h"
#include "scene/graph/CSceneNode.h"
#include "sceneio/import/CGenericImport.h"
#include "sceneio/import/SceneImportData.h"
#include "threedio/materials/C3DCommonMaterial.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneioTest;

namespace {

// Checks what a surface gets from its flags, material names and tag tree: its tags, print area
// marks, coincident group and the shaders of its two sides. ObjectStream opens an import with one
// object and three positions, each Surface call adds a triangle with its own flags and tree, and
// Finish closes the object and the import and hands back the model. Call Finish once, after the
// last surface and after any materials are defined, since the tests read their results from the
// model it returns.
struct TagCase {
    bool twoSided, reverse, printed, printedFront, printedBack;
    const char* back;
    // The order here does not matter, as the test sorts both lists.
    std::vector<std::wstring> tags;
};

// Copies the tags into a vector the test can sort, leaving the surface's own set alone.
std::vector<std::wstring> TagsOf(const CSurface& surface)
{
    return std::vector<std::wstring>(surface.Tags().begin(), surface.Tags().end());
}

// Ends surfaces of one object; each gets a triangle so the model is kept.
struct ObjectStream {
    std::unique_ptr<C3DImportFactory> factory = MakeFactory();
    Resolver resolver;
    SceneImportData data;
    CGenericImport builder;
    ObjectStream()
    {
        // The calls nest: stream, import, object. The positions come before any surface, whose
        // triangles refer to them by index.
        builder.BeginStream(data, &resolver.maker);
        builder.BeginImport();
        builder.BeginObject();
        const float p[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        for (std::uint32_t i = 0; i < 3; ++i)
            builder.Position(i, p[i]);
    }
    // Each surface reuses positions 0 to 2, so surfaces differ only in the arguments given here. A
    // null name means no material on that side, and a null tree means no extra settings.
    void Surface(bool twoSided, bool reverse, const char* front, const char* back,
                 const C3DTagValueTree* tree)
    {
        builder.BeginSurface();
        builder.BeginTriangle();
        for (std::uint32_t i = 0; i < 3; ++i)
            builder.TriangleVertexPositionIndex(i);
        builder.EndTriangle(nullptr);
        builder.EndSurface(twoSided, reverse, front, back, tree);
    }
    // The object closes before the import that holds it. The returned model belongs to this
    // struct's data, so the reference is good only while the ObjectStream lives.
    const CModel& Finish()
    {
        builder.EndObject(nullptr);
        builder.EndImport(nullptr);
        return data.m_root->Geometry();
    }
};

// Each case passes a null front material, which is tagged as defaultMat. Unprinted surfaces are
// tagged front, and back as well when two-sided. Printing changes the sides: printed with no side
// named gives front alone even when two-sided, and printed_back gives back alone on a one-sided
// surface. The fourth case also gets reverse-back-textures although its reverse flag is false.
TEST(SurfaceTags, FlagsToTags)
{
    const TagCase cases[] = {
        {false, false, false, false, false, nullptr, {L"1-sided", L"front", L"mat=defaultMat"}},
        {true, false, false, false, false, nullptr, {L"2-sided", L"back", L"front", L"mat=defaultMat"}},
        {true,
         true,
         false,
         false,
         false,
         "b",
         {L"2-sided", L"back", L"backMat=b", L"front", L"mat=defaultMat", L"reverse-back-textures"}},
        {true,
         false,
         true,
         false,
         false,
         nullptr,
         {L"2-sided", L"front", L"mat=defaultMat", L"printed", L"reverse-back-textures"}},
        {false, false, true, false, true, nullptr, {L"1-sided", L"back", L"mat=defaultMat", L"printed"}},
    };
    for (const TagCase& c : cases) {
        // Finish ends the import, so each case needs a stream of its own and its surface is number
        // 0.
        ObjectStream s;
        Tree tree(*s.factory);
        tree.AddBool("printed", c.printed);
        tree.AddBool("printed_front", c.printedFront);
        tree.AddBool("printed_back", c.printedBack);
        s.Surface(c.twoSided, c.reverse, nullptr, c.back, tree.Get());
        std::vector<std::wstring> expected = c.tags;
        std::sort(expected.begin(), expected.end());
        std::vector<std::wstring> got = TagsOf(s.Finish().Surface(0));
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
    }
}

// The first area seen, A, is the main print. Surface 1 names another area and is marked as an
// extra print, while surface 2 returns to A and is not.
TEST(SurfaceTags, PrintAreasMarkExtraPrints)
{
    ObjectStream s;
    for (const char* id : {"A", "B", "A", "with space"}) {
        Tree tree(*s.factory);
        tree.AddBool("printed", true);
        tree.Add("print_area_id", id);
        s.Surface(false, false, "m", nullptr, tree.Get());
    }
    const CModel& model = s.Finish();
    EXPECT_FALSE(model.Surface(0).Tags().Contains(L"extra_printed"));
    EXPECT_TRUE(model.Surface(1).Tags().Contains(L"extra_printed"));
    EXPECT_FALSE(model.Surface(2).Tags().Contains(L"extra_printed"));
    EXPECT_TRUE(model.Surface(0).Tags().Contains(EscapeTag(L"print_area_id=A")));
    // The key and value are escaped together as one tag, so the expected text goes through
    // EscapeTag as a whole; the id with a space exercises that.
    EXPECT_TRUE(model.Surface(3).Tags().Contains(EscapeTag(L"print_area_id=with space")));
}

// Groups are ordered by their number in the file, not by first appearance. Number 5 comes first
// but 3 is lower, so group 0 holds surface 1 and group 1 holds surfaces 0 and 2.
TEST(SurfaceTags, CoincidentGroupsInAscendingNumber)
{
    ObjectStream s;
    const struct {
        int group;
        bool glue;
    } surfaces[] = {{5, false}, {3, true}, {5, false}};
    for (const auto& g : surfaces) {
        Tree tree(*s.factory);
        C3DTagValueTree* extras = tree.Add("extras", "QUORT_COINCIDENT_GROUP");
        s.factory.get();
        // Either key supplies the group number, and both kinds are sorted into one list of groups.
        tree.AddInt(g.glue ? "gluegroupid" : "coincidentGroup", g.group, extras);
        C3DTagValueTree* tags = tree.Add("coincidentGroupTags", "", extras);
        tree.Add("tag", g.glue ? "glue" : "layer", tags);
        s.Surface(false, false, nullptr, nullptr, tree.Get());
    }
    const CModel& model = s.Finish();
    ASSERT_EQ(model.NumCoincidentGroups(), 2u);
    std::vector<std::uint32_t> first, second;
    for (auto it = model.GroupSurfacesBegin(0); it != model.GroupSurfacesEnd(0); ++it)
        first.push_back(it.Index());
    for (auto it = model.GroupSurfacesBegin(1); it != model.GroupSurfacesEnd(1); ++it)
        second.push_back(it.Index());
    EXPECT_EQ(first, std::vector<std::uint32_t>({1}));
    EXPECT_EQ(second, std::vector<std::uint32_t>({0, 2}));
    // A surface keeps the number from the file, 3 or 5, and not the group's index 0 or 1.
    EXPECT_EQ(model.Surface(1).CoincidentGroup(), 3);
    EXPECT_EQ(model.Surface(2).CoincidentGroup(), 5);
}

// The shader each side gets at the end of the import: a material's name for its shader,
// "default" for the default simple material, "" for none.
TEST(SurfaceShaders, FrontAndBackFromTheMaterialNames)
{
    struct Case {
        bool twoSided;
        const char* front;
        const char* back;
        const char* frontShader;
        const char* backShader;
    } const cases[] = {
        {false, "red", nullptr, "red", ""},
        {true, "red", nullptr, "red", "red"},  // the front shader serves the back too
        {true, "red", "blue", "red", "blue"},
        {false, "red", "blue", "red", "blue"},
        // Only the back resolves: the front stays without a shader.
        {true, "nope", "blue", "", "blue"},
        {true, nullptr, "blue", "", "blue"},
        {false, "nope", "blue", "", "blue"},
        // Nothing resolves: the default simple material, on the back only when two-sided.
        {true, "nope", "gone", "default", "default"},
        {false, "nope", nullptr, "default", ""},
        {false, nullptr, nullptr, "default", ""},
    };
    ObjectStream stream;
    // All cases share one object, so surface i belongs to case i.
    for (const Case& c : cases)
        stream.Surface(c.twoSided, false, c.front, c.back, nullptr);
    // The materials arrive after the surfaces that name them, so names can be matched to shaders
    // only later. Each material is destroyed once defined, and Finish can use only what
    // DefineMaterial took from it.
    for (const char* name : {"red", "blue"}) {
        C3DCommonMaterial* material = stream.factory->CreateCommonMaterial();
        material->SetName(name);
        stream.builder.DefineMaterial(material, nullptr);
        stream.factory->DestroyCommonMaterial(material);
    }
    const CModel& model = stream.Finish();
    // The maker returns the same default shader each time, so comparing pointers is enough to
    // recognise it.
    const CPtr<CShader> fallback = stream.resolver.maker.DefaultShader();
    auto nameOf = [&](const CPtr<CShader>& shader) {
        // A missing shader is handled first, because the name lookup below dereferences it.
        if (!shader)
            return std::string();
        if (shader.Get() == fallback.Get())
            return std::string("default");
        std::string name;
        shader->GetString("name", name);
        return name;
    };
    // Stops before the loop indexes surfaces that are not there, and shows that surfaces with
    // identical triangles are not merged.
    ASSERT_EQ(model.NumSurfaces(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // True asks for the front side's shader and false for the back's.
        EXPECT_EQ(nameOf(model.Surface(i).Shader(true)), c.frontShader) << i;
        EXPECT_EQ(nameOf(model.Surface(i).Shader(false)), c.backShader) << i;
    }
}

}  // namespace
