// The start-up self-test: framebuffers render, read back and texture
// correctly, float targets keep their values, fragment positions and
// occlusion queries behave, and how much depth precision a depth written
// into a texture and compared again loses. Every GL object a test makes is
// deleted before it returns.

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/reporting/CLogging.h"
#include "core/text/Strings.h"
#include "render/buckets/CRenderBucket.h"
#include "render/frame/CRenderer.h"
#include "render/gl/CGPUProgram.h"
#include "render/gl/CRenderSupport.h"
#include "render/targets/CRenderTarget.h"
#include "scene/model/CTriangle.h"

namespace OrvalisSDK {

namespace {

// fragment.position / 255 + 0.001 into the colour.
const char kFragPosProgram[] = "!!ARBfp1.0\n"
                               "MAD result.color, fragment.position, 0.00392156862745098, 0.001;\n"
                               "END\n";

// Local 0 = (fudge, inverted, 0, 0). Not inverted, discards the fragments
// whose depth lies within the fudge of the texture's depth at their pixel;
// inverted, discards the others.
const char kPeelTestProgram[] = "!!ARBfp1.0\n"
                                "PARAM p = program.local[0];\n"
                                "TEMP prev, d, outside, t, keep;\n"
                                "TEX prev, fragment.position, texture[0], RECT;\n"
                                "SUB d.x, fragment.position.z, prev.x;\n"
                                "ABS d.x, d.x;\n"
                                "SLT outside.x, p.x, d.x;\n"
                                "MAD t.x, outside.x, -2.0, 1.0;\n"
                                "MAD keep.x, p.y, t.x, outside.x;\n"
                                "SUB keep, keep.x, 0.5;\n"
                                "KIL keep;\n"
                                "MOV result.color, 1.0;\n"
                                "END\n";

// A colour texture with a depth renderbuffer, all deleted with it.
struct TestFramebuffer {
    CRenderSupport& support;
    unsigned texture = 0;
    unsigned depth = 0;
    unsigned fbo = 0;
    TestFramebuffer(CRenderSupport& s, GLint internalFormat, GLenum format, GLenum type, int32_t w, int32_t h)
        : support(s)
    {
        texture = CRenderer::MakeRectTexture(internalFormat, format, type, w, h);
        support.glGenRenderbuffersEXT(1, &depth);
        support.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
        support.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, w, h);
        support.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        fbo = CRenderer::MakeFramebuffer(support, texture, depth);
    }
    ~TestFramebuffer()
    {
        if (fbo != 0)
            support.glDeleteFramebuffersEXT(1, &fbo);
        support.glDeleteRenderbuffersEXT(1, &depth);
        glDeleteTextures(1, &texture);
    }
    bool Bind() const
    {
        if (fbo == 0)
            return false;
        support.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
        return true;
    }
};

std::vector<unsigned char> ReadRgba(int32_t w, int32_t h)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glFinish();
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

}  // namespace

unsigned CRenderer::CountSamples(CRenderBucket* bucket)
{
    CRenderSupport& support = *m_renderSupport;
    GLuint query = 0;
    support.glGenQueriesARB(1, &query);
    support.glBeginQueryARB(GL_SAMPLES_PASSED_ARB, query);
    DrawBucket(bucket, nullptr);
    support.glEndQueryARB(GL_SAMPLES_PASSED_ARB);
    glFlush();
    GLuint count = 0;
    support.glGetQueryObjectuivARB(query, GL_QUERY_RESULT_ARB, &count);
    support.glDeleteQueriesARB(1, &query);
    return count;
}

int32_t CRenderer::RunStartupTests(CRenderTestResults& results, int32_t w, int32_t h)
{
    if (!Activated() || !m_renderSupport)
        return RENDER_OK;
    CRenderSupport& support = *m_renderSupport;
    LogMessage("Render test results:");
    const GLubyte* vendor = glGetString(GL_VENDOR);
    const GLubyte* renderer = glGetString(GL_RENDERER);
    LogMessage(vendor != nullptr ? reinterpret_cast<const char*>(vendor) : "");
    LogMessage(renderer != nullptr ? reinterpret_cast<const char*>(renderer) : "");
    results.m_hasBasicExtensions =
        support.TEXTURE_RECT && support.OCCLUSION_QUERY && support.FRAMEBUFFER_OBJECT;
    LogMessage(results.m_hasBasicExtensions ? "Has basic extensions" : "Does not have basic extensions");
    // The tests draw with the renderer's pass programs: without them nothing
    // can be checked and peeling stays off.
    if (results.m_hasBasicExtensions && MakePassPrograms()) {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glViewport(0, 0, w, h);
        if (!support.FORCE_PEELING) {
            results.m_basicFboOk = TestBasicFBO(results, w, h);
            results.m_floatFboOk = TestFloatFBO(results, w, h);
            LogMessage(results.m_basicFboOk ? "Basic FBO status ok" : "Basic FBO status Failed");
            LogMessage(results.m_floatFboOk ? "Float FBO status ok" : "Float FBO status Failed");
            if (results.m_fboTextureFlip)
                LogMessage("FBO texture flip needed");
        } else {
            LogMessage("Basic FBO tests skipped as peeling is forced");
            results.m_peelingForced = true;
            results.m_basicFboOk = true;
            results.m_fboTextureFlip = support.NEEDS_FBO_TEXTURE_FLIP;
            results.m_floatFboOk = support.TEXTURE_FLOAT;
        }
        if (results.m_basicFboOk)
            TestPeelPrecision(results, w, h);
        LogMessage("Precision fudge = " + FloatToString(results.m_precisionFudge));
        if (results.m_shaderKilProblem)
            LogMessage("Shader KIL problem likely");
        glPopAttrib();
        if (m_target != nullptr)
            m_target->BindFramebuffer(support);
        SetViewport(m_viewportX, m_viewportY, m_viewportWidth, m_viewportHeight);
    }
    return RENDER_OK;
}

bool CRenderer::TestBasicFBO(CRenderTestResults& results, int32_t w, int32_t h)
{
    CRenderSupport& support = *m_renderSupport;
    TestFramebuffer frame(support, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, w, h);
    if (!frame.Bind())
        return false;
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClearDepth(0.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthFunc(GL_GEQUAL);
    std::vector<unsigned char> read = ReadRgba(w, h);
    const unsigned char expected[4] = {51, 102, 153, 255};
    const int32_t points[5][2] = {{0, 0}, {0, h - 1}, {w - 1, h - 1}, {w - 1, 0}, {w / 2, h / 2}};
    bool ok = true;
    for (const auto& p : points) {
        const unsigned char* px = &read[(static_cast<size_t>(p[1]) * static_cast<size_t>(w) + p[0]) * 4];
        if (std::equal(px, px + 4, expected) == false) {
            LogMessage("Basic FBO clear capture failed");
            ok = false;
            break;
        }
    }
    if (ok) {
        // Texture test: a grey ramp copied through a rectangle texture.
        std::vector<unsigned char> ramp(read.size());
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = static_cast<unsigned char>((i / 4) % 256);
        const unsigned source = MakeRectTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, w, h);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, source);
        glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, ramp.data());
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        m_copyProgram->Bind();
        DrawScreenQuad();
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
        glDeleteTextures(1, &source);
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        read = ReadRgba(w, h);
        const size_t row = static_cast<size_t>(w) * 4;
        bool upright = read == ramp, flipped = true;
        for (int32_t y = 0; y < h && flipped && !upright; ++y)
            flipped = std::equal(&read[y * row], &read[y * row] + row, &ramp[(h - 1 - y) * row]);
        if (!upright && flipped)
            results.m_fboTextureFlip = true;
        else if (!upright)
            ok = false;
    }
    if (ok) {
        // Fragment positions and one occlusion query over a full quad.
        std::unique_ptr<CGPUFragmentProgram> fragPos =
            CRenderer::MakePassProgram(m_resourceManager.Get(), kFragPosProgram);
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        fragPos->Bind();
        std::unique_ptr<CRenderBucket> quad(MakeQuadBucket(CPtr<CShader>()));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glScalef(0.5f, 0.5f, 0.5f);  // the quad's corners lie at +-2
        const unsigned count = CountSamples(quad.get());
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        if (count == 0) {
            results.m_occlusionQueryBroken = true;
            LogMessage("Occlusion query appears broken");
            ok = false;
        }
        read = ReadRgba(w, h);
        const size_t at0 = 0, at1 = (static_cast<size_t>(w) + 1) * 4;
        const int ax = read[at0], ay = read[at0 + 1], bx = read[at1], by = read[at1 + 1];
        ok = ok && bx == ax + 1 && by == ay + 1;
        results.m_fragPosX = ax;
        results.m_fragPosY = ay;
        LogMessage("fragment.position[0][0] = " + std::to_string(ax) + ", " + std::to_string(ay));
        LogMessage("fragment.position[1][1] = " + std::to_string(bx) + ", " + std::to_string(by));
    }
    return ok;
}

bool CRenderer::TestFloatFBO(CRenderTestResults& results, int32_t w, int32_t h)
{
    CRenderSupport& support = *m_renderSupport;
    if (!support.TEXTURE_FLOAT)
        return false;
    TestFramebuffer frame(support, GL_R32F, GL_RED, GL_FLOAT, w, h);
    if (!frame.Bind())
        return false;
    glClearColor(0.1f, 0.1f, 0.1f, 0.1f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    std::vector<float> ramp(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / static_cast<float>(ramp.size());
    const unsigned source = MakeRectTexture(GL_R32F, GL_RED, GL_FLOAT, w, h);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, source);
    glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, w, h, GL_RED, GL_FLOAT, ramp.data());
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    m_copyProgram->Bind();
    DrawScreenQuad();
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDeleteTextures(1, &source);
    glEnable(GL_DEPTH_TEST);
    std::vector<float> read(ramp.size());
    glFinish();
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, frame.texture);
    glGetTexImage(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RED, GL_FLOAT, read.data());
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    for (int32_t y = 0; y < h; ++y) {
        const int32_t sy = results.m_fboTextureFlip ? h - 1 - y : y;
        for (int32_t x = 0; x < w; ++x)
            if (read[static_cast<size_t>(y) * w + x] != ramp[static_cast<size_t>(sy) * w + x])
                return false;
    }
    return true;
}

CRenderBucket* CRenderer::MakePrecisionTestBucket(const CPtr<CShader>& shader)
{
    // A skewed, sloping quadrilateral whose depth varies across the screen.
    const CVertexList corners = {CVector3(-0.72f, 0.72f, 0.6f), CVector3(-1.05f, -1.05f, 0.0f),
                                 CVector3(1.05f, -1.05f, 0.001f), CVector3(0.5f, 0.5f, 1.0f)};
    return MakeCornerBucket(shader, corners);
}

void CRenderer::TestPeelPrecision(CRenderTestResults& results, int32_t w, int32_t h)
{
    CRenderSupport& support = *m_renderSupport;
    // Only the float encoding is built: without float targets no fudge can
    // be measured, and the largest one stands (no peeling).
    if (!results.m_floatFboOk) {
        results.m_precisionFudge = 4.0f;
        return;
    }
    TestFramebuffer depthFrame(support, GL_R32F, GL_RED, GL_FLOAT, w, h);
    TestFramebuffer countFrame(support, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, w, h);
    if (!depthFrame.Bind() || !countFrame.Bind()) {
        results.m_precisionFudge = 4.0f;
        return;
    }
    depthFrame.Bind();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0.0, 0.0, 1.9, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, static_cast<double>(w) / static_cast<double>(h), 1.9 - 1.0, 1.9);
    std::unique_ptr<CRenderBucket> bucket(MakePrecisionTestBucket(CPtr<CShader>()));
    if (support.VERTEX_BUFFER_OBJECT)
        bucket->BuildVBO(support);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // The quad's depth into the float texture, once: it does not change.
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    m_depthEncodeProgram->Bind();
    DrawBucket(bucket.get(), nullptr);
    countFrame.Bind();
    if (MeasurePeelPrecision(0.0f, depthFrame.texture, bucket.get(), results)) {
        results.m_precisionFudge = 0.0f;
    } else {
        double lo = 0.0, hi = 1.0;
        int n = 0;
        do {
            const double mid = (hi + lo) * 0.5;
            if (MeasurePeelPrecision(static_cast<float>(mid), depthFrame.texture, bucket.get(), results))
                hi = mid;
            else
                lo = mid;
            ++n;
        } while (hi > 1e-7 && n < 30);
        results.m_precisionFudge = static_cast<float>(hi * 4.0);
    }
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    if (CPtr<CVertexBufferObject> vbo = bucket->TakeVBO())
        vbo->Delete(support);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
}

bool CRenderer::MeasurePeelPrecision(float fudge, unsigned texture, CRenderBucket* bucket,
                                     CRenderTestResults& results)
{
    CRenderSupport& support = *m_renderSupport;
    std::unique_ptr<CGPUFragmentProgram> test =
        CRenderer::MakePassProgram(m_resourceManager.Get(), kPeelTestProgram);
    support.glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    unsigned counts[2] = {0, 0};
    for (int inverted = 0; inverted < 2; ++inverted) {
        test->SetLocalParameter(0, fudge, static_cast<float>(inverted), 0.0f, 0.0f);
        test->Bind();
        counts[inverted] = CountSamples(bucket);
    }
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    if (counts[0] == counts[1])
        results.m_shaderKilProblem = true;
    return counts[0] == 0 && counts[1] != 0;
}

}  // namespace OrvalisSDK
