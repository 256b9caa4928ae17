/*
 * Checks how overlay sizers turn an image shape and a view size into relative size and position,
 * how the array proxy edits an overlay list it shares, and how an overlay handle behaves with and
 * without an overlay behind it. A sizer has to be given its values through Init before Size and
 * Position are read. The list checks use a shader stub that draws nothing, because only identity
 * and order count there. Refused indices show up as recorded assertion texts and unchanged sizes.
 */
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "render/buckets/CRenderBucket.h"
#include "render/overlays/CAspectOverlaySizer.h"
#include "render/overlays/CDefaultOverlaySizer.h"
#include "render/overlays/COverlayArrayProxy.h"
#include "render/overlays/CRenderOverlay.h"

#include <memory>

namespace OrvalisSDK {
namespace {

TEST(OverlaySizers, AspectSizerFitsTheImageInsideTheViewport)
{
    // The image fits inside the view, its longer relative side spanning it.
    struct Case {
        // Width over height. An aspect of 2 in a 100x100 view takes the full width and 1/2 of the
        // height; the free half is split evenly, giving y = 0.25. The offset is added on top, as
        // the third case shows.
        float imageAspect;
        uint32_t w, h;
        float offset[2];
        float size[2], position[2];
    } cases[] = {
        {2.0f, 100, 100, {0, 0}, {1, 0.5f}, {0, 0.25f}},
        {0.5f, 100, 100, {0, 0}, {0.5f, 1}, {0.25f, 0}},
        {2.0f, 200, 100, {0.1f, 0.2f}, {1, 1}, {0.1f, 0.2f}},
        {1.0f, 100, 0, {0, 0}, {1, 1}, {0, 0}},  // no height: counted as square, nothing divided by 0
        {1.0f, 0, 0, {0, 0}, {1, 1}, {0, 0}},
    };
    for (const Case& c : cases) {
        CAspectOverlaySizer sizer(c.imageAspect);
        // The aspect sizer works out its own size; if it took this argument, the 7s would fail the
        // checks below.
        const float unused[2] = {7, 7};
        sizer.Init(c.offset, unused, c.w, c.h);
        const float* size = sizer.Size();
        EXPECT_FLOAT_EQ(c.size[0], size[0]) << c.imageAspect << " " << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(c.size[1], size[1]) << c.imageAspect << " " << c.w << "x" << c.h;
        const float* position = sizer.Position();
        EXPECT_FLOAT_EQ(c.position[0], position[0]);
        EXPECT_FLOAT_EQ(c.position[1], position[1]);
    }
    // The default sizer hands back what Init got, whatever the view size, so exact comparison is
    // right here.
    CDefaultOverlaySizer fixed;
    const float position[2] = {0.25f, 0.5f}, size[2] = {0.1f, 0.2f};
    fixed.Init(position, size, 10, 10);
    EXPECT_EQ(0.25f, fixed.Position()[0]);
    EXPECT_EQ(0.2f, fixed.Size()[1]);
}

// An overlay handle needs a shader; this one draws nothing.
class NullOverlayShader : public COverlayShaderBase {
public:
    NullOverlayShader() : COverlayShaderBase(0, 0, 1, 1) {}
    unsigned NumRenderPasses(CRenderer*) override { return 1; }
    bool IsTransparent() override { return false; }
    bool UsesVertexAttributes() override { return false; }
    void Render(int& result, int, CRenderBucket*, CRenderer*) override { result = 0; }
    void Update(int& result, CRenderSupport*) override { result = 0; }

protected:
    ShaderParamNames ListParameterNames(int) override { return {}; }
};

TEST(OverlaySizers, ProxyEditsTheSharedListAndIgnoresIndicesOutOfRange)
{
    CPtr<COverlayArray> list(new COverlayArray);
    COverlayArrayProxy proxy(list);
    CRenderOverlay a(new NullOverlayShader), b(new NullOverlayShader), c(new NullOverlayShader);
    EXPECT_EQ(0, proxy.InsertAt(a, 0));
    EXPECT_EQ(1, proxy.InsertAt(b, proxy.Size()));  // appends
    // Inserting at the front shifts the others up: the order is now c, a, b, which puts a at index
    // 1.
    EXPECT_EQ(0, proxy.InsertAt(c, 0));
    EXPECT_EQ(3u, list->size());
    EXPECT_EQ(1, proxy.IndexOf(CRenderOverlay(a)));  // a copy is the same overlay
    {
        RenderTest::LogRecorder recorder;
        // With three entries, 3 is still a valid place to insert (the end) but not to remove, so
        // inserting needs 4 to be refused while removing is refused at 3.
        EXPECT_EQ(-1, proxy.InsertAt(a, 4));
        proxy.RemoveAt(3);
        EXPECT_TRUE(recorder.Asserted("idx <= Size()"));
        EXPECT_TRUE(recorder.Asserted("idx < Size()"));
    }
    EXPECT_EQ(3u, proxy.Size());
    // Overlays match by identity, not by content: this one has the same kind of shader and is
    // still not found.
    CRenderOverlay stranger(new NullOverlayShader);
    EXPECT_EQ(-1, proxy.IndexOf(stranger));
    proxy.Remove(stranger);
    EXPECT_EQ(3u, proxy.Size());
    // From c, a, b this takes c, and removing b then leaves a alone.
    proxy.RemoveAt(0);
    proxy.Remove(b);
    ASSERT_EQ(1u, proxy.Size());
    EXPECT_TRUE(proxy.At(0) == a);
    // A null sizer installs a default one.
    a.SetSizer(CPtr<CRenderOverlaySizer>());
    EXPECT_TRUE(a.Sizer());
}

TEST(OverlaySizers, OverlayQuadIsSixVerticesFacingTheViewer)
{
    CRenderOverlay overlay(new NullOverlayShader);
    // The caller owns the bucket that MakeBucket returns.
    std::unique_ptr<CRenderBucket> bucket(overlay.MakeBucket(CPtr<CVertexBufferObject>()));
    ASSERT_EQ(6u, bucket->NumVertices());
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(1.0f, bucket->VertexAt(i)[CRenderBucket::NORMAL_OFFSET + 2]);
    // Texture row 0 at the top: the corner at (0, 1) has v = 0.
    const float* first = bucket->VertexAt(0);
    EXPECT_EQ(1.0f, first[CRenderBucket::POSITION_OFFSET + 1]);
    EXPECT_EQ(0.0f, first[1]);
}

// Without an overlay creator the create functions hand out empty overlays; placing one is
// harmless and answers nothing.
TEST(OverlaySizers, EmptyOverlayAnswersNothingAndIgnoresSetters)
{
    CRenderOverlay empty = CreateColourOverlay(Colour(1.0f, 0.0f, 0.0f, 1.0f, 0), 0, 0, 1, 1, 1);
    ASSERT_FALSE(empty);
    EXPECT_EQ(nullptr, empty.Position());
    EXPECT_EQ(nullptr, empty.Size());
    empty.SetPosition(0.5f, 0.5f);
    empty.SetSizer(CPtr<CRenderOverlaySizer>(new CDefaultOverlaySizer));
    // The setter dropped the sizer, since there is no overlay to hold it.
    EXPECT_FALSE(empty.Sizer());
    EXPECT_EQ(empty, CRenderOverlay());
}

}  // namespace
}  // namespace OrvalisSDK
