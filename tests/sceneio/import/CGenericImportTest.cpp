// Scripted event streams into the scene builder: what each stream leaves in the scene.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "SceneioTestSupport.h"
#include "scene/graph/CModelGatherVisitor.h"
#include "scene/graph/CSceneNode.h"
#include "sceneio/import/CGenericImport.h"
#include "sceneio/import/SceneImportData.h"
#include "threedio/materials/C3DCommonMaterial.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneioTest;

namespace {

// Drives one stream: the root open, then whatever the case sends, then EndImport.
struct Stream {
    // Members are destroyed in reverse order, so the builder goes first, then the data it fills,
    // the resolver whose maker it was given and the factory. Keep this order when adding members.
    std::unique_ptr<C3DImportFactory> factory = MakeFactory();
    Resolver resolver;
    SceneImportData data;
    CGenericImport builder;

    // BeginStream hands over the target data and the shader maker before BeginImport opens the
    // root. A case therefore starts with the root as the current node, and an object sent without
    // BeginSceneNode lands on the root itself.
    Stream()
    {
        builder.BeginStream(data, &resolver.maker);
        builder.BeginImport();
    }
    // Sends three complete corners, each as a position index, a normal and a texture coordinate.
    // The indices are passed on unchecked, so a case can name positions that do not exist.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, unsigned texSet = 0)
    {
        builder.BeginTriangle();
        for (std::uint32_t i : {a, b, c}) {
            builder.TriangleVertexPositionIndex(i);
            const float n[3] = {0, 0, 1};
            builder.TriangleVertexNormal(n);
            const float st[4] = {0.25f, 0.5f, 0, 0};
            builder.TriangleVertexTexCoord(st, texSet);
        }
        builder.EndTriangle(nullptr);
    }
    // One object with a unit triangle in one surface of the given front material.
    void Object(const char* material = nullptr, unsigned texSet = 0)
    {
        builder.BeginObject();
        const float p[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        for (std::uint32_t i = 0; i < 3; ++i)
            builder.Position(i, p[i]);
        // The positions go in before the surface opens, so indices 0 to 2 exist by the time the
        // triangle names them.
        builder.BeginSurface();
        Triangle(0, 1, 2, texSet);
        builder.EndSurface(false, false, material, nullptr, nullptr);
        builder.EndObject(nullptr);
    }
    // The material is destroyed right after DefineMaterial, so the builder cannot rely on the
    // pointer later. Surfaces refer to the material by name, and the red value tells two materials
    // of one name apart.
    void Material(const char* name, float red)
    {
        C3DCommonMaterial* material = factory->CreateCommonMaterial();
        material->SetName(name);
        const float rgba[4] = {red, 0, 0, 1};
        material->SetColour(C3DCommonMaterial::COLOUR_DIFFUSE, rgba);
        builder.DefineMaterial(material, nullptr);
        factory->DestroyCommonMaterial(material);
    }
    void End() { builder.EndImport(nullptr); }
    // Dereferences the root unchecked: call it after End and, as ScriptedStreams does, after
    // asserting that a root exists.
    CSceneNode& Root() { return *data.m_root; }
};

// The identity reads the same in row and column order, so cases that use it say nothing about
// transposing; the NaN case covers that.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The send step runs before EndImport and the check step after it, both on the same Stream. The
// name goes into the failure trace.
struct StreamCase {
    const char* name;
    std::function<void(Stream&)> send;
    std::function<void(Stream&)> check;
};

// The cases are independent, as each runs on a fresh Stream. A failed ASSERT inside a lambda
// leaves just that lambda, so the cases after it still run.
const StreamCase kStreams[] = {
    {"identity matrix gives a node without transform",
     [](Stream& s) {
         s.builder.BeginSceneNode("a", kIdentity);
         s.builder.EndSceneNode(nullptr);
     },
     [](Stream& s) {
         ASSERT_EQ(s.Root().NumChildren(), 1u);
         EXPECT_FALSE(s.Root().Child(0)->HasTransform());
     }},
    {"a NaN in the matrix keeps the transform, transposed",
     [](Stream& s) {
         float m[16];
         std::copy(kIdentity, kIdentity + 16, m);
         m[3] = 5;  // column order: row 3, column 0
         m[5] = std::numeric_limits<float>::quiet_NaN();
         s.builder.BeginSceneNode("a", m);
         s.builder.EndSceneNode(nullptr);
     },
     [](Stream& s) {
         ASSERT_EQ(s.Root().NumChildren(), 1u);
         CPtr<CSceneNode> node = s.Root().Child(0);
         ASSERT_TRUE(node->HasTransform());
         // Index 3 is column 0, row 3 as sent. Stored by rows it becomes 3 * 4 + 0 = 12, while
         // index 5 lies on the diagonal and stays where it is.
         EXPECT_EQ(node->Transform()[12], 5.0f);
         // A NaN is unequal even to itself, so this needs isnan; an equality check could not pass.
         EXPECT_TRUE(std::isnan(node->Transform()[5]));
     }},
    {"two objects in one node: the second becomes a child",
     [](Stream& s) {
         s.builder.BeginSceneNode("a", kIdentity);
         s.Object();
         s.Object();
         s.builder.EndSceneNode(nullptr);
     },
     [](Stream& s) {
         CPtr<CSceneNode> node = s.Root().Child(0);
         EXPECT_TRUE(node->HasGeometry());
         ASSERT_EQ(node->NumChildren(), 1u);
         EXPECT_TRUE(node->Child(0)->HasGeometry());
     }},
    {"an instanced node is shared, not copied",
     [](Stream& s) {
         s.builder.BeginSceneNode("part", kIdentity);
         s.Object();
         s.builder.EndSceneNode(nullptr);
         s.builder.BeginSceneNode("holder", kIdentity);
         s.builder.InstanceNode("part", nullptr);
         // No node has this name, so the call must add nothing. That is why the holder is expected
         // to have one child after two InstanceNode calls.
         s.builder.InstanceNode("unknown", nullptr);
         s.builder.EndSceneNode(nullptr);
     },
     [](Stream& s) {
         ASSERT_EQ(s.Root().NumChildren(), 2u);
         ASSERT_EQ(s.Root().Child(1)->NumChildren(), 1u);
         // Comparing the pointers proves that both places hold the very same node; an equal copy
         // would fail here.
         EXPECT_EQ(s.Root().Child(1)->Child(0).Get(), s.Root().Child(0).Get());
         CModelGatherVisitor gather;
         s.Root().Accept(gather);
         // The walk can reach the part under the root and again under the holder, yet its model is
         // gathered once.
         EXPECT_EQ(gather.Models()->size(), 1u);
     }},
    {"texture coordinates of set 2 pad sets 0 and 1", [](Stream& s) { s.Object(nullptr, 2); },
     [](Stream& s) {
         const CModel& model = s.Root().Geometry();
         ASSERT_EQ(model.Surface(0).NumTriangles(), 1u);
         const auto& coords = model.Surface(0).Triangles()[0].Corner(0).m_texCoords;
         // Coordinates sent for set 2 alone give a list of 2 + 1 = 3 entries. The sets that were
         // skipped are filled with zeros, and the sent 0.25 stays at index 2.
         ASSERT_EQ(coords.size(), 3u);
         EXPECT_EQ(coords[1][0], 0.0f);
         EXPECT_EQ(coords[2][0], 0.25f);
     }},
    {"two materials named alike share the first one's shader",
     [](Stream& s) {
         s.Material("red", 1.0f);
         s.Material("red", 0.0f);
         s.Object("red");
         s.builder.BeginSceneNode("b", kIdentity);
         s.Object("red");
         s.builder.EndSceneNode(nullptr);
     },
     [](Stream& s) {
         CPtr<CShader> a = s.Root().Geometry().Surface(0).Shader(true);
         CPtr<CShader> b = s.Root().Child(0)->Geometry().Surface(0).Shader(true);
         ASSERT_TRUE(a);
         EXPECT_EQ(a.Get(), b.Get());
         Colour diffuse;
         ASSERT_TRUE(a->GetColour("diffuse", diffuse));
         // The first "red" has a red part of 1 and the second 0, so this value shows which
         // definition won. The pointer comparison above would also pass if both surfaces used the
         // second.
         EXPECT_FLOAT_EQ(diffuse.Red(), 1.0f);
     }},
    {"a surface without material gets the default simple material", [](Stream& s) { s.Object(); },
     [](Stream& s) {
         const CSurface& surface = s.Root().Geometry().Surface(0);
         EXPECT_TRUE(surface.Tags().Contains(L"mat=defaultMat"));
         EXPECT_EQ(surface.Shader(true).Get(), s.resolver.maker.DefaultShader().Get());
     }},
    {"an out-of-range corner index is malformed and never reaches the model",
     [](Stream& s) {
         s.builder.BeginObject();
         const float p[3] = {0, 0, 0};
         s.builder.Position(0, p);
         s.builder.BeginSurface();
         // One position exists, so index 0 is good while 7 and the largest 32-bit value are not.
         // The latter would wrap to 0 if a bounds check added one to it.
         s.Triangle(0, 7, 0xFFFFFFFFu);
         s.builder.EndSurface(false, false, nullptr, nullptr, nullptr);
         s.builder.EndObject(nullptr);
     },
     [](Stream& s) {
         EXPECT_EQ(s.builder.StreamResult(), 3);
         // The bad triangle is dropped but its surface stays, empty, so the scene can still be
         // inspected although the stream's result is 3.
         EXPECT_EQ(s.Root().Geometry().Surface(0).NumTriangles(), 0u);
     }},
    {"triangles begun and never ended, or ended short, never reach the model; the others keep "
     "their corners",
     [](Stream& s) {
         s.builder.BeginObject();
         const float p[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
         for (std::uint32_t i = 0; i < 4; ++i)
             s.builder.Position(i, p[i]);
         s.builder.BeginSurface();
         s.builder.BeginTriangle();  // begun again before it ends
         // If this corner leaked into the next triangle, that one would begin 3, 1, 3 instead of
         // the expected 1, 3, 2.
         s.builder.TriangleVertexPositionIndex(3);
         s.Triangle(1, 3, 2);
         s.builder.BeginTriangle();  // two corners only
         s.builder.TriangleVertexPositionIndex(0);
         s.builder.TriangleVertexPositionIndex(1);
         s.builder.EndTriangle(nullptr);
         s.builder.BeginTriangle();  // still open when the surface ends
         s.builder.TriangleVertexPositionIndex(2);
         s.builder.EndSurface(false, false, nullptr, nullptr, nullptr);
         s.builder.EndObject(nullptr);
     },
     [](Stream& s) {
         EXPECT_EQ(s.builder.StreamResult(), 3);
         const CSurface& surface = s.Root().Geometry().Surface(0);
         ASSERT_EQ(surface.NumTriangles(), 1u);
         const CTriangle& t = surface.Triangles()[0];
         EXPECT_EQ(t.Corner(0).m_positionIndex, 1u);
         EXPECT_EQ(t.Corner(1).m_positionIndex, 3u);
         EXPECT_EQ(t.Corner(2).m_positionIndex, 2u);
         // The abandoned corners sent positions but no normal or texture coordinate. If the two
         // were matched up by a running count, the last corner would no longer get its own values.
         EXPECT_EQ(t.Corner(2).m_normal, CVector3(0, 0, 1));
         EXPECT_EQ(t.Corner(2).m_texCoord, CVector2(0.25f, 0.5f));
     }},
    {"closing more nodes than were opened keeps the root",
     [](Stream& s) {
         // No node is open besides the root, so both calls are surplus. The object sent afterwards
         // must still find the root as its node.
         s.builder.EndSceneNode(nullptr);
         s.builder.EndSceneNode(nullptr);
         s.Object();
     },
     [](Stream& s) { EXPECT_TRUE(s.Root().HasGeometry()); }},
};

TEST(CGenericImport, ScriptedStreams)
{
    for (const StreamCase& c : kStreams) {
        SCOPED_TRACE(c.name);
        Stream stream;
        c.send(stream);
        stream.End();
        // Root dereferences this pointer, so a missing root has to stop the test before the check
        // runs.
        ASSERT_TRUE(stream.data.m_root);
        c.check(stream);
    }
}

TEST(CGenericImport, ModelTransformIsReadAndDescriptionPrefixed)
{
    Stream s;
    Tree tree(*s.factory);
    tree.Add("description", "modelXform");
    // The sixteen numbers are separated by runs of spaces, a line break and a tab, with blanks at
    // both ends, so the reader has to accept any mix of white space.
    tree.Add("modelXform", "  1 0 0 0\n\t0 1 0 0   0 0 1 0 4 5 6 1 ");
    s.builder.BeginSceneNode("m", kIdentity);
    s.builder.EndSceneNode(tree.Get());
    Tree other(*s.factory);
    other.Add("description", "imported_other");
    s.builder.BeginSceneNode("n", kIdentity);
    s.builder.EndSceneNode(other.Get());
    s.End();
    CPtr<CSceneNode> node = s.Root().Child(0);
    const auto description = node->FindMetadata(L"description");
    ASSERT_NE(description, node->MetadataEnd());
    // A description without the prefix gains "imported_", while the second node's "imported_other"
    // already has it and must not get it twice. Copying character by character into a narrow
    // string is enough for these ASCII texts.
    EXPECT_EQ(std::string(description->second.begin(), description->second.end()), "imported_modelXform");
    const auto second = s.Root().Child(1)->FindMetadata(L"description");
    EXPECT_EQ(std::string(second->second.begin(), second->second.end()), "imported_other");
}

TEST(CGenericImport, LatinOneNamesDoNotFailTheStream)
{
    Stream s;
    // The byte E9 is a Latin-1 letter but an incomplete sequence in UTF-8. The name must still
    // become the one wide character U+00E9, and the surface must still find its material by it.
    s.Material("caf\xe9", 1.0f);
    s.Object("caf\xe9");
    s.End();
    EXPECT_TRUE(s.Root().Geometry().Surface(0).Tags().Contains(L"mat=caf\u00e9"));
    EXPECT_NE(s.Root().Geometry().Surface(0).Shader(true).Get(), s.resolver.maker.DefaultShader().Get());
}

TEST(CGenericImport, ListImportExtensions)
{
    EXPECT_EQ(CGenericImport::ListImportExtensions(nullptr), 0u);
    std::vector<std::wstring> list;
    const unsigned n = CGenericImport::ListImportExtensions(&list);
    // The list starts empty, so the returned count must equal its size. With a null list the count
    // is 0.
    EXPECT_EQ(n, list.size());
    EXPECT_NE(std::find(list.begin(), list.end(), L"obj"), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), L"zel"), list.end());
}

}  // namespace

// Thousands of small surfaces, a surface larger than a worker's share and a few more small ones
// in one object: each surface gets its own triangles in order, finished and linked to it,
// whichever worker made them.
TEST(CGenericImportThreads, SmallAndLargeSurfacesKeepTheirOwnTriangles)
{
    Stream s;
    s.builder.BeginObject();
    constexpr std::uint32_t kPositions = 20000;
    for (std::uint32_t i = 0; i < kPositions; ++i) {
        // The y value alternates between 0 and 1, so three consecutive positions never lie on one
        // line and each triangle has a proper normal along z.
        const float p[3] = {float(i), float(i % 2), 0};
        s.builder.Position(i, p);
    }
    // This makes 5004 surfaces: 5000 of two triangles, one of 40000, then 1, 3 and 1, so small
    // surfaces lie on both sides of the large one.
    std::vector<std::size_t> sizes(5000, 2);
    sizes.push_back(40000);
    sizes.insert(sizes.end(), {1, 3, 1});
    // Gives the first position index expected for triangle t of a surface: surface 3, triangle 1
    // gives 3 * 7 + 1 = 22. The remainder by 19998 keeps a + 2 at 19999 or less, the last
    // position. Neighbouring surfaces start 7 apart, so a triangle in the wrong surface or order
    // shows.
    const auto first = [](std::size_t surface, std::size_t t) {
        return std::uint32_t((surface * 7 + t) % (kPositions - 2));
    };
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        s.builder.BeginSurface();
        for (std::size_t t = 0; t < sizes[k]; ++t) {
            const std::uint32_t a = first(k, t);
            s.Triangle(a, a + 1, a + 2);
        }
        s.builder.EndSurface(false, false, nullptr, nullptr, nullptr);
    }
    s.builder.EndObject(nullptr);
    s.End();
    const CModel& model = s.Root().Geometry();
    ASSERT_EQ(model.NumSurfaces(), sizes.size());
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        const CSurface& surface = model.Surface(k);
        ASSERT_EQ(surface.NumTriangles(), sizes[k]) << k;
        for (std::size_t t = 0; t < sizes[k]; ++t) {
            const CTriangle& triangle = surface.Triangles()[t];
            ASSERT_EQ(triangle.Corner(0).m_positionIndex, first(k, t)) << k << " " << t;
            ASSERT_EQ(triangle.SurfaceIndex(), std::int32_t(k));
            // The winding flips with the parity of the first index, so z may be 1 or -1 and just
            // its size is compared.
            ASSERT_EQ(std::fabs(triangle.Normal()[2]), 1.0f);
        }
    }
}
