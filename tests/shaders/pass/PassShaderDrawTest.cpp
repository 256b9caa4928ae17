// The renderer's pass shaders drawing on small framebuffers: the depth
// written into colour (packed or raw), its decoding, which fragments the
// peel and the peel test keep, and the blit's 2 x 2 downsampling.

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/buckets/CRenderBucket.h"
#include "render/frame/CRenderPassShader.h"
#include "render/frame/CRenderShaderCreators.h"
#include "render/frame/CRenderer.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CRenderTestResults.h"
#include "render/gl/CTextureBase.h"
#include "render/targets/CRenderOffscreen.h"
#include "shaders/RegisterSceneShaderCreators.h"
#include "shaders/pass/PassPrograms.h"

namespace OrvalisSDK {
namespace {

using Bytes = std::vector<unsigned char>;

// A framebuffer over a rectangle texture of w x h (four 8-bit channels, or
// one 32-bit float channel), deleted with it.
struct Frame {
    CRenderSupport& support;
    std::unique_ptr<CTextureBase> texture;
    unsigned fbo = 0;
    int32_t w, h;
    Frame(CRenderer& renderer, int32_t width, int32_t height, bool float32)
        : support(*renderer.Support()),
          texture(renderer.MakeRectTexture(width, height, 4, float32)),
          w(width),
          h(height)
    {
        fbo = CRenderer::MakeFramebuffer(support, texture.get(), 0);
    }
    ~Frame()
    {
        if (fbo != 0)
            support.glDeleteFramebuffersEXT(1, &fbo);
    }
    void Bind(float clear = 0.0f) const
    {
        support.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
        glViewport(0, 0, w, h);
        glClearColor(clear, clear, clear, clear);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    Bytes Read() const
    {
        Bytes pixels(static_cast<size_t>(w * h * 4));
        glFinish();
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    std::vector<float> ReadFloats() const
    {
        std::vector<float> values(static_cast<size_t>(w * h));
        glFinish();
        glBindTexture(texture->Target(), texture->Id());
        glGetTexImage(texture->Target(), 0, GL_RED, GL_FLOAT, values.data());
        glBindTexture(texture->Target(), 0);
        return values;
    }
    void Fill(const Bytes& rgba) const
    {
        texture->Bind();
        glTexSubImage2D(texture->Target(), 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindTexture(texture->Target(), 0);
    }
};

// A renderer on a small offscreen target whose support carries the start-up
// test's findings, as in a running engine.
class PassShaderDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSceneShaderCreators();
        m_target.reset(new CRenderOffscreen(1, 16, 16, false));
        ASSERT_TRUE(m_target->IsValid());
        m_renderer.reset(new CRenderer(CRenderInitOptions(), CGfxOverrides(), CRenderTestResults(),
                                       m_target->Support(), m_target->ResourceManager()));
        m_renderer->SetRenderTarget(m_target.get());
        ASSERT_EQ(RENDER_OK, m_renderer->Init());
        CRenderTestResults results;
        m_renderer->RunStartupTests(results, 32, 32);
        results.m_testsRun = true;
        ASSERT_EQ(RENDER_OK, m_renderer->SetTestResults(results));
        ASSERT_TRUE(m_renderer->CanPeel());
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
    }
    void TearDown() override
    {
        m_shaders.clear();
        if (m_renderer)
            m_renderer->DeleteResources();
        m_renderer.reset();
        m_target.reset();
    }

    CRenderSupport& Support() { return *m_renderer->Support(); }

    // One shader of each kind for the whole test, as the renderer keeps
    // them: without an engine to delete a dead shader's programs, a new
    // shader at a dead one's address could find them.
    CRenderPassShader& Shader(EPassShader kind)
    {
        CPtr<CRenderPassShader>& shader = m_shaders[static_cast<int>(kind)];
        if (!shader)
            shader = CRenderShaderCreators::CreatePassShader(kind);
        EXPECT_TRUE(shader);
        return *shader;
    }

    // A screen-covering quad at window depth (ndcZ + 1) / 2 drawn with
    // shader; the samples that passed.
    unsigned Draw(CShader& shader, float ndcZ)
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, ndcZ);
        glScalef(0.5f, 0.5f, 1.0f);  // the quad's corners lie at +-2
        std::unique_ptr<CRenderBucket> quad(CRenderer::MakeQuadBucket(CPtr<CShader>()));
        GLuint query = 0;
        Support().glGenQueriesARB(1, &query);
        Support().glBeginQueryARB(GL_SAMPLES_PASSED_ARB, query);
        int result = -1;
        shader.Render(result, 0, quad.get(), m_renderer.get());
        Support().glEndQueryARB(GL_SAMPLES_PASSED_ARB);
        GLuint count = 0;
        Support().glGetQueryObjectuivARB(query, GL_QUERY_RESULT_ARB, &count);
        Support().glDeleteQueriesARB(1, &query);
        EXPECT_EQ(0, result);
        return count;
    }

    // The depth of a quad at ndcZ written into frame, packed or raw.
    void WriteDepth(const Frame& frame, float ndcZ, bool packed)
    {
        CRenderPassShader& encode = Shader(EPassShader::SHADER_DEPTH_ONLY);
        encode.SetFloat("force_float", packed ? 0.0f : 1.0f);
        encode.SetFloat("force_rgba", packed ? 1.0f : 0.0f);
        frame.Bind();
        Draw(encode, ndcZ);
    }

    std::unique_ptr<CRenderOffscreen> m_target;
    std::unique_ptr<CRenderer> m_renderer;
    std::map<int, CPtr<CRenderPassShader>> m_shaders;
};

struct CEncodeCase {
    float ndcZ;  // window depth (ndcZ + 1) / 2
    unsigned char bytes[4];
};

TEST_F(PassShaderDraw, DepthPackedIntoFourBytes)
{
    const CEncodeCase cases[] = {
        {0.0f, {127, 128, 128, 0}},  // 0.5
        {-0.5f, {63, 192, 192, 0}},  // 0.25
        {-1.0f, {0, 0, 0, 0}},       // 0
        {1.0f, {255, 0, 0, 0}},      // 1: nothing left past the first byte
    };
    // Single-precision programs keep the first two bytes exact; the third
    // may be one step lower and the fourth, worth less than 1e-9, is noise.
    Frame frame(*m_renderer, 4, 4, false);
    for (const CEncodeCase& c : cases) {
        WriteDepth(frame, c.ndcZ, true);
        const Bytes read = frame.Read();
        const float depth = (c.ndcZ + 1) / 2;
        EXPECT_EQ(c.bytes[0], read[0]) << "depth " << depth;
        EXPECT_EQ(c.bytes[1], read[1]) << "depth " << depth;
        EXPECT_LE(std::abs(c.bytes[2] - read[2]), 1) << "depth " << depth;
    }
}

TEST_F(PassShaderDraw, PackedDepthDecodesCloseToTheDepth)
{
    // The depth view decodes the bytes of 0.5 to about 0.5000153: encoder
    // and decoder are not exact inverses, which is why both sides of every
    // comparison go through the same chain.
    Frame packed(*m_renderer, 8, 8, false);
    Bytes texels;
    for (int i = 0; i < 64; ++i)
        texels.insert(texels.end(), {127, 128, 128, 0});
    packed.Fill(texels);
    Frame out(*m_renderer, 8, 8, true);
    CRenderPassShader& show = Shader(EPassShader::SHOW_DEPTH_TEXTURE);
    show.SetSource(packed.texture.get(), 2);
    out.Bind();
    Draw(show, 0.0f);
    const std::vector<float> values = out.ReadFloats();
    EXPECT_NEAR(0.5000153f, values[9], 2e-7f);
    EXPECT_NEAR(0.5000153f, values[63], 2e-7f);
}

struct CForceCase {
    float forceFloat, forceRgba;
    bool supportFloat;
    bool raw;  // the depth as is, else packed
};

TEST_F(PassShaderDraw, ForcedOutputFormOfTheDepth)
{
    const CForceCase cases[] = {
        {1, 0, false, true}, {1, 0, true, true},   {0, 1, true, false}, {0, 1, false, false},
        {1, 1, true, true},  {1, 1, false, false}, {0, 0, true, true},  {0, 0, false, false},
    };
    Frame frame(*m_renderer, 4, 4, false);
    for (const CForceCase& c : cases) {
        Support().USE_FLOAT_COLOUR_TARGETS_IN_FBOS = c.supportFloat;
        CRenderPassShader& encode = Shader(EPassShader::SHADER_DEPTH_ONLY);
        encode.SetFloat("force_float", c.forceFloat);
        encode.SetFloat("force_rgba", c.forceRgba);
        frame.Bind();
        Draw(encode, -0.5f);  // depth 0.25
        const Bytes read = frame.Read();
        const std::string label = "force_float " + std::to_string(c.forceFloat) + " force_rgba " +
                                  std::to_string(c.forceRgba) + " support " + std::to_string(c.supportFloat);
        if (c.raw) {
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(64, read[static_cast<size_t>(i)]) << label;
        } else {
            EXPECT_EQ((Bytes{63, 192}), Bytes(read.begin(), read.begin() + 2)) << label;
        }
    }
}

struct CPeelCase {
    bool packed;
    float fudge;
    float storedZ, drawnZ;  // in ndc
    bool kept;
};

TEST_F(PassShaderDraw, PeelKeepsOnlyWhatLiesInFrontByMoreThanTheFudge)
{
    const CPeelCase cases[] = {
        // Equal depths are peeled away, raw or packed.
        {false, 0.0f, 0.0f, 0.0f, false},
        {true, 0.0f, 0.0f, 0.0f, false},
        {false, 0.0f, 0.0f, -0.2f, true},
        {true, 0.0f, 0.0f, -0.2f, true},
        {false, 0.0f, 0.0f, 0.2f, false},
        {true, 0.0f, 0.0f, 0.2f, false},
        // A fudge of 0.01 also peels what lies less than it in front.
        {false, 0.01f, 0.0f, -0.01f, false},
        {true, 0.01f, 0.0f, -0.01f, false},
        {false, 0.01f, 0.0f, -0.04f, true},
        {true, 0.01f, 0.0f, -0.04f, true},
    };
    Frame depths(*m_renderer, 8, 8, false), floatDepths(*m_renderer, 8, 8, true);
    Frame out(*m_renderer, 8, 8, false);
    for (const CPeelCase& c : cases) {
        const Frame& stored = c.packed ? depths : floatDepths;
        WriteDepth(stored, c.storedZ, c.packed);
        Support().USE_FLOAT_COLOUR_TARGETS_IN_FBOS = !c.packed;
        Support().DEPTH_PEEL_FUDGE = c.fudge;
        CRenderPassShader& peel = Shader(EPassShader::DEPTH_PEEL);
        peel.SetDepthTexture(stored.texture.get(), 3);
        out.Bind();
        EXPECT_EQ(c.kept ? 64u : 0u, Draw(peel, c.drawnZ))
            << (c.packed ? "packed" : "raw") << " fudge " << c.fudge << " drawn at " << c.drawnZ;
    }
}

TEST_F(PassShaderDraw, PeelTestKeepsEqualOrUnequalDepths)
{
    Frame floatDepths(*m_renderer, 8, 8, true), packedDepths(*m_renderer, 8, 8, false);
    Frame out(*m_renderer, 8, 8, false);
    for (bool packed : {false, true}) {
        const Frame& stored = packed ? packedDepths : floatDepths;
        WriteDepth(stored, 0.3f, packed);
        CRenderPassShader& test = Shader(EPassShader::PEEL_TEST);
        for (bool keepEqual : {false, true})
            for (float drawn : {0.3f, 0.5f}) {
                test.Setup(stored.texture.get(), 1, 0.0f, false, !packed, keepEqual);
                out.Bind();
                const bool equal = drawn == 0.3f;
                EXPECT_EQ(equal == keepEqual ? 64u : 0u, Draw(test, drawn))
                    << (packed ? "packed" : "raw") << " keep equal " << keepEqual << " drawn at " << drawn;
            }
    }
}

// The source texel values: distinct, multiples of four, so that a 2 x 2
// average is a whole byte.
Bytes Ramp(int32_t w, int32_t h)
{
    Bytes texels;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            texels.insert(texels.end(), {static_cast<unsigned char>(4 * (x + w * y)), 0, 255, 255});
    return texels;
}

TEST_F(PassShaderDraw, BlitAveragesTwoByTwoIntoItsQuadrant)
{
    const int32_t w = 8, h = 6;
    Frame source(*m_renderer, w, h, false);
    source.Fill(Ramp(w, h));
    Frame out(*m_renderer, w, h, false);
    CRenderPassShader& blit = Shader(EPassShader::BLIT_TEXTURE);
    for (int mode = 0; mode <= 4; ++mode) {
        blit.SetSource(source.texture.get(), 2, mode, 0, 0, w, h);
        out.Bind();
        Draw(blit, 0.0f);
        const Bytes read = out.Read();
        int qx = 0, qy = 0;
        if (mode != 0)
            BlitTileQuadrant(mode, w, h, qx, qy);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const int at = read[static_cast<size_t>((y * w + x) * 4)];
                const bool inside = mode == 0 || (x >= qx && x < qx + w / 2 && y >= qy && y < qy + h / 2);
                int expected = 0;
                if (mode == 0) {
                    expected = 4 * (x + w * y);
                } else if (inside) {
                    const int sx = 2 * (x - qx), sy = 2 * (y - qy);
                    expected = (4 * (sx + w * sy) + 4 * (sx + 1 + w * sy) + 4 * (sx + w * (sy + 1)) +
                                4 * (sx + 1 + w * (sy + 1))) /
                               4;
                }
                EXPECT_EQ(expected, at) << "mode " << mode << " at " << x << "," << y;
            }
    }
}

TEST_F(PassShaderDraw, BlitOfAnOddSourceCountsOnlyTexelsInside)
{
    // W = 5, H = 3, mode 2: the quadrant starts at (2, 1) and its first row
    // and column step back by one into the source; samples outside it count
    // as nothing.
    const int32_t w = 5, h = 3;
    Frame source(*m_renderer, w, h, false);
    source.Fill(Ramp(w, h));
    Frame out(*m_renderer, w, h, false);
    CRenderPassShader& blit = Shader(EPassShader::BLIT_TEXTURE);
    blit.SetSource(source.texture.get(), 0, 2, 0, 0, w, h);
    out.Bind();
    Draw(blit, 0.0f);
    const Bytes read = out.Read();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            int expected = 0;
            if (x >= 2 && y >= 1) {
                const int sx = 2 * (x - 2) - 1, sy = 2 * (y - 1) - 1;
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        if (sx + dx >= 0 && sx + dx < w && sy + dy >= 0 && sy + dy < h)
                            sum += 4 * (sx + dx + w * (sy + dy));
                expected = sum / 4;
            }
            EXPECT_EQ(expected, read[static_cast<size_t>((y * w + x) * 4)]) << x << "," << y;
        }
}

// The pass switches texture units through the manager: the support knows the active unit (a
// texture uploaded in the pass records the unit it was drawn on), and a driver without the
// multitexture entry point draws on unit 0 without calling it.
TEST_F(PassShaderDraw, TextureUnitSwitchIsRecordedAndNeedsNoEntryPointOnUnitZero)
{
    CRenderPassShader& blit = Shader(EPassShader::BLIT_TEXTURE);
    Frame out(*m_renderer, 4, 4, false);
    std::unique_ptr<CTextureBase> fresh(m_renderer->MakeRectTexture(4, 4, 4, false));
    blit.SetSource(fresh.get(), 2, 0, 0, 0, 4, 4);
    Support().SetCurrentTextureUnit(0);
    out.Bind();
    Draw(blit, 0.0f);
    EXPECT_EQ(2u, fresh->Unit());
    EXPECT_EQ(2, Support().CurrentTextureUnit());

    const PFNGLACTIVETEXTUREPROC activeTexture = Support().glActiveTexture;
    Support().glActiveTexture(GL_TEXTURE0);
    Support().glActiveTexture = nullptr;
    Frame source(*m_renderer, 4, 4, false);
    source.Fill(Bytes(64, 200));
    blit.SetSource(source.texture.get(), 0, 0, 0, 0, 4, 4);
    out.Bind();
    Draw(blit, 0.0f);
    Support().glActiveTexture = activeTexture;
    EXPECT_EQ(200, out.Read()[0]);
}

}  // namespace
}  // namespace OrvalisSDK
