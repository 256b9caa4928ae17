/*
 * Builds small node trees by hand, sends visitors through them with Accept and checks what they
 * collected or changed. A CModel acts as a handle on shared parts, so a test can tag or shade a
 * cube through its own handle, and read it back after a walk, while a node in the tree holds
 * another handle to it. Root nodes live on the stack and children are held by CPtr. Visitors
 * gather state during a walk, so the tests make a new one for each Accept call.
 */
#include "scene/graph/CSceneNodeVisitor.h"

#include "SceneTestSupport.h"
#include "TestShader.h"
#include "core/tags/ExpressionParser.h"
#include "core/text/Strings.h"
#include "scene/graph/CBoundingBoxVisitor.h"
#include "scene/graph/CBoundingSphereVisitor.h"
#include "scene/graph/CGlobalShaderVisitor.h"
#include "scene/graph/CMetaStringVisitor.h"
#include "scene/graph/CModelGatherVisitor.h"
#include "scene/graph/CPrintAreasVisitor.h"
#include "scene/graph/CSceneNode.h"
#include "scene/graph/CSkyBoxNode.h"
#include "scene/graph/CToggleNode.h"
#include "scene/model/CModelEditor.h"
#include "scene/model/CubeMaker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace OrvalisSDK {
namespace {

using SceneTest::CTestShader;

// The cube is centred on the origin, with corners at plus and minus 0.5, and the box and sphere
// expectations rest on that. Separate calls give separate models, while copies of one result share
// their parts.
CModel VisitorUnitCube()
{
    CModel model;
    MakeCubeOfSize(model, 1.0F, 1.0F, 1.0F, true);
    return model;
}

CPtr<CSceneNode> ModelNode(const CModel& model)
{
    return CPtr<CSceneNode>(new CSceneNode(model));
}

// The model can be const because the edit goes to the shared parts behind the handle, so nodes
// already built from it see the new tag too.
void TagSurface(const CModel& model, std::size_t index, const wchar_t* tag)
{
    CModelEditor editor(model, 0);
    editor.Surface(index).Tags().AddTag(tag);
}

// The value is stored as UTF-8 bytes with an explicit length and no terminating zero, the form in
// which CMetaStringVisitor compares it.
void SetMeta(CSceneNode& node, const std::wstring& key, const std::wstring& value)
{
    const std::string bytes = WideToUtf8(value);
    node.SetMetadata(key, bytes.data(), bytes.size());
}

TEST(CSceneNodeVisitor, SwitchedOffTogglesAreSkippedByEveryVisitor)
{
    // root -> toggle (off) -> cube node, tagged and described
    const CModel cube = VisitorUnitCube();
    TagSurface(cube, 0, L"print_area_id=lid");
    CPtr<CSceneNode> hidden = ModelNode(cube);
    SetMeta(*hidden, L"description", L"hidden");
    CPtr<CToggleNode> toggle(new CToggleNode(false));
    toggle->AddChild(hidden);
    CSceneNode root;
    root.AddChild(toggle);

    // Runs all five visitors over the same tree in one toggle state. Visitors and shader are made
    // anew on each call, so nothing gathered or assigned in the first walk can satisfy a check in
    // the second.
    const auto walk = [&](bool on) {
        on ? toggle->TurnOn() : toggle->TurnOff();
        CBoundingBoxVisitor box;
        root.Accept(box);
        CModelGatherVisitor gather;
        root.Accept(gather);
        CMetaStringVisitor meta(L"description", L"hidden");
        root.Accept(meta);
        std::vector<std::wstring> areas;
        // The expression names the tag up to the equals sign, and the text after it is what lands
        // in areas: print_area_id=lid yields lid.
        CPrintAreasVisitor printAreas(ParseExpression(L"print_area_id="), &areas);
        root.Accept(printAreas);
        const CPtr<CShader> shader(new CTestShader);
        CGlobalShaderVisitor global(shader, 0, CPtr<CExpression>(), true);
        root.Accept(global);

        EXPECT_EQ(box.Box().IsValid(), on);
        EXPECT_EQ(gather.Models()->size(), on ? 1U : 0U);
        EXPECT_EQ(meta.Results().size(), on ? 1U : 0U);
        EXPECT_EQ(areas, on ? std::vector<std::wstring>{L"lid"} : std::vector<std::wstring>{});
        EXPECT_EQ(cube.Surface(3).Shader(true) == shader, on);
    };
    walk(false);
    walk(true);  // an open toggle is walked like a plain node
}

TEST(CGlobalShaderVisitor, SidesOverwriteAndFilter)
{
    const CModel cube = VisitorUnitCube();  // faces tagged left, right, top, bottom, front, back and 1-sided
    TagSurface(cube, 4, L"2-sided");
    CSceneNode root;
    root.AddChild(ModelNode(cube));
    const CPtr<CShader> existing(new CTestShader), front(new CTestShader), back(new CTestShader);
    {
        CModelEditor editor(cube, 0);
        editor.Surface(0).SetFrontShader(existing);
    }

    // Side 0 is the front, a null expression filters nothing out, and the final false keeps
    // shaders that are already set. Surface 0 therefore keeps its own, while surface 1 gets the
    // new front shader and no back shader.
    CGlobalShaderVisitor keep(front, 0, CPtr<CExpression>(), false);
    root.Accept(keep);
    EXPECT_EQ(cube.Surface(0).Shader(true), existing);  // no overwrite
    EXPECT_EQ(cube.Surface(1).Shader(true), front);
    EXPECT_TRUE(cube.Surface(1).Shader(false).IsNull());

    // Both tags must be present. Surface 4 is the front face and was given 2-sided above, so it
    // alone matches, and side 1 changes its back shader without touching the front.
    CGlobalShaderVisitor backs(back, 1, ParseExpression(L"front and 2-sided"), true);
    root.Accept(backs);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(cube.Surface(i).Shader(false) == back, i == 4) << i;
        EXPECT_NE(cube.Surface(i).Shader(true), back) << i;
    }

    // Side 2 selects neither side, so nothing changes even with overwriting on and no filter.
    CGlobalShaderVisitor none(existing, 2, CPtr<CExpression>(), true);
    root.Accept(none);
    EXPECT_EQ(cube.Surface(1).Shader(true), front);
    EXPECT_EQ(cube.Surface(4).Shader(false), back);
}

TEST(CBoundingBoxVisitor, NodeTransformsApplyToTheirSubtree)
{
    // (10, 0, 0) on the parent, the cube one level below.
    CSceneNode parent(CMatrix::Translation(CVector3(10, 0, 0)));
    parent.AddChild(ModelNode(VisitorUnitCube()));
    CBoundingBoxVisitor box;
    parent.Accept(box);
    ASSERT_TRUE(box.Box().IsValid());
    SceneTest::ExpectNear(box.Box().Min(), CVector3(9.5F, -0.5F, -0.5F));
    SceneTest::ExpectNear(box.Box().Max(), CVector3(10.5F, 0.5F, 0.5F));

    // A node's own geometry and its children both move with it; the grandchild
    // gets both transforms.
    CPtr<CSceneNode> scaled(new CSceneNode(CMatrix::Scaling(2, 2, 2)));
    scaled->SetGeometry(VisitorUnitCube());
    // The order of the two transforms shows in y: the child's cube spans 4.5 to 5.5 after its own
    // shift, then 9 to 11 after the parent's scaling. Scaling before shifting would end at 6
    // instead of 11.
    CPtr<CSceneNode> shifted(new CSceneNode(CMatrix::Translation(CVector3(0, 5, 0))));
    shifted->SetGeometry(VisitorUnitCube());
    scaled->AddChild(shifted);
    CBoundingBoxVisitor nested;
    scaled->Accept(nested);
    SceneTest::ExpectNear(nested.Box().Min(), CVector3(-1, -1, -1));
    SceneTest::ExpectNear(nested.Box().Max(), CVector3(1, 11, 1));
    SceneTest::ExpectMatrixNear(nested.CurrentMatrix(), CMatrix::Identity());  // stack back to the identity
}

TEST(CBoundingSphereVisitor, EmptyAndFilledSubtrees)
{
    // A subtree without geometry still gives a valid sphere, of radius zero at the origin, unlike
    // the box visitor, whose box stays invalid when it meets no geometry.
    CSceneNode empty;
    CBoundingSphereVisitor none;
    empty.Accept(none);
    EXPECT_TRUE(none.Sphere().IsValid());
    EXPECT_EQ(none.Sphere().Radius(), 0.0F);
    SceneTest::ExpectNear(none.Sphere().Centre(), CVector3(0, 0, 0));

    CSceneNode moved(CMatrix::Translation(CVector3(0, 0, 4)));
    moved.AddChild(ModelNode(VisitorUnitCube()));
    CBoundingSphereVisitor sphere;
    moved.Accept(sphere);
    SceneTest::ExpectNear(sphere.Sphere().Centre(), CVector3(0, 0, 4));
    // Half the diagonal of a unit cube, about 0.866.
    EXPECT_NEAR(sphere.Sphere().Radius(), std::sqrt(3.0F) / 2.0F, 1e-5F);
}

TEST(CMetaStringVisitor, MatchesExactUtf8BytesInVisitingOrder)
{
    const std::wstring value = L"caf\u00e9 \u65e5\u672c";
    CSceneNode root;
    SetMeta(root, L"description", value);
    CPtr<CSceneNode> prefix(new CSceneNode), other(new CSceneNode), second(new CSceneNode);
    SetMeta(*prefix, L"description", L"caf\u00e9");  // a prefix of the bytes only
    SetMeta(*other, L"name", value);                 // another key
    SetMeta(*second, L"description", value);
    root.AddChild(prefix);
    prefix->AddChild(second);
    root.AddChild(other);

    // A node is visited before its children, and a node that does not match is still descended
    // into: second is found below prefix.
    CMetaStringVisitor visitor(L"description", value);
    root.Accept(visitor);
    EXPECT_EQ(visitor.Results(), (std::vector<CSceneNode*>{&root, second.Get()}));

    // A lone surrogate has no UTF-8 encoding, so the search has to end with no matches.
    CMetaStringVisitor unencodable(L"description", std::wstring(1, wchar_t(0xD800)));
    root.Accept(unencodable);
    EXPECT_TRUE(unencodable.Results().empty());
}

TEST(CModelGatherVisitor, CountsSharedModelsAndShadersOnce)
{
    const CModel cube = VisitorUnitCube();
    const CPtr<CShader> shader(new CTestShader), backShader(new CTestShader);
    {
        CModelEditor editor(cube, 0);
        editor.Surface(0).SetFrontShader(shader);
        editor.Surface(1).SetFrontShader(shader);
        editor.Surface(1).SetBackShader(backShader);
    }
    CSceneNode root;
    root.AddChild(ModelNode(cube));
    root.AddChild(ModelNode(cube));  // another handle sharing the parts
    CPtr<CSkyBoxNode> sky(new CSkyBoxNode(10.0F));
    const CPtr<CShader> face(new CTestShader);
    sky->SetFaceShader(face, 0);
    sky->AddChild(ModelNode(VisitorUnitCube()));  // below the sky box: not walked
    root.AddChild(sky);

    CPtr<CModelGatherVisitor::ModelMap> models;
    CPtr<CModelGatherVisitor::ShaderMap> shaders;
    {
        // The block destroys the visitor before the checks, so the maps survive only through the
        // CPtr copies taken here.
        CModelGatherVisitor gather;
        root.Accept(gather);
        models = gather.Models();
        shaders = gather.Shaders();
    }
    // Outlive the visitor.
    ASSERT_EQ(models->size(), 2U);
    EXPECT_EQ(models->count(cube), 1U);
    EXPECT_EQ(models->count(sky->BoxModel()), 1U);
    // One shader sits on two surfaces and counts once, the back shader and the sky box face add
    // one each, and surfaces without a shader add no null entry.
    EXPECT_EQ(shaders->size(), 3U);
    EXPECT_EQ(shaders->count(shader) + shaders->count(backShader) + shaders->count(face), 3U);
}

}  // namespace
}  // namespace OrvalisSDK
