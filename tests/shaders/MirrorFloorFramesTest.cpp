// The mirror floor through the engine: a red cube standing on the floor is
// seen reflected below the floor line, faded with distance, and not at all
// with the mirror off or at opacity 0.

#include <gtest/gtest.h>

#include <cstdlib>

#include "EngineTestSupport.h"
#include "render/gl/CRenderSupport.h"
#include "scene/graph/CMirrorNode.h"
#include "scene/model/CubeMaker.h"

namespace OrvalisSDK {
namespace {

using namespace EngineTest;
using RenderTest::PixelAt;
using RenderTest::Rgb;

const int kMirrorSize = 48;

CPtr<CSceneNode> CubeOnFloor(bool withMirror, float floorSize = 40.0f, bool glass = false)
{
    CPtr<CSceneNode> root(new CSceneNode);
    CModel cube;
    MakeCube(cube, CVector3(-0.6f, -1.0f, -0.6f), CVector3(0.6f, 0.6f, 0.6f));
    {
        CModelEditor editor(cube, ME_UPDATE_BOUNDS);
        for (size_t i = 0; i < editor.NumSurfaces(); ++i)
            editor.Surface(i).SetFrontShader(Flat(1, 0, 0));
    }
    root->AddChild(CPtr<CSceneNode>(new CSceneNode(cube)));
    if (glass)  // a transparent pane in front of the cube's top half
        root->AddChild(QuadNode(-2.0f, 0.0f, 2.0f, 2.0f, 1.5f, Flat(0, 0, 1, 0.5f, true)));
    if (withMirror)
        root->AddChild(CPtr<CSceneNode>(new CMirrorNode(floorSize, -1.0f)));
    return root;
}

struct MirrorRig {
    Rig rig{kMirrorSize, kMirrorSize};
    MirrorRig()
    {
        CViewDesc view = FrontView(kMirrorSize, kMirrorSize, 6.0f);
        view.SetEye(CVector3(0, 0.8f, 6.0f));
        view.SetDirection(CVector3(0, -0.25f, -1.0f).Normalised());
        rig.Engine().SetView(view);
    }
    std::unique_ptr<CCanvasU8> Frame(bool withMirror, double opacity, bool fade = false,
                                     double fadePosition = 0.95, float floorSize = 40.0f, bool glass = false)
    {
        CRenderingOptions options;
        options.reflectionOpacity = opacity;
        options.fadeEnabled = fade ? 1 : 0;
        options.fadePosition = fadePosition;
        rig.Engine().SetRenderingOptions(options);
        return rig.Frame(CubeOnFloor(withMirror, floorSize, glass));
    }
};

int MaxDifference(const CCanvasU8& a, const CCanvasU8& b)
{
    int worst = 0;
    for (uint32_t y = 0; y < kMirrorSize; ++y)
        for (uint32_t x = 0; x < kMirrorSize; ++x) {
            const Rgb p = PixelAt(a, x, y), q = PixelAt(b, x, y);
            worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
        }
    return worst;
}

// The first row from the bottom up where the cube's own red ends (its foot
// on the floor), in the frame without mirror.
uint32_t FloorLine(const CCanvasU8& plain)
{
    for (uint32_t y = kMirrorSize - 1; y > 0; --y)
        if (PixelAt(plain, kMirrorSize / 2, y).r > 200)
            return y;
    return 0;
}

TEST(MirrorFloorFrames, ReflectionIsReddishBelowTheFloorLineOnly)
{
    MirrorRig m;
    ASSERT_EQ(0, m.rig.InitResult());
    auto plain = m.Frame(false, 0.5);
    auto mirrored = m.Frame(true, 0.5);
    ASSERT_TRUE(plain && mirrored);
    const uint32_t line = FloorLine(*plain);
    ASSERT_GT(line, 8u);
    ASSERT_LT(line, kMirrorSize - 8u);
    // Right below the cube's foot: its reflection, half strength.
    const Rgb below = PixelAt(*mirrored, kMirrorSize / 2, line + 3);
    EXPECT_EQ((Rgb{0, 0, 0}), PixelAt(*plain, kMirrorSize / 2, line + 3));
    EXPECT_GT(below.r, 100) << below;
    EXPECT_GT(below.r, below.g + 60) << below;
    // Above the floor line nothing changes: the cube and the background.
    for (uint32_t y = 0; y <= line; ++y)
        for (uint32_t x = 0; x < kMirrorSize; ++x)
            ASSERT_EQ(PixelAt(*plain, x, y), PixelAt(*mirrored, x, y)) << x << ", " << y;
}

TEST(MirrorFloorFrames, ReflectionStaysInsideTheMirrorsStencilMark)
{
    MirrorRig m;
    ASSERT_EQ(0, m.rig.InitResult());
    auto plain = m.Frame(false, 0.5);
    auto wide = m.Frame(true, 0.5);
    // A floor reaching only a little in front of the cube: the far part of
    // the reflection falls outside it.
    auto narrow = m.Frame(true, 0.5, false, 0.95, 2.0f);
    ASSERT_TRUE(plain && wide && narrow);
    int wideRed = 0, narrowRed = 0;
    for (uint32_t y = 0; y < kMirrorSize; ++y)
        for (uint32_t x = 0; x < kMirrorSize; ++x) {
            const Rgb p = PixelAt(*plain, x, y), w = PixelAt(*wide, x, y), n = PixelAt(*narrow, x, y);
            wideRed += (w.r > 60 && p.r == 0) ? 1 : 0;
            narrowRed += (n.r > 60 && p.r == 0) ? 1 : 0;
            // Inside the mark the narrow floor shows what the wide one does.
            if (n != p) {
                EXPECT_EQ(w, n) << x << ", " << y;
            }
        }
    EXPECT_GT(narrowRed, 0);
    EXPECT_LT(narrowRed, wideRed);
}

TEST(MirrorFloorFrames, PeeledFrameReflectsLikeTheSortedOne)
{
    MirrorRig m;
    ASSERT_EQ(0, m.rig.InitResult());
    ASSERT_TRUE(m.rig.Engine().CanPeel());
    CRenderingOptions options;
    options.fadeEnabled = 0;
    options.depthPeeling = 0;
    m.rig.Engine().SetRenderingOptions(options);
    auto sorted = m.rig.Frame(CubeOnFloor(true, 40.0f, true));
    options.depthPeeling = 1;
    m.rig.Engine().SetRenderingOptions(options);
    auto peeled = m.rig.Frame(CubeOnFloor(true, 40.0f, true));
    ASSERT_TRUE(sorted && peeled);
    EXPECT_LE(MaxDifference(*sorted, *peeled), 2);
    const uint32_t line = FloorLine(*m.Frame(false, 0.5));
    EXPECT_GT(PixelAt(*peeled, kMirrorSize / 2, line + 3).r, 100);
}

TEST(MirrorFloorFrames, OpacityZeroEqualsTheMirrorOff)
{
    MirrorRig m;
    ASSERT_EQ(0, m.rig.InitResult());
    auto plain = m.Frame(false, 0.5);
    auto none = m.Frame(true, 0.0);
    auto faint = m.Frame(true, 1e-6, true);  // through the fade program
    ASSERT_TRUE(plain && none && faint);
    EXPECT_EQ(0, MaxDifference(*plain, *none));
    EXPECT_LE(MaxDifference(*plain, *faint), 1);
}

TEST(MirrorFloorFrames, FadeIsStrongerFarFromTheModel)
{
    MirrorRig m;
    ASSERT_EQ(0, m.rig.InitResult());
    auto plain = m.Frame(false, 0.5);
    const uint32_t line = FloorLine(*plain);
    // The fade's middle placed a little below the cube's foot.
    const double middle = (line + 6.0) / kMirrorSize;
    auto faded = m.Frame(true, 0.5, true, middle);
    auto unfaded = m.Frame(true, 0.5, false);
    ASSERT_TRUE(faded && unfaded);
    const Rgb nearFaded = PixelAt(*faded, kMirrorSize / 2, line + 2);
    const Rgb nearUnfaded = PixelAt(*unfaded, kMirrorSize / 2, line + 2);
    const Rgb farFaded = PixelAt(*faded, kMirrorSize / 2, line + 10);
    const Rgb farUnfaded = PixelAt(*unfaded, kMirrorSize / 2, line + 10);
    ASSERT_GT(nearUnfaded.r, 60) << nearUnfaded;
    ASSERT_GT(farUnfaded.r, 60) << farUnfaded;
    // Near the model the reflection keeps its strength; far away it is gone.
    EXPECT_NEAR(nearUnfaded.r, nearFaded.r, 2) << nearFaded;
    EXPECT_LT(farFaded.r, farUnfaded.r / 4) << farFaded;
}

TEST(MirrorFloorFrames, MultisampledTargetShowsTheSameReflection)
{
    MirrorRig single;
    Rig multi(kMirrorSize, kMirrorSize, 4);
    ASSERT_EQ(0, multi.InitResult());
    CViewDesc view = FrontView(kMirrorSize, kMirrorSize, 6.0f);
    view.SetEye(CVector3(0, 0.8f, 6.0f));
    view.SetDirection(CVector3(0, -0.25f, -1.0f).Normalised());
    multi.Engine().SetView(view);
    CRenderingOptions options;
    options.fadeEnabled = 0;
    multi.Engine().SetRenderingOptions(options);
    auto a = single.Frame(true, 0.5);
    auto b = multi.Frame(CubeOnFloor(true));
    ASSERT_TRUE(a && b);
    const uint32_t line = FloorLine(*single.Frame(false, 0.5));
    const Rgb pa = PixelAt(*a, kMirrorSize / 2, line + 3), pb = PixelAt(*b, kMirrorSize / 2, line + 3);
    EXPECT_LE(std::abs(pa.r - pb.r), 3) << pa << " vs " << pb;
    EXPECT_LE(std::abs(pa.g - pb.g), 3) << pa << " vs " << pb;
}

// The reflection's draw reaches the texture unit through the resource manager: without the
// driver's unit-switch entry point (all drawing here is on unit 0) the frame is the same.
TEST(MirrorFloorFrames, ReflectionNeedsNoUnitSwitchEntryPointOnUnitZero)
{
    MirrorRig m;
    auto normal = m.Frame(true, 0.5);
    ASSERT_TRUE(normal);
    CRenderSupport& support = *m.rig.Engine().Renderer()->Support();
    const PFNGLACTIVETEXTUREPROC activeTexture = support.glActiveTexture;
    support.glActiveTexture = nullptr;
    auto without = m.Frame(true, 0.5);
    support.glActiveTexture = activeTexture;
    ASSERT_TRUE(without);
    for (uint32_t y = 0; y < kSize; y += 2)
        for (uint32_t x = 0; x < kSize; x += 2)
            EXPECT_EQ(PixelAt(*normal, x, y), PixelAt(*without, x, y)) << x << "," << y;
}

}  // namespace
}  // namespace OrvalisSDK
