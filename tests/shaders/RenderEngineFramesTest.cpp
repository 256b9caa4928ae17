// Whole frames through the engine on an offscreen target, read back as pixels.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>

#include "EngineTestSupport.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CTextureBase.h"
#include "render/overlays/CRenderOverlay.h"
#include "scene/graph/CSkyBoxNode.h"
#include "scene/model/CubeMaker.h"
#include "scene/shading/CSceneShaderCreators.h"
#include "shaders/pass/CPlainColourShader.h"

namespace OrvalisSDK {
namespace {

using namespace EngineTest;
using RenderTest::PixelAt;
using RenderTest::Rgb;

// Each test builds a Rig of its own with a small target, hands it a scene, overlays, view or
// options, and draws through Frame, whose returned pixels are compared at a few chosen points. Row
// 0 of a frame is its top. Flat, untextured colours are compared exactly, while blended or
// textured ones go through Near with a tolerance of 2 or 3. Tests that look at raw GL state
// activate the target first, because those calls act on whichever context is current. Settings
// made through rig.Engine() have to come before the Frame call that is meant to show them.
const Rgb kFrameBlack{0, 0, 0};
const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};

// The nearer quad is added last, so this case alone does not tell depth testing from plain drawing
// order. The two opposite corners prove that the clear colour survives where nothing is drawn.
TEST(RenderEngineFrames, RedQuadInFrontOfGreenShowsRedAndClearCorners)
{
    Rig rig(32, 32);
    ASSERT_EQ(0, rig.InitResult());
    CPtr<CSceneNode> root(new CSceneNode);
    root->AddChild(QuadNode(-1, -1, 1, 1, 0.0f, Flat(0, 1, 0)));  // behind, added first
    root->AddChild(QuadNode(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, Flat(1, 0, 0)));
    auto frame = rig.Frame(root);
    ASSERT_TRUE(frame);
    EXPECT_EQ(kRed, PixelAt(*frame, 16, 16));
    EXPECT_EQ(kFrameBlack, PixelAt(*frame, 0, 0));
    EXPECT_EQ(kFrameBlack, PixelAt(*frame, 31, 31));
    // Row 9 is 6.5 pixels from the middle of the 32 rows: outside the half-size red quad, yet
    // still inside the green one.
    EXPECT_EQ(kGreen, PixelAt(*frame, 16, 9));  // green around the red quad
}

// Channels are judged separately and the bound is inclusive: with tolerance 2, (126, 66, 32) is
// near (128, 64, 32), but (125, 64, 32) is not. The differences are signed ints, so either
// argument may be the larger.
bool Near(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Alpha is fixed at 1, and every call makes a new shader, so surfaces coloured by separate calls
// share no shader state.
CPtr<CShader> Plain(float r, float g, float b)
{
    return CPtr<CShader>(new CPlainColourShader(Colour(r, g, b, 1.0f, 0)));
}

// Fitting depends only on the ratio of cube to sphere. A unit cube has a half side of 0.5 and a
// surrounding sphere of radius 0.87, so a face reaches at least about 9 of the 16 pixels from
// centre to edge. The second probe, at most 4.5 pixels off centre on each axis, is therefore still
// on the cube.
TEST(RenderEngineFrames, UnitCubeFittedToTheViewFillsTheCentre)
{
    Rig rig(32, 32);
    CModel cube;
    MakeCubeOfSize(cube, 1, 1, 1, true);
    {
        // The editor lives in its own block so that it is gone before the model's bounding sphere
        // is read and the model is handed to a node.
        CModelEditor editor(cube, 0);
        for (size_t i = 0; i < editor.NumSurfaces(); ++i)
            editor.Surface(i).SetFrontShader(Plain(0, 0, 1));
    }
    CViewDesc view = FrontView(32, 32);
    view.FitSphere(cube.BoundingSphere(), true);
    rig.Engine().SetView(view);
    auto frame = rig.Frame(CPtr<CSceneNode>(new CSceneNode(cube)));
    ASSERT_TRUE(frame);
    EXPECT_EQ((Rgb{0, 0, 255}), PixelAt(*frame, 16, 16));
    EXPECT_EQ((Rgb{0, 0, 255}), PixelAt(*frame, 12, 20));
}

// Two coplanar quads of one model in one group; the second colour has the higher priority.
CPtr<CSceneNode> GroupNode(float x0, float x1, const CPtr<CShader>& low, const CPtr<CShader>& high)
{
    CModel model;
    {
        CModelEditor editor(model, ME_UPDATE_BOUNDS | ME_DROP_DEGENERATE | ME_LINK_TRIANGLES);
        const CPtr<CShader> shaders[2] = {high, low};  // the higher priority first: the sort must reorder
        const float priorities[2] = {2, 1};
        for (int k = 0; k < 2; ++k) {
            // Read before the corners are added, so it is the index of this quad's first vertex: 0
            // for the first quad, 4 for the second. Taken after AddVertices it would point past
            // the quad.
            const uint32_t base = static_cast<uint32_t>(editor.NumVertices());
            const CVector3 corners[4] = {CVector3(x0, -1, 0), CVector3(x1, -1, 0), CVector3(x1, 1, 0),
                                         CVector3(x0, 1, 0)};
            editor.AddVertices(corners, 4);
            CSurface surface = QuadSurface(0, shaders[k]);
            // Both surfaces name group 0 before it exists; the AddCoincidentGroup call after the
            // loop creates it from surface indices 0 and 1, so the two have to stay in step.
            surface.SetCoincidentGroup(0);
            surface.SetCoincidentPriority(priorities[k]);
            editor.AddSurface(surface, base);
        }
        editor.AddCoincidentGroup(std::vector<uint32_t>{0, 1}).AddTag("planar");
    }
    return CPtr<CSceneNode>(new CSceneNode(model));
}

// Both models use group number 0 and the same two priorities, so mixing up groups across models
// would show here. On the left, red must beat blue, and on the right green must beat yellow. The
// gap from -0.1 to 0.1 keeps the probes at columns 10 and 22 well inside their own pair.
TEST(RenderEngineFrames, CoplanarGroupShowsTheHigherPriorityAndModelsStayApart)
{
    Rig rig(32, 32);
    CPtr<CSceneNode> root(new CSceneNode);
    root->AddChild(GroupNode(-1.5f, -0.1f, Plain(0, 0, 1), Plain(1, 0, 0)));
    root->AddChild(GroupNode(0.1f, 1.5f, Plain(1, 1, 0), Plain(0, 1, 0)));
    auto frame = rig.Frame(root);
    ASSERT_TRUE(frame);
    EXPECT_EQ(kRed, PixelAt(*frame, 10, 16));
    EXPECT_EQ(kGreen, PixelAt(*frame, 22, 16));
}

// The depths differ, so the right order can be worked out from the geometry alone. Blending in the
// order given would leave blue on top and yield about (32, 64, 128); green is the same either way,
// so red and blue are the channels that reveal a wrong order.
TEST(RenderEngineFrames, TransparentQuadsBlendBackToFront)
{
    Rig rig(32, 32);
    CPtr<CSceneNode> root(new CSceneNode);
    // Given front to back; drawn back to front.
    root->AddChild(QuadNode(-1, -1, 1, 1, 1.0f, Flat(1, 0, 0, 0.5f, true)));
    root->AddChild(QuadNode(-1, -1, 1, 1, 0.5f, Flat(0, 1, 0, 0.5f, true)));
    root->AddChild(QuadNode(-1, -1, 1, 1, 0.0f, Flat(0, 0, 1, 0.5f, true)));
    auto frame = rig.Frame(root);
    ASSERT_TRUE(frame);
    const Rgb expected{128, 64, 32};  // 0.5 red + 0.25 green + 0.125 blue over black
    // The exact values are 127.5, 63.75 and 31.875, and each blend into a byte target may round
    // again, hence the tolerance of 2.
    EXPECT_TRUE(Near(expected, PixelAt(*frame, 16, 16), 2)) << PixelAt(*frame, 16, 16);
}

TEST(RenderEngineFrames, OverlayShowsItsImageUprightInItsRectangle)
{
    Rig rig(32, 32);
    CPtr<CCanvas> image(new CCanvasU8(2, 2, 3, 0));
    image->SetPixel(0, 0, CCanvasColour(1, 0, 0, 1));  // row 0: red, the top
    image->SetPixel(1, 0, CCanvasColour(1, 0, 0, 1));
    image->SetPixel(0, 1, CCanvasColour(0, 0, 1, 1));
    image->SetPixel(1, 1, CCanvasColour(0, 0, 1, 1));
    // A quarter offset and a half extent of 32 pixels put the overlay on pixels 8 to 23 in both
    // directions.
    CRenderOverlay overlay = CreateCanvasOverlay(image, 0.25f, 0.25f, 0.5f, 0.5f, 1.0f);
    ASSERT_TRUE(overlay);
    rig.Engine().ForegroundOverlays().InsertAt(overlay, 0);
    auto frame = rig.Frame(CPtr<CSceneNode>(new CSceneNode));
    ASSERT_TRUE(frame);
    // The two image rows have their texel centres at pixel rows 12 and 20. Rows 10 and 21 lie
    // outside that span, so even linear filtering gives pure red and pure blue there, and a
    // flipped image would swap them.
    EXPECT_TRUE(Near(kRed, PixelAt(*frame, 16, 10), 3)) << PixelAt(*frame, 16, 10);
    EXPECT_TRUE(Near((Rgb{0, 0, 255}), PixelAt(*frame, 16, 21), 3)) << PixelAt(*frame, 16, 21);
    EXPECT_EQ(kFrameBlack, PixelAt(*frame, 4, 4));
    EXPECT_EQ(kFrameBlack, PixelAt(*frame, 27, 27));
}

// A one-channel picture is coverage: drawn in the overlay's colour, scaled by
// the opacity, and where it is 0 the scene shows through unchanged.
TEST(RenderEngineFrames, OneChannelOverlayIsCoverageInItsColour)
{
    Rig rig(32, 32);
    CPtr<CCanvas> coverage(new CCanvasU8(4, 4, 1, 0));
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            const float c = x < 2 ? 1.0f : 0.0f;  // left half covered, right half not
            coverage->SetPixel(x, y, CCanvasColour(c, c, c, c));
        }
    // Opacity 0.5 applies to the covered half only: red at 0.5 over blue gives (128, 0, 128). The
    // probes at columns 4 and 28 keep away from column 16, where coverage changes and filtering
    // could mix the halves.
    CRenderOverlay overlay =
        CreateImageOverlay(coverage, Colour(1.0f, 0.0f, 0.0f, 1.0f, 0), 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    ASSERT_TRUE(overlay);
    rig.Engine().ForegroundOverlays().InsertAt(overlay, 0);
    CPtr<CSceneNode> root(new CSceneNode);
    root->AddChild(QuadNode(-2, -2, 2, 2, 0.0f, Flat(0, 0, 1)));
    auto frame = rig.Frame(root);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(Near((Rgb{128, 0, 128}), PixelAt(*frame, 4, 16), 3)) << PixelAt(*frame, 4, 16);
    EXPECT_EQ((Rgb{0, 0, 255}), PixelAt(*frame, 28, 16));
}

// An unchanged overlay is drawn again from its texture; a new picture in its
// canvas entry uploads once more.
TEST(RenderEngineFrames, OverlayUploadsOnlyWhenItsPictureChanges)
{
    Rig rig(32, 32);
    CPtr<CCanvas> image(new CCanvasU8(64, 64, 4, 0));
    image->SetWholeColour(CCanvasColour(0, 1, 0, 1));
    CRenderOverlay overlay = CreateCanvasOverlay(image, 0.25f, 0.25f, 0.5f, 0.5f, 1.0f);
    ASSERT_TRUE(overlay);
    rig.Engine().ForegroundOverlays().InsertAt(overlay, 0);
    CGLResourceManager& resources = *rig.Engine().Renderer()->ResourceManager();
    const CPtr<CSceneNode> root(new CSceneNode);
    ASSERT_TRUE(rig.Frame(root));
    // The count covers the whole resource manager, so it is taken as a baseline after the first
    // frame and later checks look only at how far it has moved.
    const uint64_t first = resources.TextureUploadCount();
    EXPECT_GE(first, 1u);
    for (int frame = 0; frame < 3; ++frame) {
        auto pixels = rig.Frame(root);
        ASSERT_TRUE(pixels);
        // The colour is checked as well as the count, since an overlay that was not drawn at all
        // would also upload nothing.
        EXPECT_TRUE(Near(kGreen, PixelAt(*pixels, 16, 16), 3)) << PixelAt(*pixels, 16, 16);
    }
    EXPECT_EQ(first, resources.TextureUploadCount());

    CPtr<CCanvas> red(new CCanvasU8(64, 64, 4, 0));
    red->SetWholeColour(CCanvasColour(1, 0, 0, 1));
    // The canvas is replaced through the local overlay, whose shader is the one the engine's list
    // draws with; the overlay is not inserted again.
    overlay.Shader()->SetCanvas("overlay", red);
    auto pixels = rig.Frame(root);
    ASSERT_TRUE(pixels);
    EXPECT_TRUE(Near(kRed, PixelAt(*pixels, 16, 16), 3)) << PixelAt(*pixels, 16, 16);
    EXPECT_EQ(first + 1, resources.TextureUploadCount());
    // One more frame shows that the new picture is remembered too, and not uploaded on each frame
    // after a change.
    rig.Frame(root);
    EXPECT_EQ(first + 1, resources.TextureUploadCount());
}

// A screen-aligned quad gains nothing from anisotropic filtering, and a
// software rasteriser's anisotropic footprint over a rectangle texture costs
// far more than the texels it covers.
TEST(RenderEngineFrames, OverlayTextureIsFilteredIsotropically)
{
    Rig rig(32, 32);
    CRenderOverlay overlay =
        CreateCanvasOverlay(CPtr<CCanvas>(new CCanvasU8(16, 16, 3, 0)), 0.25f, 0.25f, 0.5f, 0.5f, 1.0f);
    ASSERT_TRUE(overlay);
    rig.Engine().ForegroundOverlays().InsertAt(overlay, 0);
    // The texture is looked up only after a frame has been drawn, because drawing is what uploads
    // the overlay's picture.
    ASSERT_TRUE(rig.Frame(CPtr<CSceneNode>(new CSceneNode)));
    CTextureBase* texture =
        rig.Engine().Renderer()->ResourceManager()->FindTexture(overlay.Shader().Get(), 1);
    ASSERT_NE(nullptr, texture);
    ASSERT_EQ(RENDER_OK, rig.Target().Activate());
    // Without the extension the query below uses an enum GL does not know, so the test is skipped.
    if (!rig.Target().Support()->ANISOTROPY)
        GTEST_SKIP() << "no anisotropic filtering";
    // A failed query leaves this variable untouched, so starting at 0 makes it fail the comparison
    // with 1, the value that means no anisotropy.
    GLfloat anisotropy = 0.0f;
    glBindTexture(texture->Target(), texture->Id());
    glGetTexParameterfv(texture->Target(), GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    glBindTexture(texture->Target(), 0);
    EXPECT_EQ(1.0f, anisotropy);
}

// Six distinct colours identify the faces, and each face is a single texel, so the result does not
// depend on how a picture is turned within its face. The vertical directions lean by 0.001 towards
// z because a view with y up has no defined sideways axis when it looks exactly along y.
TEST(RenderEngineFrames, SkyBoxShowsEachFaceInItsDirection)
{
    Rig rig(16, 16);
    const Rgb colours[6] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                            {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    CPtr<CSkyBoxNode> box(new CSkyBoxNode(10.0f));
    for (int f = 0; f < 6; ++f) {
        CPtr<CCanvas> face(new CCanvasU8(1, 1, 3, 0));
        face->SetPixel(0, 0,
                       CCanvasColour(colours[f].r / 255.0f, colours[f].g / 255.0f, colours[f].b / 255.0f, 1));
        CPtr<CShader> shader = CSceneShaderCreators::CreateSkyBoxShader();
        ASSERT_TRUE(shader);
        shader->SetCanvas("cubeface", face);
        box->SetFaceShader(shader, f);
    }
    CPtr<CSceneNode> root(new CSceneNode);
    root->AddChild(CPtr<CSceneNode>(box));
    rig.Engine().SetScene(root);
    // Faces in the box's order: +x, -x, +y, -y, -z, +z.
    const CVector3 directions[6] = {CVector3(1, 0, 0),       CVector3(-1, 0, 0), CVector3(0, 1, 0.001f),
                                    CVector3(0, -1, 0.001f), CVector3(0, 0, -1), CVector3(0, 0, 1)};
    for (int f = 0; f < 6; ++f) {
        CViewDesc view = FrontView(16, 16, 0.0f);
        ASSERT_TRUE(view.SetDirection(directions[f])) << f;
        rig.Engine().SetView(view);
        // The empty pointer brings no new scene: the box set on the engine before the loop is
        // drawn again from each direction.
        auto frame = rig.Frame(CPtr<CSceneNode>());
        ASSERT_TRUE(frame);
        EXPECT_TRUE(Near(colours[f], PixelAt(*frame, 8, 8), 3))
            << "face " << f << ": " << PixelAt(*frame, 8, 8);
    }
}

// The normals are drawn as debug lines in the same frame as the quad. If that drawing switched
// culling off without putting it back, the flag read after the frame would be false.
TEST(RenderEngineFrames, DebugLinesPutBackTheStateTheyChange)
{
    Rig rig(16, 16);
    CRenderingOptions options;
    options.debugNormals = 1;
    rig.Engine().SetRenderingOptions(options);
    auto frame = rig.Frame(QuadNode(-1, -1, 1, 1, 0, Plain(1, 0, 0)));  // leaves face culling on
    ASSERT_TRUE(frame);
    ASSERT_EQ(RENDER_OK, rig.Target().Activate());
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}

// The first frame gives the renderer a chance to keep the vertices in a buffer; the edit then
// changes positions but not the vertex count, so the count cannot give the change away. Moving x
// by 1.8 takes the quad from -1.5..-0.3 to 0.3..1.5, its mirror place. A stale buffer would fail
// both final probes: red at column 8 and black at column 24.
TEST(RenderEngineFrames, InPlaceEditNeverDrawsAStaleVertexBuffer)
{
    Rig rig(32, 32);
    CPtr<CSceneNode> node = QuadNode(-1.5f, -0.5f, -0.3f, 0.5f, 0, Plain(1, 0, 0));
    CPtr<CSceneNode> root(new CSceneNode);
    root->AddChild(node);
    auto before = rig.Frame(root);
    ASSERT_TRUE(before);
    EXPECT_EQ(kRed, PixelAt(*before, 8, 16));
    {
        CModelEditor editor(node->Geometry(), ME_UPDATE_BOUNDS);
        CVector3* points = editor.Vertices();
        for (size_t i = 0; i < editor.NumVertices(); ++i)
            points[i][0] += 1.8f;  // moved to the right in place
    }
    auto after = rig.Frame(CPtr<CSceneNode>());
    ASSERT_TRUE(after);
    EXPECT_EQ(kFrameBlack, PixelAt(*after, 8, 16));
    EXPECT_EQ(kRed, PixelAt(*after, 24, 16));
}

}  // namespace
}  // namespace OrvalisSDK
