/*
 * Checks scene graph nodes: plain nodes with children, metadata and cloning, a toggle node that
 * can hide its children, a mirror floor and a sky box. Named gives a node a metadata tag that
 * survives Clone, and ChildTags reads the tags back to check the order. The resize tests keep a
 * copy of the node's model and look at that copy afterwards, since both share the same parts; new
 * surface serials mark the geometry as changed. Calls with bad arguments run under an
 * AssertionRecorder, whose texts are compared in call order.
 */
#include "scene/graph/CSceneNode.h"

#include "SceneTestSupport.h"
#include "TestShader.h"
#include "core/text/Strings.h"
#include "scene/graph/CMirrorNode.h"
#include "scene/graph/CSkyBoxNode.h"
#include "scene/graph/CToggleNode.h"
#include "scene/model/CModelEditor.h"
#include "scene/model/CubeMaker.h"
#include "scene/shading/CSceneShaderCreators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

namespace OrvalisSDK {
namespace {

using SceneTest::AssertionRecorder;
using SceneTest::CTestShader;
using SceneTest::ExpectNear;

CModel UnitCube()
{
    CModel model;
    MakeCubeOfSize(model, 1.0F, 1.0F, 1.0F, true);
    return model;
}

// Clone drops the name, so the same text is also stored as UTF-8 metadata, by which a cloned child
// can be recognised.
CPtr<CSceneNode> Named(const wchar_t* name)
{
    CPtr<CSceneNode> node(new CSceneNode);
    node->SetName(name);
    const std::string tag = WideToUtf8(name);
    node->SetMetadata(L"tag", tag.data(), tag.size());
    return node;
}

std::string Tag(const CSceneNode* node)
{
    const auto it = node->FindMetadata(L"tag");
    return it == node->MetadataEnd() ? std::string() : std::string(it->second.begin(), it->second.end());
}

// The count comes from the caller because a switched-off toggle reports 0 children while still
// holding them. It must not exceed the children held: ChildPtr returns null past the end, and Tag
// dereferences its argument.
std::vector<std::string> ChildTags(const CSceneNode& node, unsigned count)
{
    std::vector<std::string> tags;
    for (unsigned i = 0; i < count; ++i)
        tags.push_back(Tag(node.ChildPtr(i)));
    return tags;
}

std::vector<std::uint32_t> Serials(const CModel& model)
{
    std::vector<std::uint32_t> serials;
    for (std::size_t i = 0; i < model.NumSurfaces(); ++i)
        serials.push_back(model.Surface(i).Serial());
    return serials;
}

CPtr<CShader> NewTestShader()
{
    return CPtr<CShader>(new CTestShader);
}

// Installs the test shader as the scene's mirror and sky-box shader.
class SceneNodeWithShaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        CSceneShaderCreators::SetMirrorCreator(&NewTestShader);
        CSceneShaderCreators::SetSkyBoxCreator(&NewTestShader);
    }
    // The creators are shared by all tests in the process. Without this reset, the tests that
    // expect nodes without shaders would depend on the order in which tests run.
    void TearDown() override
    {
        CSceneShaderCreators::SetMirrorCreator(nullptr);
        CSceneShaderCreators::SetSkyBoxCreator(nullptr);
    }
};

TEST(CSceneNode, CloneKeepsMetadataTransformSharedModelAndChildOrder)
{
    const CMatrix move = CMatrix::Translation(CVector3(1, 2, 3));
    CPtr<CSceneNode> root(new CSceneNode(move));
    root->SetName(L"root");
    root->SetMetadata(L"description", "imported", 8);
    CPtr<CSceneNode> withModel(new CSceneNode(UnitCube()));
    withModel->SetMetadata(L"tag", "m", 1);
    root->AddChild(withModel);
    root->AddChild(Named(L"b"));
    root->PrependChild(Named(L"a"));
    // The children are now a, m, b, so index 2 is b.
    root->Child(2)->AddChild(Named(L"grandchild"));

    const CPtr<CSceneNode> copy = root->Clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, root);
    EXPECT_TRUE(copy->Name().empty());  // names are not copied
    EXPECT_EQ(copy->Metadata(), root->Metadata());
    EXPECT_TRUE(copy->HasTransform());
    EXPECT_TRUE(CMatrix::Equals(copy->Transform(), move));
    ASSERT_EQ(copy->NumChildren(), 3U);
    EXPECT_EQ(ChildTags(*copy, 3), (std::vector<std::string>{"a", "m", "b"}));
    EXPECT_NE(copy->ChildPtr(1), root->ChildPtr(1));  // cloned, not shared
    // The child node is a new object, but its model still refers to the same parts, so cloning
    // does not duplicate the geometry.
    EXPECT_TRUE(copy->ChildPtr(1)->Geometry().SharesPartsWith(withModel->Geometry()));
    EXPECT_FALSE(copy->ChildPtr(0)->HasTransform());
    ASSERT_EQ(copy->ChildPtr(2)->NumChildren(), 1U);
    EXPECT_EQ(Tag(copy->ChildPtr(2)->ChildPtr(0)), "grandchild");
}

TEST(CSceneNode, MetadataSetRemoveAndCopy)
{
    CSceneNode source;
    // The return value tells whether the key was already there: false for the first "one", true
    // when "2" replaces it.
    EXPECT_FALSE(source.SetMetadata(L"k", "one", 3));
    EXPECT_TRUE(source.SetMetadata(L"k", "2", 1));
    EXPECT_EQ(source.FindMetadata(L"k")->second, std::vector<std::uint8_t>{'2'});
    source.SetMetadata(L"shared", "s", 1);
    EXPECT_TRUE(source.RemoveMetadata(L"shared"));
    EXPECT_FALSE(source.RemoveMetadata(L"shared"));
    // A null pointer with size 0 still creates an entry, which is why source ends up with two
    // keys, k and empty.
    EXPECT_FALSE(source.SetMetadata(L"empty", nullptr, 0));

    CSceneNode merged;
    merged.SetMetadata(L"k", "old", 3);
    merged.SetMetadata(L"own", "o", 1);
    source.CopyMetadataTo(merged, false);
    EXPECT_EQ(merged.Metadata().size(), 3U);  // k overwritten, own kept, empty added
    EXPECT_EQ(merged.FindMetadata(L"k")->second, std::vector<std::uint8_t>{'2'});

    CSceneNode replaced;
    replaced.SetMetadata(L"own", "o", 1);
    source.CopyMetadataTo(replaced, true);
    EXPECT_EQ(replaced.Metadata(), source.Metadata());

    // With the flag set, entries the target had before are gone afterwards. Here source and target
    // are the same node, so clearing first and copying second would lose both entries.
    source.CopyMetadataTo(source, true);
    EXPECT_EQ(source.Metadata().size(), 2U);
}

TEST(CSceneNode, NullChildrenAndBadIndexesAreRefused)
{
    AssertionRecorder recorder;
    CSceneNode node;
    node.AddChild(CPtr<CSceneNode>());
    node.InsertChild(CPtr<CSceneNode>(), 0);
    EXPECT_EQ(node.NumChildren(), 0U);
    // An insert may use an index equal to the count, hence the <= in its assertion; the calls that
    // need an existing child report < instead.
    node.InsertChild(Named(L"x"), 1);  // beyond the count
    EXPECT_EQ(node.NumChildren(), 0U);
    node.AddChild(Named(L"x"));
    EXPECT_EQ(node.ChildPtr(1), nullptr);
    EXPECT_TRUE(node.Child(5).IsNull());
    node.RemoveChild(3);
    EXPECT_EQ(node.NumChildren(), 1U);
    EXPECT_EQ(
        recorder.assertions,
        (std::vector<std::string>{"child", "child", "index <= m_children.size()", "index < m_children.size()",
                                  "index < m_children.size()", "index < m_children.size()"}));
}

TEST(CToggleNode, KeepsChildOrderWhateverItsStateAndAcrossClones)
{
    CToggleNode toggle(false);
    toggle.AddChild(Named(L"first"));
    toggle.AddChild(Named(L"second"));
    EXPECT_EQ(toggle.NumChildren(), 0U);
    // Hidden, not gone: the children stay reachable by index, in order.
    EXPECT_EQ(ChildTags(toggle, 2), (std::vector<std::string>{"first", "second"}));

    const CPtr<CSceneNode> copy = toggle.CloneChecked();
    ASSERT_TRUE(copy);
    // typeid of the dereferenced pointer gives the dynamic type, so a clone that came back as a
    // plain CSceneNode would fail here.
    EXPECT_EQ(typeid(*copy), typeid(CToggleNode));
    const auto* copied = static_cast<const CToggleNode*>(copy.Get());
    EXPECT_FALSE(copied->IsOn());
    EXPECT_EQ(ChildTags(*copy, 2), (std::vector<std::string>{"first", "second"}));

    toggle.TurnOn();
    EXPECT_EQ(toggle.NumChildren(), 2U);
    EXPECT_EQ(toggle.Clone()->NumChildren(), 2U);
    // Removing while on and adding while off work on the same list: first goes, and third lands
    // behind second.
    toggle.RemoveChild(0);
    toggle.TurnOff();
    toggle.AddChild(Named(L"third"));
    EXPECT_EQ(ChildTags(toggle, 2), (std::vector<std::string>{"second", "third"}));
}

TEST_F(SceneNodeWithShaders, MirrorNodeBuildsATaggedFloorWithOneShader)
{
    CMirrorNode mirror(1.0F, 0.0F);
    const CModel& box = mirror.Geometry();
    ASSERT_EQ(box.NumVertices(), 8U);
    // Vertices 0 to 3 form the lower face and 4 to 7 the upper one, which lies at the height. Size
    // 1 gives a box from -0.5 to 0.5 in x and z that is 0.5 deep.
    ExpectNear(box.Vertices()[0], CVector3(-0.5F, -0.5F, -0.5F));
    ExpectNear(box.Vertices()[6], CVector3(0.5F, 0.0F, 0.5F));

    const CPtr<CShader> shader = mirror.Shader();
    ASSERT_TRUE(shader);
    ASSERT_EQ(box.NumSurfaces(), 6U);
    for (std::size_t i = 0; i < box.NumSurfaces(); ++i) {
        EXPECT_EQ(box.Surface(i).Shader(true), shader);
        EXPECT_TRUE(box.Surface(i).Tags().Contains(L"mirror"));
    }
    CVector4 v;
    ASSERT_TRUE(shader->GetVector("normal", v));
    EXPECT_EQ(v, CVector4(0, 1, 0, 0));
    float strength = 0.0F;
    ASSERT_TRUE(shader->GetFloat("colourStrength", strength));
    EXPECT_FLOAT_EQ(strength, 0.25F);
    Colour colour;
    EXPECT_TRUE(shader->GetColour("colour", colour));

    // The clone shares the box and the shader.
    const CPtr<CSceneNode> copy = mirror.CloneChecked();
    const auto* copied = dynamic_cast<const CMirrorNode*>(copy.Get());
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->Geometry().SharesPartsWith(box));
    EXPECT_EQ(copied->Shader(), shader);
    EXPECT_EQ(copied->Height(), 0.0F);
}

TEST_F(SceneNodeWithShaders, MirrorResizeMovesCornersAndRenewsSerials)
{
    CMirrorNode mirror(1.0F, 0.0F);
    // This copy shares its parts with the mirror's model, so the changes below show up in it.
    const CModel box = mirror.Geometry();
    const std::vector<std::uint32_t> before = Serials(box);

    mirror.SetHeight(-2.0F);
    // The lower face follows the size, not the depth the constructor built.
    EXPECT_NEAR(box.Vertices()[0][1], -3.0F, 1e-6F);
    EXPECT_NEAR(box.Vertices()[4][1], -2.0F, 1e-6F);
    CVector4 position;
    ASSERT_TRUE(mirror.Shader()->GetVector("position", position));
    EXPECT_EQ(position, CVector4(0, -2, 0, 0));
    const std::vector<std::uint32_t> afterHeight = Serials(box);

    // With size 3 and height -2 the corners move to plus and minus 3 in x and z, and the lower
    // face to -2 - 3 = -5.
    mirror.SetSize(3.0F);
    for (std::size_t i = 0; i < 8; ++i) {
        const CVector3 p = box.Vertices()[i];
        EXPECT_EQ(std::fabs(p[0]), 3.0F);
        EXPECT_EQ(std::fabs(p[2]), 3.0F);
        EXPECT_EQ(p[1], i < 4 ? -5.0F : -2.0F);
    }
    EXPECT_EQ(mirror.Height(), -2.0F);
    EXPECT_EQ(mirror.Size(), 3.0F);
    // Midway between -5 and -2; a sphere still based on the old corners would have its centre
    // elsewhere.
    EXPECT_NEAR(box.BoundingSphere().Centre()[1], -3.5F, 1e-5F);

    // Buffers cached under the old serials must not be reused.
    const std::vector<std::uint32_t> afterSize = Serials(box);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_NE(afterHeight[i], before[i]);
        EXPECT_NE(afterSize[i], afterHeight[i]);
    }

    AssertionRecorder recorder;
    mirror.SetSize(-1.0F);
    EXPECT_EQ(recorder.assertions, std::vector<std::string>{"size >= 0.0F"});
}

// Needs no creator to be installed, which the fixture's TearDown sees to. A null shader must stop
// neither the construction nor SetHeight.
TEST(CMirrorNode, WithoutAShaderCreatorTheFloorIsBuiltBare)
{
    CMirrorNode mirror(2.0F, 1.0F);
    EXPECT_TRUE(mirror.Shader().IsNull());
    ASSERT_EQ(mirror.Geometry().NumSurfaces(), 6U);
    EXPECT_TRUE(mirror.Geometry().Surface(0).Shader(true).IsNull());
    mirror.SetHeight(3.0F);  // no shader to tell
    EXPECT_EQ(mirror.Height(), 3.0F);
}

TEST(CSkyBoxNode, BoxFacesInwardWithUprightCoordinates)
{
    CSkyBoxNode sky(20000.0F);
    // The box is not offered as the node's own geometry; it is reached through BoxModel.
    EXPECT_FALSE(sky.HasGeometry());
    const CModel box = sky.BoxModel();
    ASSERT_EQ(box.NumVertices(), 8U);
    ASSERT_EQ(box.NumSurfaces(), 6U);
    for (std::size_t i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(std::fabs(box.Vertices()[i][k]), 10000.0F);

    // Wall of each surface: +x, -x, +y, -y, -z, +z.
    const CVector3 walls[6] = {CVector3(1, 0, 0),  CVector3(-1, 0, 0), CVector3(0, 1, 0),
                               CVector3(0, -1, 0), CVector3(0, 0, -1), CVector3(0, 0, 1)};
    for (std::size_t s = 0; s < 6; ++s) {
        const CSurface& surface = box.Surface(s);
        ASSERT_EQ(surface.NumTriangles(), 2U) << s;
        for (const CTriangle& t : surface.Triangles()) {
            // Counter-clockwise seen from inside: the winding normal points at the centre.
            const CVector3 n = Cross(t.Position(1) - t.Position(0), t.Position(2) - t.Position(0));
            // n is not normalised, as its sign is enough. On the +x wall, whose direction is (1,
            // 0, 0), a triangle facing the centre has a negative x in n.
            EXPECT_LT(Dot(n, walls[s]), 0.0F) << "surface " << s << " faces outward";
            for (int k = 0; k < 3; ++k) {
                // The box is centred on the origin with its walls 10000 away, so a corner on its
                // wall measures 10000 along the wall direction; 9999 leaves room for rounding.
                EXPECT_GT(Dot(t.Position(k), walls[s]), 9999.0F) << s;      // on its wall
                EXPECT_LT(Dot(t.Corner(k).m_normal, t.Position(k)), 0.0F);  // inward normal
            }
        }
    }
    // Stored coordinates after the v flip: a (1,0), b (0,0), c (0,1) on the first triangle.
    const CTriangle& first = box.Surface(0).Triangles()[0];
    EXPECT_EQ(first.Corner(0).m_texCoords[0], CVector2(1, 0));
    EXPECT_EQ(first.Corner(1).m_texCoords[0], CVector2(0, 0));
    EXPECT_EQ(first.Corner(2).m_texCoords[0], CVector2(0, 1));
}

TEST(CSkyBoxNode, ResizeRescalesAndRenewsSerials)
{
    CSkyBoxNode sky(20000.0F);
    const CModel box = sky.BoxModel();
    const std::vector<std::uint32_t> before = Serials(box);
    sky.SetBoxSide(30000.0F);
    EXPECT_EQ(sky.BoxSide(), 30000.0F);
    for (std::size_t i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(std::fabs(box.Vertices()[i][k]), 15000.0F);
    const std::vector<std::uint32_t> after = Serials(box);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_NE(after[i], before[i]);

    // Shrunk to nothing and grown again: no division by the old side.
    sky.SetBoxSide(0.0F);
    sky.SetBoxSide(10.0F);
    // Side 0 puts all eight corners at the centre, and no factor could bring them back from there.
    // The new positions must therefore not be derived by scaling the current ones.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(std::fabs(box.Vertices()[3][k]), 5.0F);
    EXPECT_EQ(box.Surface(0).NumTriangles(), 2U);
}

TEST(CSkyBoxNode, FaceShadersCloneAndReports)
{
    CSkyBoxNode sky(10.0F);
    sky.SetMetadata(L"k", "v", 1);
    const CPtr<CShader> shader(new CTestShader);
    sky.SetFaceShader(shader, 5);
    EXPECT_EQ(sky.BoxModel().Surface(5).Shader(true), shader);
    EXPECT_TRUE(sky.BoxModel().Surface(4).Shader(true).IsNull());

    const CPtr<CSceneNode> copy = sky.CloneChecked();
    const auto* copied = dynamic_cast<const CSkyBoxNode*>(copy.Get());
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->BoxModel().SharesPartsWith(sky.BoxModel()));
    EXPECT_EQ(copied->BoxSide(), 10.0F);
    EXPECT_EQ(copied->Metadata(), sky.Metadata());
    EXPECT_EQ(copied->TypeName(), L"CSkyBoxNode");

    AssertionRecorder recorder;
    // The unsigned cast turns -1 into the largest value, so one comparison refuses both ends. The
    // last two reports come from the constructor and from SetBoxSide, which each check the side.
    sky.SetFaceShader(shader, 6);
    sky.SetFaceShader(shader, -1);
    CSkyBoxNode negative(-1.0F);
    negative.SetBoxSide(-2.0F);
    EXPECT_EQ(recorder.assertions, (std::vector<std::string>{"unsigned(f) < editor.NumSurfaces()",
                                                             "unsigned(f) < editor.NumSurfaces()",
                                                             "m_boxSide >= 0.0F", "boxSide >= 0.0F"}));
}

}  // namespace
}  // namespace OrvalisSDK
