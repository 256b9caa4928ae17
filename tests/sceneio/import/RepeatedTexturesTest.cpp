// A texture that a load names many times costs what naming it once costs: a file or a container
// entry is decoded once, charged to the image limits once, and one that fails fails once, each
// naming still listed with its reason.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "SceneioTestSupport.h"
#include "imaging/CodecTestSupport.h"
#include "scene/graph/CSceneNode.h"
#include "sceneio/import/CGenericImport.h"
#include "sceneio/import/CSceneImporterFactory.h"
#include "sceneio/import/ModelLoading.h"
#include "sceneio/materials/CImageLimits.h"
#include "threedio/ThreedioTestSupport.h"
#include "threedio/collada/ColladaRecorder.h"
#include "threedio/zel/ZelContainerBuilder.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneioTest;

namespace {

// The range constructor copies every byte, zero bytes included, so a PNG held in the string keeps
// its full length when written to a file or container.
std::string Text(const CodecTest::Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Three channels of 32 by 32 make 3072 decoded bytes. The container test works out its image limit
// from the same figures, so a change of size here has to be made there too.
std::string PrintPng()
{
    CodecTest::PngFixture print;
    print.width = print.height = 32;
    print.rows = CodecTest::Gradient(32, 32, 3);
    return Text(CodecTest::EncodePng(print));
}

// An OBJ of one triangle per material and the library giving each of them the maps named.
struct ObjWithMaps {
    // The three texture coordinates are shared by all triangles, and the mtllib line fixes the
    // name under which a test must save mtl: m.mtl, beside the OBJ or in the same container.
    std::string obj = "mtllib m.mtl\nvt 0 0\nvt 1 0\nvt 0 1\n";
    std::string mtl;

    // Each entry of maps is a whole MTL line such as "map_Kd bad.png", repeated in every material.
    // An empty list gives plain materials, for a test that needs only obj.
    ObjWithMaps(int materials, const std::vector<std::string>& maps)
    {
        for (int i = 0; i < materials; ++i) {
            const std::string n = std::to_string(i);
            mtl += "newmtl m" + n + "\nKd 1 1 1\n";
            for (const std::string& map : maps)
                mtl += map + "\n";
            obj += "v " + n + " 0 0\nv " + std::to_string(i + 1) + " 0 0\nv " + n + " 1 0\n";
        }
        // Faces follow all the vertices and use OBJ's file-wide indices, which count from 1.
        // Material i owns positions 3i+1 to 3i+3, so material 2 writes "f 7/1 8/2 9/3".
        for (int i = 0; i < materials; ++i)
            obj += "usemtl m" + std::to_string(i) + "\nf " + std::to_string(3 * i + 1) + "/1 " +
                   std::to_string(3 * i + 2) + "/2 " + std::to_string(3 * i + 3) + "/3\n";
    }
};

std::string ZelInfo()
{
    // The filename has to match the name under which the tests add the model entry, a.obj.
    return "<info><objfiles><objfile><filename>a.obj</filename></objfile></objfiles></info>";
}

// Walks the whole subtree and adds to what the arguments already hold, so the caller starts the
// counts at zero. Canvases are told apart by address, which means the scene must stay alive while
// the set is compared.
void CollectCanvases(const CSceneNode& node, std::set<const CCanvas*>& canvases, std::size_t& textured,
                     std::size_t& surfaces)
{
    if (node.HasGeometry()) {
        const CModel& model = node.Geometry();
        for (std::size_t s = 0; s < model.NumSurfaces(); ++s) {
            ++surfaces;
            const CPtr<CShader> shader = model.Surface(s).Shader(true);
            CPtr<CCanvas> diffuse;
            // A surface without a diffuse canvas still counts in surfaces but not in textured, so
            // a lost map shows as a difference between the two counts.
            if (shader && shader->GetCanvas("diffuse", diffuse) && diffuse) {
                ++textured;
                canvases.insert(diffuse.Get());
            }
        }
    }
    for (unsigned i = 0; i < node.NumChildren(); ++i)
        CollectCanvases(*node.Child(i), canvases, textured, surfaces);
}

// The model at path loaded as the viewer loads it, its images decoded through resolver.
CPtr<CSceneNode> Load(Resolver& resolver, const std::string& path, std::vector<std::string>& warnings)
{
    // The pool canvas and the importers below work on the resolver's own image pool, which is why
    // a test can read DecodeCount from the resolver after the load.
    CPtr<VEImagePoolCanvas> poolCanvas(new VEImagePoolCanvas(resolver.images));
    CSceneImporterFactory factory;
    // The creators capture poolCanvas and resolver by reference. That holds because the factory is
    // local and is used only by the ImportModels call below.
    for (const wchar_t* extension : {L"obj", L"zel", L"dae"})
        factory.Register(extension, [&] {
            return CPtr<CSceneImporter>(
                new CGenericImport(resolver.images.Get(), poolCanvas, CPtr<CProgressReporter>()));
        });
    CPtr<CSceneNode> scene;
    bool ok = false;
    float width = 0, height = 0;
    ViewSetupData view;
    TranspSettingsData transparency;
    std::vector<ModelLoadFailure> failures;
    ImportModels(scene, ok, width, height, view, transparency, factory, &resolver.maker, {path}, &failures,
                 &warnings);
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed load is
    // recorded here and the scene is still returned. The check for an empty list keeps front()
    // from being called on nothing.
    EXPECT_TRUE(ok) << (failures.empty() ? "" : failures.front().reason);
    return scene;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t Occurrences(const std::string& text, const std::string& word)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

}  // namespace

TEST(RepeatedTextures, AFailingTextureIsDecodedOncePerLoadAndListedWithItsReason)
{
    const std::string bad = Text(CodecTest::PngMissingLastRow(64));
    std::vector<std::string> everySlot;
    // Six slots in each of six materials make 36 namings of bad.png in the OBJ, against the single
    // decode expected below.
    for (const char* slot : {"map_Ka", "map_Kd", "map_Ks", "map_d", "map_Ns", "bump"})
        everySlot.push_back(std::string(slot) + " bad.png");
    const ObjWithMaps model(6, everySlot);
    ThreedioTest::TempFolder folder;
    folder.Write("obj/bad.png", bad);
    folder.Write("obj/m.mtl", model.mtl);
    const std::string obj = folder.Write("obj/a.obj", model.obj);
    folder.Write("dae/bad.png", bad);
    const std::string dae = folder.Write("dae/a.dae", ColladaTest::MaterialsShowingOneImage("bad.png", 12));
    // The two containers hold the same four entries, compressed here and plain in the next, so
    // both ways of storing an entry go through the same checks.
    ThreedioTest::ZelContainerBuilder packed;
    packed.AddCompressed("info.xml", ZelInfo());
    packed.AddCompressed("a.obj", model.obj);
    packed.AddCompressed("m.mtl", model.mtl);
    packed.AddCompressed("bad.png", bad);
    const std::string zel = folder.Write("packed.zel", packed.Build());
    ThreedioTest::ZelContainerBuilder stored;
    stored.AddPlain("info.xml", ZelInfo());
    stored.AddPlain("a.obj", model.obj);
    stored.AddPlain("m.mtl", model.mtl);
    stored.AddPlain("bad.png", bad);
    const std::string plainZel = folder.Write("stored.zel", stored.Build());

    for (const std::string& path : {obj, dae, zel, plainZel}) {
        SCOPED_TRACE(path);
        // A fresh resolver for each path starts with its own pool, so decodes made for one format
        // cannot hide or add to those of another.
        Resolver resolver;
        std::vector<std::string> warnings;
        Load(resolver, path, warnings);
        // The decode fails, yet it counts: the figure is of attempts, not of images obtained.
        EXPECT_EQ(1u, resolver.images->DecodeCount());
        std::string text;
        for (const std::string& warning : warnings)
            text += warning + "\n";
        // The warnings are joined first, so the count covers the whole list: the name may stand in
        // one place only, however many slots use it.
        EXPECT_EQ(1u, Occurrences(text, "bad.png")) << text;
        EXPECT_EQ(1u, Occurrences(text, "it is not a PNG image that can be decoded")) << text;
        // A new load tries the file again.
        resolver.images->Clear();
        warnings.clear();
        Load(resolver, path, warnings);
        // Clear forgets the failed image but not the count, so the second load's single attempt
        // brings the total to 2.
        EXPECT_EQ(2u, resolver.images->DecodeCount());
    }
}

// A container's texture entry has no path of its own: it is known by its bytes, so materials
// naming it, under one name or several pointing at the same bytes, share one decode, one canvas
// and one charge to the image limits.
TEST(RepeatedTextures, AContainerEntryNamedByManyMaterialsIsDecodedAndChargedOnce)
{
    const std::string print = PrintPng();
    const CImageLimits saved = CImageLimits::Current();
    CImageLimits limits = saved;
    // This is 4608 bytes. One charge of 3072 fits, while a second would make 6144 and go over, so
    // charging the print again for another material would break the load's limit.
    limits.loadBytes = 32 * 32 * 3 * 3 / 2;  // one and a half of the print
    CImageLimits::Set(limits);
    constexpr int kMaterials = 40;
    ThreedioTest::TempFolder folder;
    std::vector<std::string> paths;
    for (bool compressed : {true, false}) {
        // Half the materials name the print as "b.png", an entry sharing the bytes of "p.png".
        std::string mtl;
        for (int i = 0; i < kMaterials; ++i)
            mtl += "newmtl m" + std::to_string(i) + "\nKd 1 1 1\nmap_Kd " + (i % 2 ? "b" : "p") + ".png\n";
        // Only the geometry is taken from here. ObjWithMaps gives all its materials the same maps,
        // so the library with alternating names is written by hand above.
        const ObjWithMaps geometry(kMaterials, {});
        ThreedioTest::ZelContainerBuilder zel;
        // Returning a reference lets the caller change the entry inside the builder. With a plain
        // auto the offsetShift set below would go to a copy and be lost.
        const auto add = [&](const std::string& name, const std::string& bytes) -> auto&
        {
            return compressed ? zel.AddCompressed(name, bytes) : zel.AddPlain(name, bytes, 2);
        };
        add("info.xml", ZelInfo());
        add("a.obj", geometry.obj);
        add("m.mtl", mtl);
        const std::size_t printBytes = add("p.png", print).bytes.size();
        // Moves the offset of b.png back by the length of the entry before it, onto the bytes of
        // p.png, so b.png must be added directly after p.png. The size is cast before it is
        // negated because negating an unsigned value would wrap.
        add("b.png", print).offsetShift = -std::int64_t(printBytes);
        paths.push_back(folder.Write(compressed ? "packed.zel" : "stored.zel", zel.Build()));
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        Resolver resolver;
        std::vector<std::string> warnings;
        const CPtr<CSceneNode> scene = Load(resolver, path, warnings);
        ASSERT_TRUE(scene);
        EXPECT_EQ(1u, resolver.images->DecodeCount());
        // The message is evaluated only when the check fails, and then the list has a first
        // warning to show.
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        std::set<const CCanvas*> canvases;
        std::size_t textured = 0, surfaces = 0;
        CollectCanvases(*scene, canvases, textured, surfaces);
        EXPECT_EQ(std::size_t(kMaterials), surfaces);
        // All 40 surfaces must have a canvas before the set's size means anything: one canvas in
        // the set could otherwise come from a single textured surface.
        EXPECT_EQ(std::size_t(kMaterials), textured);
        EXPECT_EQ(1u, canvases.size());
    }
    CImageLimits::Set(saved);
}
