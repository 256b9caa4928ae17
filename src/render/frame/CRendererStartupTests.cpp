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
#include "imaging/canvas/CCanvasU8.h"
#include "render/buckets/CRenderBucket.h"
#include "render/frame/CRenderPassShader.h"
#include "render/frame/CRenderShaderCreators.h"
#include "render/frame/CRenderer.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CTextureBase.h"
#include "render/gl/CVertexBufferObject.h"
#include "render/targets/CRenderTarget.h"
#include "scene/model/CTriangle.h"

namespace OrvalisSDK {

namespace {

// A colour texture with a depth renderbuffer and a framebuffer over both,
// all deleted with it.
struct TestFramebuffer {
    CRenderSupport& support;
    // Owned from construction on, through the raw pointer the constructor is given.
    std::unique_ptr<CTextureBase> texture;
    unsigned depth = 0;
    unsigned fbo = 0;
    // An incomplete framebuffer leaves fbo at 0, which Bind reports. A complete one is already
    // bound on return, so of two made in a row the later is current until Bind is called.
    TestFramebuffer(CRenderSupport& s, CTextureBase* colour, int32_t w, int32_t h)
        : support(s), texture(colour)
    {
        support.glGenRenderbuffersEXT(1, &depth);
        support.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
        support.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, w, h);
        support.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        fbo = CRenderer::MakeFramebuffer(support, texture.get(), depth);
    }
    // The framebuffer goes first and the texture last, as a member, so neither attachment is
    // deleted while the framebuffer refers to it.
    ~TestFramebuffer()
    {
        if (fbo != 0)
            support.glDeleteFramebuffersEXT(1, &fbo);
        support.glDeleteRenderbuffersEXT(1, &depth);
    }
    // False leaves the earlier binding in place, so a test must stop there or it would judge some
    // other framebuffer.
    bool Bind() const
    {
        if (fbo == 0)
            return false;
        support.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
        return true;
    }
};

// Reads the bound framebuffer. Four bytes a pixel make each row's length a multiple of 4, so a
// pack alignment of 4 adds no padding and w * h * 4 bytes are enough.
std::vector<unsigned char> ReadRgba(int32_t w, int32_t h)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glFinish();
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// A read-back as CRenderTarget::ReadPixels gives it: the top row first.
CPtr<CCanvasU8> Capture(const std::vector<unsigned char>& rgba, int32_t w, int32_t h)
{
    CPtr<CCanvasU8> canvas(new CCanvasU8());
    // Null when the canvas refuses the data.
    if (!canvas->ImportRawData(uint32_t(w), uint32_t(h), 4, rgba.data(), size_t(w) * 4, 0))
        return CPtr<CCanvasU8>();
    canvas->MirrorY();
    return canvas;
}

// Storage of a texture filled from client memory.
void Fill(CTextureBase& texture, GLenum format, GLenum type, const void* pixels)
{
    // Binding creates the storage, which glTexSubImage2D needs because it can only replace texels
    // that exist. The pixels must cover the full width and height.
    texture.Bind();
    glTexSubImage2D(texture.Target(), 0, 0, 0, static_cast<GLsizei>(texture.Width()),
                    static_cast<GLsizei>(texture.Height()), format, type, pixels);
    glBindTexture(texture.Target(), 0);
}

}  // namespace

// GL allows one samples-passed query at a time, so this must not run inside another, such as the
// one DepthPeel opens around a bucket.
unsigned CRenderer::CountSamples(CShader* shader, CRenderBucket* bucket)
{
    CRenderSupport& support = *m_renderSupport;
    GLuint query = 0;
    support.glGenQueriesARB(1, &query);
    support.glBeginQueryARB(GL_SAMPLES_PASSED_ARB, query);
    DrawAllPasses(shader, bucket);
    support.glEndQueryARB(GL_SAMPLES_PASSED_ARB);
    glFlush();
    GLuint count = 0;
    support.glGetQueryObjectuivARB(query, GL_QUERY_RESULT_ARB, &count);
    support.glDeleteQueriesARB(1, &query);
    return count;
}

// Works only while RunStartupTests holds m_testCopyShader. The depth test is off for the quad, so
// old depths cannot mask part of the copy.
void CRenderer::BlitTexture(CTextureBase* texture, int unit)
{
    m_testCopyShader->SetSource(texture, unit);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    DrawTemporaryQuad(m_testCopyShader, false);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

// The order of the tests matters: TestBasicFBO finds whether textures come out upside down,
// TestFloatFBO compares its rows by that, and TestPeelPrecision picks its depth format from the
// float result. Without a target or support, results stays as given.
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
    m_testCopyShader = CRenderShaderCreators::CreatePassShader(EPassShader::COPY_TEXTURE);
    m_testDepthEncodeShader = CRenderShaderCreators::CreatePassShader(EPassShader::SHADER_DEPTH_ONLY);
    m_peelTestShader = CRenderShaderCreators::CreatePassShader(EPassShader::PEEL_TEST);
    // The tests draw with the pass shaders: without them nothing can be
    // checked, and the record says so (no framebuffer found working).
    const bool shaders = m_testCopyShader && m_testDepthEncodeShader && m_peelTestShader;
    if (results.m_hasBasicExtensions && !shaders)
        LogMessage("Pass shaders missing: framebuffer tests skipped");
    if (results.m_hasBasicExtensions && shaders) {
        // This saves the viewport, clear values, depth and culling settings the tests change.
        // Framebuffer bindings are not on the attribute stack, so the target is bound again
        // separately after the pop.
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
            // Forced peeling counts the basic test as passed and takes the flip from the support.
            // The float result stays as it came in, and the precision is still measured.
            LogMessage("Basic FBO tests skipped as peeling is forced");
            results.m_peelingForced = true;
            results.m_basicFboOk = true;
            results.m_fboTextureFlip = support.NEEDS_FBO_TEXTURE_FLIP;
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
    ReleasePassShader(m_testCopyShader);
    ReleasePassShader(m_testDepthEncodeShader);
    ReleasePassShader(m_peelTestShader);
    return RENDER_OK;
}

// Three steps, each run only if the one before passed: a clear read back, a texture copied, then
// fragment positions with a sample count. The flip found in the second decides which rows the
// third reads.
bool CRenderer::TestBasicFBO(CRenderTestResults& results, int32_t w, int32_t h)
{
    CRenderSupport& support = *m_renderSupport;
    TestFramebuffer frame(support, MakeRectTexture(w, h, 4, false), w, h);
    if (!frame.Bind())
        return false;
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClearDepth(0.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthFunc(GL_GEQUAL);
    std::vector<unsigned char> read = ReadRgba(w, h);
    results.SetCapture(Capture(read, w, h));
    // The clear colour in bytes: 0.2 * 255 = 51, 0.4 * 255 = 102, 0.6 * 255 = 153. The comparison
    // has no tolerance.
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
        // The pixel's number modulo 256 fills its four channels. With w = 100 the second row
        // starts at 100 and the third at 200, so an upside-down copy can be told from an upright
        // one.
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = static_cast<unsigned char>((i / 4) % 256);
        std::unique_ptr<CTextureBase> source(MakeRectTexture(w, h, 4, false));
        Fill(*source, GL_RGBA, GL_UNSIGNED_BYTE, ramp.data());
        BlitTexture(source.get(), 0);
        read = ReadRgba(w, h);
        results.SetCapture(Capture(read, w, h));
        const size_t row = static_cast<size_t>(w) * 4;
        // An upright copy needs no further check. Otherwise each row y must equal ramp row h - 1 -
        // y; such a copy still passes, with the flip recorded, and one that is neither fails.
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
        CPtr<CRenderPassShader> fragPos = CRenderShaderCreators::CreatePassShader(EPassShader::TEST_FRAG_POS);
        // The first step cleared the depth to 0, which would reject the quad under less-or-equal
        // and make a working query count nothing.
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // A missing shader gives 0 too and takes the same branch as a query that counts nothing.
        const unsigned count = fragPos ? DrawTemporaryQuad(fragPos, true) : 0;
        ReleasePassShader(fragPos);
        if (count == 0) {
            results.m_occlusionQueryBroken = true;
            LogMessage("Occlusion query appears broken");
            ok = false;
        }
        read = ReadRgba(w, h);
        int ax = 0, ay = 0, bx = 0, by = 0;
        FragmentPositionSamples(read, w, h, results.m_fboTextureFlip, ax, ay, bx, by);
        // Only the step between diagonal neighbours is judged: (0, 0) then (1, 1) passes, and so
        // does (1, 1) then (2, 2). The starting value is recorded for later use.
        ok = ok && bx == ax + 1 && by == ay + 1;
        results.m_fragPosX = ax;
        results.m_fragPosY = ay;
        LogMessage("fragment.position[0][0] = " + std::to_string(ax) + ", " + std::to_string(ay));
        LogMessage("fragment.position[1][1] = " + std::to_string(bx) + ", " + std::to_string(by));
    }
    return ok;
}

void CRenderer::FragmentPositionSamples(const std::vector<unsigned char>& rgba, int32_t w, int32_t h,
                                        bool flipped, int& ax, int& ay, int& bx, int& by)
{
    ax = ay = bx = by = 0;
    // With all four left at 0, the caller's step test fails, since 0 is not 0 + 1.
    if (w < 2 || h < 2 || rgba.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4)
        return;
    // An upside-down framebuffer keeps window row 0 at the top of what GL reads back.
    const size_t rowA = flipped ? static_cast<size_t>(h - 1) : 0,
                 rowB = flipped ? static_cast<size_t>(h - 2) : 1;
    // In a 4 x 4 image, a is at byte 0 and b at (1 * 4 + 1) * 4 = 20. Upside down, rows 3 and 2
    // are used, giving 48 and (2 * 4 + 1) * 4 = 36.
    const size_t at0 = rowA * static_cast<size_t>(w) * 4, at1 = (rowB * static_cast<size_t>(w) + 1) * 4;
    ax = rgba[at0];
    ay = rgba[at0 + 1];
    bx = rgba[at1];
    by = rgba[at1 + 1];
}

// Copies a ramp through a float texture into a float framebuffer and accepts only exactly equal
// values.
bool CRenderer::TestFloatFBO(CRenderTestResults& results, int32_t w, int32_t h)
{
    CRenderSupport& support = *m_renderSupport;
    if (!support.TEXTURE_FLOAT)
        return false;
    TestFramebuffer frame(support, MakeRectTexture(w, h, 1, true), w, h);
    if (!frame.Bind())
        return false;
    glClearColor(0.1f, 0.1f, 0.1f, 0.1f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    std::vector<float> ramp(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Four pixels would give 0, 0.25, 0.5 and 0.75. Beyond 256 pixels there are more levels than 8
    // bits can hold, so a target that stores bytes is caught.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / static_cast<float>(ramp.size());
    std::unique_ptr<CTextureBase> source(MakeRectTexture(w, h, 1, true));
    Fill(*source, GL_RED, GL_FLOAT, ramp.data());
    BlitTexture(source.get(), 0);
    std::vector<float> read(ramp.size());
    glFinish();
    // The attached texture itself is read, so the check covers what a later pass would sample.
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, frame.texture->Id());
    glGetTexImage(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RED, GL_FLOAT, read.data());
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    for (int32_t y = 0; y < h; ++y) {
        // With h = 4 and a flip, row 0 is compared with ramp row 3.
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

// Stores 0 when a float texture gives the depths back exactly, else four times the smallest
// tolerance the search finds, which is at most 4.
void CRenderer::TestPeelPrecision(CRenderTestResults& results, int32_t w, int32_t h)
{
    CRenderSupport& support = *m_renderSupport;
    // Depths unencoded into a float target when one keeps its values, else
    // packed into four 8-bit channels. The counts are taken in a frame of
    // the test's own size, whatever the target's.
    TestFramebuffer depthFrame(support, MakeRectTexture(w, h, 4, results.m_floatFboOk), w, h);
    TestFramebuffer countFrame(support, MakeRectTexture(w, h, 4, false), w, h);
    if (!countFrame.Bind() || !depthFrame.Bind()) {
        // Nothing measured: the largest tolerance stands (no peeling).
        results.m_precisionFudge = 4.0f;
        return;
    }
    // The clear reaches depthFrame, the last one bound. The count frame needs none, as its depth
    // cannot reject a fragment and its colours are not read.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0.0, 0.0, 1.9, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // These planes fit the test quad: from the eye at 1.9, its corner at z = 1 lies at distance
    // 0.9, the near plane, and the one at z = 0 at 1.9, the far plane. Its depths thus span the
    // whole range.
    gluPerspective(60.0, static_cast<double>(w) / static_cast<double>(h), 1.9 - 1.0, 1.9);
    std::unique_ptr<CRenderBucket> bucket(MakePrecisionTestBucket(m_testDepthEncodeShader));
    if (support.VERTEX_BUFFER_OBJECT)
        bucket->BuildVBO(support);
    glEnable(GL_DEPTH_TEST);
    // All fragments pass and none write depth, so the sample counts depend on the peel test shader
    // alone.
    glDepthFunc(GL_ALWAYS);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    auto measure = [&](float fudge) {
        return MeasurePeelPrecision(fudge, depthFrame.texture.get(), depthFrame.fbo, countFrame.fbo,
                                    bucket.get(), results);
    };
    if (results.m_floatFboOk && measure(0.0f)) {
        results.m_precisionFudge = 0.0f;
    } else {
        // hi is the smallest tolerance taken to pass, starting at an untried 1, and lo the largest
        // taken to fail. If values above 0.3 pass, 0.5 passes, 0.25 fails, 0.375 passes, and hi
        // closes in on 0.3, stored as about 1.2.
        double lo = 0.0, hi = 1.0;
        int n = 0;
        do {
            const double mid = (hi + lo) * 0.5;
            if (measure(static_cast<float>(mid)))
                hi = mid;
            else
                lo = mid;
            // If each try passes, hi falls below 1e-7 after 24 halvings; if each fails, it is
            // still 1 after 30 rounds and the fudge becomes 4.
            ++n;
        } while (hi > 1e-7 && n < 30);
        results.m_precisionFudge = static_cast<float>(hi * 4.0);
    }
    if (CPtr<CVertexBufferObject> vbo = bucket->TakeVBO())
        vbo->Delete(support);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
}

// True when the quad, drawn again, matches its stored depth within fudge at each fragment. Both
// draws use the same bucket and matrices, so a difference comes from storing and reading the
// depth, not from the geometry.
bool CRenderer::MeasurePeelPrecision(float fudge, CTextureBase* texture, unsigned framebuffer,
                                     unsigned countFramebuffer, CRenderBucket* bucket,
                                     CRenderTestResults& results)
{
    const int unit = PassTextureUnit();
    // The quad's depth, encoded for the texture's format, into the texture.
    BindRenderFramebuffer(framebuffer);
    // Just one of the two is set, to match the texture's format.
    m_testDepthEncodeShader->SetFloat("force_float", results.m_floatFboOk ? 1.0f : 0.0f);
    m_testDepthEncodeShader->SetFloat("force_rgba", results.m_floatFboOk ? 0.0f : 1.0f);
    DrawAllPasses(m_testDepthEncodeShader.Get(), bucket);
    m_testDepthEncodeShader->SetFloat("force_float", 0.0f);
    m_testDepthEncodeShader->SetFloat("force_rgba", 0.0f);
    // Drawn again over it: first the fragments whose depth differs from the
    // stored one by more than the fudge, then those within it.
    BindRenderFramebuffer(countFramebuffer);
    unsigned counts[2] = {0, 0};
    for (int keepEqual = 0; keepEqual < 2; ++keepEqual) {
        m_peelTestShader->Setup(texture, unit, fudge, results.m_fboTextureFlip, results.m_floatFboOk,
                                keepEqual != 0);
        counts[keepEqual] = CountSamples(m_peelTestShader.Get(), bucket);
    }
    // The two runs keep opposite sets: 5000 fragments all within the fudge count as 0 and 5000.
    // Getting 5000 twice means the shader's choice had no effect. The flag is not cleared here, so
    // one such round in the search is enough to set it.
    if (counts[0] == counts[1])
        results.m_shaderKilProblem = true;
    // The second condition rejects a draw that produced no samples at all, which would also show 0
    // differing fragments.
    return counts[0] == 0 && counts[1] != 0;
}

}  // namespace OrvalisSDK
