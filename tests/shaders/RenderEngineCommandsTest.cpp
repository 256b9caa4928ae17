// What the render engine posts for one frame, read off its queue before anything runs: the
// order of the passes, the tile decision of a transparent frame, and what the resource
// teardown command frees.

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "render/frame/CRenderLock.h"
#include "render/frame/CRenderQueue.h"
#include "render/frame/CRenderThread.h"
#include "render/frame/RenderCommands.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CRenderSupport.h"
#include "render/overlays/CRenderOverlay.h"

namespace OrvalisSDK {
namespace {

using namespace EngineTest;

// A short name of a command; a run of added buckets is one "Add".
std::string Name(const CRenderCommand* c)
{
    if (auto* pre = dynamic_cast<const CRenderPreFrameCmd*>(c))
        return std::string("PreFrame(") + (pre->Transparent() ? "t," : "o,") + std::to_string(pre->Pass()) +
               ")";
    if (auto* repaint = dynamic_cast<const CRenderRepaintCmd*>(c))
        return std::string("Repaint(") + (repaint->ClearsColour() ? "c" : "-") +
               (repaint->ClearsDepth() ? "d" : "-") + (repaint->KeepsProjection() ? "k" : "p") + ")";
    if (dynamic_cast<const CRenderAddBucketCmd*>(c))
        return "Add";
    if (dynamic_cast<const CRenderActivateTargetFramebufferCmd*>(c))
        return "Activate";
    if (dynamic_cast<const CRenderPostFrameCmd*>(c))
        return "PostFrame";
    if (dynamic_cast<const CUnlockShadersCmd*>(c))
        return "Unlock";
    if (dynamic_cast<const CRenderDisplayToTargetCmd*>(c))
        return "Display";
    if (dynamic_cast<const CPreRenderOverlayCmd*>(c))
        return "PreOverlay";
    if (dynamic_cast<const CPostRenderOverlayCmd*>(c))
        return "PostOverlay";
    if (dynamic_cast<const CRenderMirrorCmd*>(c))
        return "Mirror";
    if (dynamic_cast<const CRenderSetViewCmd*>(c))
        return "View";
    if (dynamic_cast<const CShaderDeleteCmd*>(c))
        return "ShaderDelete";
    return "Other";
}

// One frame of the engine with every drain held back (the render lock is this thread's, so the
// engine's drains are refused); the names of what it posted, in order. The commands then run.
std::vector<std::string> PostedFrame(Rig& rig, bool display)
{
    rig.Engine().Render(false);  // the first frame after construction is drawn twice
    std::vector<std::string> names;
    std::vector<CRenderCommand*> posted;
    {
        CRenderLockGuard held(nullptr);
        rig.Engine().Render(display);
        CRenderQueue& queue = *rig.Engine().Queue();
        while (CRenderCommand* c = queue.Pop())
            posted.push_back(c);
    }
    for (CRenderCommand* c : posted) {
        const std::string name = Name(c);
        // Shaders of earlier engines that died meanwhile are let go first; how many depends on
        // what ran before.
        if (name == "ShaderDelete" && names.empty()) {
            rig.Engine().Queue()->Push(c);
            continue;
        }
        if (!(name == "Add" && !names.empty() && names.back() == "Add"))
            names.push_back(name);
        rig.Engine().Queue()->Push(c);
    }
    rig.Engine().Thread()->RunCommands();
    return names;
}

CPtr<CSceneNode> Scene(bool transparent)
{
    CPtr<CSceneNode> root(new CSceneNode);
    root->AddChild(QuadNode(-2, -2, 2, 2, -1.0f, Flat(0, 0, 1)));
    root->AddChild(QuadNode(-1, -1, 1, 1, 0.0f, Flat(1, 0, 0, transparent ? 0.5f : 1.0f, transparent)));
    return root;
}

using Names = std::vector<std::string>;

TEST(RenderEngineCommands, FramePassOrder)
{
    Rig rig(16, 16);
    ASSERT_EQ(0, rig.InitResult());
    rig.Engine().SetScene(Scene(false));
    CRenderingOptions options;
    options.reflectionOpacity = 0.0;
    rig.Engine().SetRenderingOptions(options);
    EXPECT_EQ(PostedFrame(rig, false), (Names{"Activate", "PreFrame(o,0)", "Repaint(cdp)", "Repaint(cdp)",
                                              "Add", "Repaint(-dp)", "PostFrame", "Unlock"}));

    // Backdrops after the sky box's place, the panel last, each overlay between its own
    // commands; the frame is presented after everything else.
    rig.Engine().BackgroundOverlays().InsertAt(
        CreateColourOverlay(Colour(0.0f, 1.0f, 0.0f, 1.0f, 0), 0, 0, 1, 1, 1), 0);
    rig.Engine().ForegroundOverlays().InsertAt(
        CreateColourOverlay(Colour(1.0f, 1.0f, 1.0f, 1.0f, 0), 0, 0, 0.5f, 0.5f, 1), 0);
    EXPECT_EQ(PostedFrame(rig, true),
              (Names{"Activate", "PreFrame(o,0)", "Repaint(cdp)", "PreOverlay", "Add", "Repaint(--k)",
                     "PostOverlay", "Repaint(cdp)", "Add", "Repaint(-dp)", "PreOverlay", "Add",
                     "Repaint(--k)", "PostOverlay", "Repaint(--k)", "PostFrame", "Unlock", "Display"}));
}

TEST(RenderEngineCommands, TransparentFrameTileDecision)
{
    const Names single = {"Activate", "Repaint(c-k)", "PreFrame(t,0)", "Repaint(cdp)", "Repaint(cdp)",
                          "Add",      "Repaint(-dp)", "PostFrame",     "Unlock"};
    const Names plain = {"Activate", "PreFrame(t,0)", "Repaint(cdp)", "Repaint(cdp)",
                         "Add",      "Repaint(-dp)",  "PostFrame",    "Unlock"};
    Names tiled = {"Activate", "Repaint(c-k)"};
    for (int pass = 1; pass <= 4; ++pass)
        for (const std::string& name :
             {std::string("PreFrame(t,") + std::to_string(pass) + ")", std::string("Repaint(cdp)"),
              std::string("Repaint(cdp)"), std::string("Add"), std::string("Repaint(-dp)"),
              std::string("PostFrame")})
            tiled.push_back(name);
    tiled.push_back("Unlock");
    const struct {
        const char* name;
        int samples;
        bool transparent;
        uint8_t peeling, multisample, tiledOption;
        const Names& expected;
    } cases[] = {
        {"multisampled, peeled, tiled", 4, true, 1, 1, 1, tiled},
        {"one sample", 1, true, 1, 1, 1, single},
        {"tiles off", 4, true, 1, 1, 0, single},
        {"multisampling off", 4, true, 1, 0, 1, single},
        {"peeling off", 4, true, 0, 1, 1, plain},
    };
    for (const auto& c : cases) {
        Rig rig(16, 16, c.samples);
        ASSERT_EQ(0, rig.InitResult()) << c.name;
        ASSERT_TRUE(rig.Engine().CanPeel()) << c.name;
        rig.Engine().SetScene(Scene(c.transparent));
        CRenderingOptions options;
        options.reflectionOpacity = 0.0;
        options.depthPeeling = c.peeling;
        options.multisample = c.multisample;
        options.tiledTransparency = c.tiledOption;
        rig.Engine().SetRenderingOptions(options);
        EXPECT_EQ(PostedFrame(rig, false), c.expected) << c.name;
    }
}

// The GL objects of a kind alive among the first names.
template <class IsName>
int Alive(IsName isName)
{
    int alive = 0;
    for (GLuint name = 1; name < 4096; ++name)
        alive += isName(name) ? 1 : 0;
    return alive;
}

// The teardown command frees the renderer's own GL objects (its peel and capture framebuffers
// with their textures and depth storage, its cached and pass programs, its buckets) and leaves
// the target's framebuffer to the target.
TEST(RenderEngineCommands, DeleteResourcesFreesTheRenderersObjects)
{
    Rig rig(16, 16);
    ASSERT_EQ(0, rig.InitResult());
    CRenderingOptions options;
    options.reflectionOpacity = 0.0;
    rig.Engine().SetRenderingOptions(options);
    ASSERT_TRUE(rig.Frame(Scene(true)));
    CRenderer& renderer = *rig.Engine().Renderer();
    CRenderSupport& support = *renderer.Support();
    ASSERT_TRUE(renderer.CanPeel());
    auto framebuffers = [&] {
        return Alive([&](GLuint n) { return support.glIsFramebufferEXT(n) == GL_TRUE; });
    };
    auto renderbuffers = [&] {
        return Alive([&](GLuint n) { return support.glIsRenderbufferEXT(n) == GL_TRUE; });
    };
    auto textures = [] { return Alive([](GLuint n) { return glIsTexture(n) == GL_TRUE; }); };
    auto programs = [&] { return Alive([&](GLuint n) { return support.glIsProgramARB(n) == GL_TRUE; }); };
    const int framebuffersBefore = framebuffers(), renderbuffersBefore = renderbuffers();
    const int texturesBefore = textures(), programsBefore = programs();
    const size_t ownersBefore = renderer.ResourceManager()->ProgramOwnerCount();

    rig.Engine().Queue()->Push(new CDeleteResourcesCmd);
    rig.Engine().Thread()->RunCommands();
    EXPECT_EQ(framebuffersBefore - 4, framebuffers());    // peel frame, two peel depths, mirror capture
    EXPECT_EQ(renderbuffersBefore - 1, renderbuffers());  // their shared depth and stencil
    EXPECT_LE(textures(), texturesBefore - 4);
    EXPECT_LT(programs(), programsBefore);
    EXPECT_GT(framebuffers(), 0);  // the target's own
    EXPECT_FALSE(renderer.CanPeel());
    EXPECT_EQ(0u, renderer.NumOpaqueBuckets() + renderer.NumTransparentBuckets());
    // The pass shaders' programs, filed in the target's manager, go too.
    EXPECT_LT(renderer.ResourceManager()->ProgramOwnerCount(), ownersBefore);
}

}  // namespace
}  // namespace OrvalisSDK
