// The renderer's triangle-by-triangle drawing service on a small offscreen
// target: triangle i of the bound bucket, whether its arrays are indexed,
// uploaded or neither.

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <memory>

#include "RenderTestSupport.h"
#include "render/buckets/CRenderBucket.h"
#include "render/frame/CRenderer.h"
#include "render/gl/CRenderInitOptions.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CRenderTestResults.h"
#include "render/targets/CRenderOffscreen.h"
#include "scene/model/CTriangle.h"
#include "scene/shading/CGfxOverrides.h"

namespace OrvalisSDK {
namespace {

using RenderTest::PixelAt;
using RenderTest::Rgb;

constexpr int32_t kSize = 16;

// The screen-covering quad as two triangles sharing two corners: triangle 0
// the upper-left half, triangle 1 the lower-right half. Indexed, the shared
// corners are welded (four vertices for six corners).
std::unique_ptr<CRenderBucket> Quad(bool indexed)
{
    static const CVertexList corners = {CVector3(-2, 2, 0), CVector3(-2, -2, 0), CVector3(2, -2, 0),
                                        CVector3(2, 2, 0)};
    auto corner = [](uint32_t i) {
        return CTriangleVertex::CTriangleVertexWithTexCoord(i, CVector3(0, 0, 1), CVector2(0, 0));
    };
    CTriangle first(corner(0), corner(1), corner(3));
    CTriangle second(corner(1), corner(2), corner(3));
    first.Update(corners, true, true);
    second.Update(corners, true, true);
    std::unique_ptr<CRenderBucket> bucket(new CRenderBucket(CPtr<CShader>(), true, -1, false, false,
                                                            CMatrix::Identity(), 6, indexed,
                                                            CPtr<CVertexBufferObject>(), false));
    bucket->AddTriangle(first);
    bucket->AddTriangle(second);
    return bucket;
}

class RendererDrawTriangle : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_target.IsValid());
        m_renderer.reset(new CRenderer(CRenderInitOptions(), CGfxOverrides(), CRenderTestResults(),
                                       m_target.Support(), m_target.ResourceManager()));
        ASSERT_EQ(0, m_renderer->SetRenderTarget(&m_target));
        ASSERT_EQ(0, m_renderer->Init());
    }
    void TearDown() override
    {
        if (m_renderer)
            m_renderer->DeleteResources();
        m_renderer.reset();
    }

    // Draws the given triangles of the bucket in white over black.
    std::unique_ptr<CCanvasU8> Draw(CRenderBucket& bucket, std::initializer_list<uint32_t> triangles)
    {
        m_target.Activate();
        m_target.BindFramebuffer(*m_target.Support());
        glViewport(0, 0, kSize, kSize);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3f(1, 1, 1);
        m_renderer->BindBucket(&bucket, nullptr);
        for (uint32_t i : triangles)
            m_renderer->DrawTriangle(i);
        m_renderer->UnbindBucket(&bucket, nullptr);
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
        return std::unique_ptr<CCanvasU8>(m_target.ReadPixels(0, 0, kSize, kSize));
    }

    CRenderOffscreen m_target{0, kSize, kSize, false};
    std::unique_ptr<CRenderer> m_renderer;
};

TEST_F(RendererDrawTriangle, DrawsTriangleIOfTheBoundBucketAlone)
{
    const Rgb black{0, 0, 0}, white{255, 255, 255};
    const struct {
        bool indexed, uploaded;
    } rows[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& row : rows) {
        const std::string label =
            std::string(row.indexed ? "indexed" : "flat") + (row.uploaded ? ", uploaded" : ", client memory");
        std::unique_ptr<CRenderBucket> quad = Quad(row.indexed);
        EXPECT_EQ(row.indexed ? 4u : 6u, quad->NumWrittenVertices()) << label;
        if (row.uploaded) {
            quad->BuildVBO(*m_target.Support());
            ASSERT_TRUE(quad->IsLoaded()) << label;
        }
        // Triangle 2 is past the last one: nothing is drawn for it.
        std::unique_ptr<CCanvasU8> frame = Draw(*quad, {1, 2});
        ASSERT_TRUE(frame);
        // The read-back canvas has its top row first.
        EXPECT_EQ(black, PixelAt(*frame, 1, 1)) << label;
        EXPECT_EQ(white, PixelAt(*frame, kSize - 2, kSize - 2)) << label;
        frame = Draw(*quad, {0});
        EXPECT_EQ(white, PixelAt(*frame, 1, 1)) << label;
        EXPECT_EQ(black, PixelAt(*frame, kSize - 2, kSize - 2)) << label;
    }
}

}  // namespace
}  // namespace OrvalisSDK
