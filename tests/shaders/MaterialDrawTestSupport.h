#pragma once
// A small offscreen target with a renderer over it, a lighting environment of
// constant cube maps, and a screen-covering quad for drawing one shader with
// identity matrices, for the material shaders' pixel tests.

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "imaging/canvas/CCanvasU8.h"
#include "render/RenderTestSupport.h"
#include "render/buckets/CRenderBucket.h"
#include "render/frame/CLightingEnv.h"
#include "render/frame/CRenderer.h"
#include "render/gl/CRenderInitOptions.h"
#include "render/gl/CRenderSupport.h"
#include "render/targets/CRenderOffscreen.h"
#include "scene/shading/CGfxOverrides.h"

namespace OrvalisSDK {
namespace MaterialDrawTest {

constexpr int32_t kSize = 16;

inline CPtr<CCanvasU8> Face(uint8_t value)
{
    CPtr<CCanvasU8> face(new CCanvasU8(4, 4, 3, 0));
    face->SetWholeColour(CCanvasColour::FromBytes(value, value, value, 255));
    return face;
}

class DrawFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_target.reset(new CRenderOffscreen(0, kSize, kSize, false));
        ASSERT_TRUE(m_target->IsValid());
        m_renderer.reset(new CRenderer(m_initOptions, CGfxOverrides(), CRenderTestResults(),
                                       m_target->Support(), m_target->ResourceManager()));
        ASSERT_EQ(0, m_renderer->SetRenderTarget(m_target.get()));
        ASSERT_EQ(0, m_renderer->Init());
    }
    void TearDown() override
    {
        m_shaders.clear();
        if (m_renderer) {
            if (m_renderer->LightingEnv() != nullptr)
                m_renderer->LightingEnv()->ReleaseTextures();
            m_renderer->DeleteResources();
        }
        m_renderer.reset();
        m_target.reset();
    }

    // Irradiance of one grey everywhere; reflection level l of reflections[l].
    void SetEnvironment(uint8_t irradiance, const uint8_t reflections[CLightingEnv::kLevels])
    {
        CLightingEnv* env = m_renderer->LightingEnv();
        CLightingEnv::Faces faces;
        for (auto& face : faces)
            face = Face(irradiance);
        env->SetIrradianceImages(faces);
        for (int level = 0; level < CLightingEnv::kLevels; ++level) {
            CLightingEnv::Faces levelFaces;
            for (auto& face : levelFaces)
                face = Face(reflections[level]);
            env->SetReflectionImages(level, levelFaces);
        }
    }

    // Clears to the grey, then draws the passes of the shader (all of its
    // passes when pass is -2) over a screen-covering quad with identity
    // matrices, and reads the frame back.
    std::unique_ptr<CCanvasU8> Draw(const CPtr<CShader>& shader, int pass = -2, uint8_t clear = 0)
    {
        // GPU resources are filed by shader address and freed by the render
        // engine's delete command, which these tests do not run: shaders are
        // kept until the end so no address is reused.
        m_shaders.push_back(shader);
        m_target->Activate();
        m_target->BindFramebuffer(*m_target->Support());
        glViewport(0, 0, kSize, kSize);
        glClearColor(clear / 255.0f, clear / 255.0f, clear / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        std::unique_ptr<CRenderBucket> quad(CRenderer::MakeQuadBucket(shader));
        int result = -1;
        shader->LockParameters();
        shader->Update(result, m_target->Support().Get());
        if (pass == -2) {
            for (unsigned p = 0; p < shader->NumRenderPasses(m_renderer.get()); ++p)
                shader->Render(result, int(p), quad.get(), m_renderer.get());
        } else {
            shader->Render(result, pass, quad.get(), m_renderer.get());
        }
        shader->UnlockParameters();
        EXPECT_EQ(0, result);
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
        return std::unique_ptr<CCanvasU8>(m_target->ReadPixels(0, 0, kSize, kSize));
    }

    // Multi-pass reflection, as a driver with fewer than eight image units asks for.
    void UseFewTextureUnits() { m_target->Support()->NUM_TEXTURE_UNITS = 4; }

    std::vector<CPtr<CShader>> m_shaders;
    CRenderInitOptions m_initOptions;
    std::unique_ptr<CRenderOffscreen> m_target;
    std::unique_ptr<CRenderer> m_renderer;
};

inline void ExpectNear(const RenderTest::Rgb& expected, const RenderTest::Rgb& actual, int tolerance,
                       const std::string& label)
{
    EXPECT_NEAR(expected.r, actual.r, tolerance) << label << " " << actual;
    EXPECT_NEAR(expected.g, actual.g, tolerance) << label << " " << actual;
    EXPECT_NEAR(expected.b, actual.b, tolerance) << label << " " << actual;
}

}  // namespace MaterialDrawTest
}  // namespace OrvalisSDK
