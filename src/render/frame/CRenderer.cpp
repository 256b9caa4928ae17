/*
 * Draws frames with OpenGL from buckets of triangles. SetRenderTarget and then Init come first;
 * Init makes the support, resource manager and pass shaders that the other methods use. For a
 * frame, PreFrame picks the tile and framebuffer, SetProjection loads the matrices, AddBucket
 * sorts buckets into lists, Repaint clears and draws the lists, and PostFrame composites the
 * peeled image onto the target. DecideCanPeel settles whether transparent surfaces can be peeled
 * rather than blended in list order. DeleteResources frees the GL objects while the context can be
 * made current; the destructor only abandons what is left.
 */
#include "render/frame/CRenderer.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>

#include "core/reporting/CLogging.h"
#include "render/buckets/CRenderBucket.h"
#include "render/frame/CLightingEnv.h"
#include "render/frame/CRenderPassShader.h"
#include "render/frame/CRenderShaderCreators.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CGPUProgram.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CTextureBase.h"
#include "render/gl/CVertexBufferObject.h"
#include "render/overlays/CRenderOverlay.h"
#include "render/targets/CRenderOffscreen.h"
#include "render/targets/CRenderTarget.h"
#include "scene/model/CTriangle.h"

namespace OrvalisSDK {

namespace {

const char kRendererSource[] = "OrvalisCore/RenderEngine/Private/Source/Renderer";

// 8-bit debug hues of coincident groups, by id modulo 26.
const unsigned char kGroupHues[26][3] = {
    {255, 0, 0},     {255, 255, 0},  {255, 0, 255}, {255, 255, 255}, {0, 255, 0},     {0, 0, 255},
    {0, 255, 255},   {127, 0, 0},    {127, 127, 0}, {127, 0, 127},   {127, 127, 127}, {0, 127, 0},
    {0, 0, 127},     {0, 127, 127},  {127, 255, 0}, {127, 0, 255},   {127, 255, 255}, {255, 127, 0},
    {255, 127, 255}, {0, 127, 255},  {255, 0, 127}, {255, 255, 127}, {0, 255, 127},   {127, 127, 255},
    {255, 127, 127}, {127, 255, 127}};

}  // namespace

// Multiplies onto the modelview matrix that SetProjection loaded, taking vertices from the
// bucket's own space to eye space. Each call needs its PopBucketMatrix, or the next bucket would
// inherit this one's matrix.
void CRenderer::PushBucketMatrix(const CMatrix& matrix)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(matrix.Data());
}

// The matrix mode is selected again because whatever was drawn since the push may have left
// another stack current.
void CRenderer::PopBucketMatrix()
{
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// Support and manager may be empty here: Init then makes them, and only a manager made there
// counts as the renderer's own.
CRenderer::CRenderer(const CRenderInitOptions& initOptions, const CGfxOverrides& overrides,
                     const CRenderTestResults& testResults, const CPtr<CRenderSupport>& support,
                     const CPtr<CGLResourceManager>& resourceManager)
    : m_renderSupport(support),
      m_resourceManager(resourceManager),
      m_initOptions(initOptions),
      m_overrides(overrides),
      m_testResults(testResults),
      m_lightingEnv(new CLightingEnv)
{}

CRenderer::~CRenderer()
{
    for (auto* texture :
         {&m_peelFrameTexture, &m_peelDepthTextures[0], &m_peelDepthTextures[1], &m_mirrorCaptureTexture})
        if (*texture)
            (*texture)->Abandon();
    // The buffer is taken out and abandoned before the bucket itself is destroyed along with the
    // members.
    if (m_quadBucket)
        if (CPtr<CVertexBufferObject> vbo = m_quadBucket->TakeVBO())
            vbo->AbandonNames();
    // DeleteResources ran as a command with the context current; whatever is
    // left (it could not activate the target) goes without GL calls.
    ForEachProgram([](CGPUVertexProgram*& program) {
        program->Abandon();
        delete program;
        program = nullptr;
    });
    for (auto* list : {&m_opaqueBuckets, &m_groupBuckets, &m_transparentBuckets, &m_mirrorBuckets})
        for (auto& bucket : *list)
            if (CPtr<CVertexBufferObject> vbo = bucket->TakeVBO())
                vbo->AbandonNames();
}

// More than a query: it activates the target on each call, so GL calls after a true result reach
// the right context. False when there is no target or its activation fails.
bool CRenderer::Activated()
{
    return m_target != nullptr && m_target->Activate() == RENDER_OK;
}

// The target is not owned. Null is accepted and makes Activated return false. Init reads
// m_offscreenTarget when it picks the draw buffer, so the target has to be set before Init.
int32_t CRenderer::SetRenderTarget(CRenderTarget* target)
{
    m_target = target;
    m_offscreenTarget = dynamic_cast<CRenderOffscreen*>(target) != nullptr;
    return RENDER_OK;
}

// The order matters: the manager is given the support pointer, the quad needs the blit shader,
// DecideCanPeel needs the quad, the blit shader and the encode shader, and Resized makes the peel
// resources only once m_canPeel is decided.
int32_t CRenderer::Init()
{
    if (!Activated())
        return RENDER_NO_TARGET;
    if (!m_renderSupport)
        m_renderSupport.Reset(new CRenderSupport(m_initOptions, m_overrides, m_testResults));
    else
        m_renderSupport->Init(m_initOptions, m_overrides, m_testResults);
    if (!m_resourceManager) {
        // Ownership is noted because DeleteResources empties only a manager made here; one passed
        // in may hold the resources of others.
        m_resourceManager.Reset(new CGLResourceManager(m_renderSupport.Get()));
        m_ownsResourceManager = true;
    } else
        m_resourceManager->SetSupport(m_renderSupport.Get());
    m_depthOnlyShader = CRenderShaderCreators::CreateDepthOnlyShader();
    m_blitShader = CRenderShaderCreators::CreatePassShader(EPassShader::BLIT_TEXTURE);
    m_quadBucket.reset(m_blitShader ? MakeQuadBucket(m_blitShader) : nullptr);
    m_depthEncodeShader = CRenderShaderCreators::CreatePassShader(EPassShader::SHADER_DEPTH_ONLY);
    DecideCanPeel();
    if (m_renderSupport->MULTISAMPLE) {
        glEnable(GL_MULTISAMPLE_ARB);
        m_multisampleOn = true;
    }
    Resized();
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // A framebuffer object has no back buffer, so an offscreen target draws to its first colour
    // attachment.
    glDrawBuffer(m_offscreenTarget ? GL_COLOR_ATTACHMENT0_EXT : GL_BACK);
    glEnable(GL_DEPTH_TEST);
    // Rows are tightly packed in both directions. With GL's default alignment of 4, a row of 5 RGB
    // pixels would be taken as 16 bytes instead of 15.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    return RENDER_OK;
}

// Can run again whenever the test record changes: shaders that exist are kept, missing ones are
// made, and a negative verdict releases the two that only this method creates. The encode shader,
// blit shader and quad come from Init, and without any one of them m_canPeel stays false.
void CRenderer::DecideCanPeel()
{
    // The peel passes draw with the pass shaders' fragment programs; the
    // start-up tests, once run, must also have found working framebuffers
    // and a small enough depth tolerance. Without the pass shaders (the
    // shaders layer did not install them) nothing can be peeled.
    const CRenderSupport& support = *m_renderSupport;
    bool can = support.CanPeel() && support.PROGRAMS;
    // Until the tests have run, the support's word alone decides. FORCE_PEELING overrides only the
    // record's CanPeel; the extension and framebuffer results must still be good.
    if (m_testResults.m_testsRun)
        can = can && m_testResults.m_hasBasicExtensions && m_testResults.m_basicFboOk &&
              (m_testResults.CanPeel() || support.FORCE_PEELING);
    if (can) {
        if (!m_depthPeelShader)
            m_depthPeelShader = CRenderShaderCreators::CreatePassShader(EPassShader::DEPTH_PEEL);
        if (!m_showDepthShader)
            m_showDepthShader = CRenderShaderCreators::CreatePassShader(EPassShader::SHOW_DEPTH_TEXTURE);
    } else {
        ReleasePassShader(m_depthPeelShader);
        ReleasePassShader(m_showDepthShader);
    }
    m_canPeel = can && m_depthPeelShader && m_depthEncodeShader && m_blitShader && m_quadBucket;
}

// The record is kept even when RENDER_NO_TARGET is returned, so a later Init works from it. The
// support is initialised again before DecideCanPeel reads it, and the old peel resources go before
// Resized makes new ones.
int32_t CRenderer::SetTestResults(const CRenderTestResults& results)
{
    m_testResults = results;
    if (!Activated() || !m_renderSupport)
        return RENDER_NO_TARGET;
    // The flip, float-target, fudge and fragment-position values the pass
    // shaders read come from the record.
    m_renderSupport->Init(m_initOptions, m_overrides, m_testResults);
    DecideCanPeel();
    // The depth textures' format follows the float-target verdict.
    DeletePeelResources();
    // A target without a size yet gets its peel resources at its first
    // resize; that is no failure of adopting the record.
    Resized();
    return RENDER_OK;
}

int32_t CRenderer::SetView(const CViewDesc& view)
{
    m_view = view;
    return RENDER_OK;
}

int32_t CRenderer::SetRenderingOptions(const CRenderingOptions& options)
{
    m_options = options;
    return RENDER_OK;
}

// The size is recorded before it is checked, so after a zero-sized target m_targetWidth and
// m_targetHeight hold that size, while the viewport and peel resources stay as they were.
int32_t CRenderer::Resized()
{
    if (!Activated())
        return RENDER_NO_TARGET;
    const int32_t w = static_cast<int32_t>(m_target->Width());
    const int32_t h = static_cast<int32_t>(m_target->Height());
    m_targetWidth = w;
    m_targetHeight = h;
    if (w <= 0 || h <= 0)
        return RENDER_NO_TARGET;
    if (m_renderSupport)
        m_target->BindFramebuffer(*m_renderSupport);
    if (m_canPeel && m_renderSupport)
        CreatePeelResources(w, h);
    SetViewport(m_target->OriginX(), m_target->OriginY(), w, h);
    m_lightingEnv->RequestRebind();
    return RENDER_OK;
}

// The values are remembered even without a usable target; only the glViewport call needs a current
// context.
int32_t CRenderer::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_viewportX = x;
    m_viewportY = y;
    m_viewportWidth = width;
    m_viewportHeight = height;
    if (Activated())
        glViewport(x, y, width, height);
    return RENDER_OK;
}

// A pass of 1 to 4 draws one quadrant of the image over the whole viewport, any other value the
// full image. AddBucket routes group buckets by the transparent flag, so buckets added before this
// call are sorted by the previous frame's flag.
int32_t CRenderer::PreFrame(bool transparent, int32_t pass)
{
    // m_multisampleOn mirrors the GL switch, so GL is called only when the option changes.
    if (m_renderSupport && m_renderSupport->MULTISAMPLE && (m_options.multisample != 0) != m_multisampleOn) {
        m_multisampleOn = m_options.multisample != 0;
        if (m_multisampleOn)
            glEnable(GL_MULTISAMPLE_ARB);
        else
            glDisable(GL_MULTISAMPLE_ARB);
    }
    m_transparentFrame = transparent;
    m_pass = pass;
    if (PeelingInUse())
        BindRenderFramebuffer(m_peelFrameFBO);
    else if (m_target != nullptr && m_renderSupport)
        m_target->BindFramebuffer(*m_renderSupport);
    return RENDER_OK;
}

// Must be multiplied in before the perspective or orthographic matrix, as it acts on the projected
// image. For pass 1, x becomes 2x + 1 and y becomes 2y - 1, so the upper left quadrant (x from -1
// to 0, y from 0 to 1) fills the range -1 to 1. Passes 2, 3 and 4 give the upper right, lower left
// and lower right.
void CRenderer::ApplyTileProjection()
{
    if (m_pass < 1 || m_pass > 4)
        return;
    static const float kShift[4][2] = {{0.5f, -0.5f}, {-0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    glScalef(2.0f, 2.0f, 1.0f);
    glTranslatef(kShift[m_pass - 1][0], kShift[m_pass - 1][1], 0.0f);
}

// Lower left corner of the quadrant a pass draws, matching the shifts in ApplyTileProjection. For
// an 800 by 600 image, pass 2 gives (400, 300) and pass 3 gives (0, 0). Odd sizes round down: a
// width of 801 gives 400.
void CRenderer::TileQuadrant(int pass, int width, int height, int& qx, int& qy)
{
    qx = (pass == 2 || pass == 4) ? width / 2 : 0;
    qy = (pass == 1 || pass == 2) ? height / 2 : 0;
}

// The view matrix places the camera in the world, so its inverse takes world space to eye space.
// Bucket matrices are multiplied on top of it, so this has to run before the buckets are drawn.
int32_t CRenderer::SetProjection()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m_view.ViewMatrix().Inverse().Data());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    ApplyTileProjection();
    const int32_t w = m_view.ViewportWidth(), h = m_view.ViewportHeight();
    // The proportions come from the view's viewport, not from the target: 800 by 600 gives 1.333.
    // An empty viewport falls back to 1 and avoids a division by zero.
    const double aspect = h > 0 && w > 0 ? static_cast<double>(w) / static_cast<double>(h) : 1.0;
    gluPerspective(m_view.Fov(), aspect, m_view.Near(), m_view.Far());
    return RENDER_OK;
}

// glClear obeys the colour and depth write masks, so this relies on the drawing methods turning
// both back on when they finish. If a mask stayed off, that buffer would silently keep the last
// frame's contents.
void CRenderer::Clear(bool clearColour, bool clearDepth)
{
    glGetError();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    GLbitfield mask = 0;
    if (clearColour)
        mask |= GL_COLOR_BUFFER_BIT;
    if (clearDepth)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (mask != 0)
        glClear(mask);
}

// Opaque surfaces and groups come first so that their depths hide the transparent surfaces behind
// them. Transparent buckets are then either peeled or blended, never both.
int32_t CRenderer::Repaint(bool clearColour, bool clearDepth)
{
    Clear(clearColour, clearDepth);
    DrawOpaqueBuckets();
    DrawCoincidentGroups();
    if (PeelingInUse()) {
        DepthPeel();
        // Bound again after the peel passes so that the debug lines land in the image PostFrame
        // composites.
        BindRenderFramebuffer(m_peelFrameFBO);
    } else if (m_transparentFrame) {
        DrawTransparentBuckets();
    }
    if (m_options.debugNormals || m_options.debugTangents || m_options.debugBinormals) {
        DrawListDebugLines(m_opaqueBuckets);
        DrawListDebugLines(m_groupBuckets);
        DrawListDebugLines(m_transparentBuckets);
    }
    // With the flag off the lists survive, and the next Repaint draws the same buckets again.
    if (m_clearListsAfterRepaint)
        ClearBuckets();
    return RENDER_OK;
}

// The pass count is asked for again before each pass, so a shader may change it while drawing. A
// pass's result is dropped: a failing pass does not stop the following ones.
void CRenderer::DrawAllPasses(CShader* shader, CRenderBucket* bucket)
{
    for (unsigned pass = 0; pass < shader->NumRenderPasses(this); ++pass) {
        int result = 0;
        shader->Render(result, static_cast<int>(pass), bucket, this);
    }
}

void CRenderer::DrawOpaqueBuckets()
{
    if (m_opaqueBuckets.empty())
        return;
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    // GL_LEQUAL lets a shader's later passes through: they draw the same geometry at the depth the
    // first pass wrote, which GL_LESS would reject.
    glDepthFunc(GL_LEQUAL);
    for (auto& bucket : m_opaqueBuckets) {
        PushBucketMatrix(bucket->Matrix());
        if (CShader* shader = bucket->Shader().Get())
            DrawAllPasses(shader, bucket.get());
        PopBucketMatrix();
    }
}

// A group is a run of neighbouring buckets with the same id, so its members must be added one
// after another; an id that returns later in the list is treated as a new group. With ids 4, 4, 7
// the first group closes at index 1, and index 2 both opens and closes the second.
void CRenderer::DrawCoincidentGroups()
{
    if (m_groupBuckets.empty())
        return;
    // The depth pass below renders pass 0 only, so a shader with further passes would be drawn
    // incompletely.
    if (m_depthOnlyShader && m_depthOnlyShader->NumRenderPasses(this) != 1)
        AssertionFailed("m_depthOnlyShader->NumRenderPasses(this) == 1", kRendererSource, 1198);
    glEnable(GL_DEPTH_TEST);
    size_t first = 0;
    for (size_t j = 0; j < m_groupBuckets.size(); ++j) {
        CRenderBucket* bucket = m_groupBuckets[j].get();
        if (j > 0 && m_groupBuckets[j - 1]->GroupId() != bucket->GroupId())
            first = j;
        PushBucketMatrix(bucket->Matrix());
        CPtr<CShader> shader = bucket->Shader();
        // The debug colour replaces the bucket's own shader. A new shader is made for each bucket,
        // and its CPtr lets go of it at the end of the iteration.
        if (m_options.coincidentDebug) {
            float rgb[3];
            GroupDebugColour(bucket->GroupId(), rgb);
            shader = CRenderShaderCreators::CreatePlainColourShader(Colour(rgb[0], rgb[1], rgb[2], 1.0f, 0));
        }
        if (shader) {
            // With deferred depth, members test against the depth from before the group but leave
            // it alone, so surfaces lying on one another do not reject each other through tiny
            // depth differences. The group's depth is written once it closes.
            glDepthMask(bucket->DeferredDepth() ? GL_FALSE : GL_TRUE);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glDepthFunc(GL_LEQUAL);
            DrawAllPasses(shader.Get(), bucket);
        }
        PopBucketMatrix();
        // The size test comes first so that index j + 1 is not read past the end of the list.
        const bool closes =
            j + 1 == m_groupBuckets.size() || m_groupBuckets[j + 1]->GroupId() != bucket->GroupId();
        if (closes) {
            glDepthMask(GL_TRUE);
            glDepthFunc(GL_LESS);
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            // The closing member's flag decides for the whole group, so members of one group
            // should agree on DeferredDepth.
            if (bucket->DeferredDepth() && m_depthOnlyShader) {
                // Each member under its own matrix: the ids are unique per
                // frame, but a member's geometry is only right in its own
                // model's space.
                for (size_t m = first; m <= j; ++m) {
                    PushBucketMatrix(m_groupBuckets[m]->Matrix());
                    int result = 0;
                    m_depthOnlyShader->Render(result, 0, m_groupBuckets[m].get(), this);
                    PopBucketMatrix();
                }
            }
        }
    }
    // Both masks were changed inside the loop. They are opened again for the drawing that follows
    // and for the next Clear.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Ids 26 apart share a hue, dimmer each time round. Id 27 gives k = 1 and r = 1, so yellow is
// divided by 2 to (0.5, 0.5, 0); id 52 gives red at one third. The unsigned cast keeps r within
// the table.
void CRenderer::GroupDebugColour(int32_t groupId, float rgb[3])
{
    const unsigned g = static_cast<unsigned>(groupId);
    const unsigned k = g / 26, r = g % 26;
    for (int c = 0; c < 3; ++c)
        rgb[c] = static_cast<float>(kGroupHues[r][c]) / (static_cast<float>(k + 1) * 255.0f);
}

// Depth is tested but not written, so transparent surfaces are hidden by opaque ones yet do not
// hide one another. They blend in list order, which is the order of the AddBucket calls. Each
// bucket gets a single Render call with -1 in place of a pass index.
void CRenderer::DrawTransparentBuckets()
{
    if (m_transparentBuckets.empty())
        return;
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    for (auto& bucket : m_transparentBuckets) {
        PushBucketMatrix(bucket->Matrix());
        if (CShader* shader = bucket->Shader().Get()) {
            int result = 0;
            shader->Render(result, -1, bucket.get(), this);
        }
        PopBucketMatrix();
    }
    // Depth writes go back on; the next depth clear would otherwise have no effect.
    glDepthMask(GL_TRUE);
}

void CRenderer::DrawListDebugLines(const std::vector<std::unique_ptr<CRenderBucket>>& list)
{
    for (auto& bucket : list) {
        PushBucketMatrix(bucket->Matrix());
        DrawDebugLines(*bucket);
        PopBucketMatrix();
    }
}

// Draws a line from each vertex along its normal (red), tangent (green) and binormal (blue), as
// the options ask. The points are in the bucket's own space, so the caller must have pushed the
// bucket's matrix.
void CRenderer::DrawDebugLines(const CRenderBucket& bucket)
{
    // Read the vertices back where they live: client memory, or the bucket's
    // buffer once uploaded.
    std::vector<float> uploaded;
    const float* vertices = nullptr;
    uint32_t count = 0;
    if (bucket.IsLoaded()) {
        const CPtr<CVertexBufferObject>& vbo = bucket.VBO();
        // Without the read-back entry point an uploaded bucket simply gets no lines.
        if (!m_renderSupport || m_renderSupport->glGetBufferSubDataARB == nullptr)
            return;
        count = vbo->m_vertexCount;
        uploaded.resize(static_cast<size_t>(count) * CRenderBucket::kFloatsPerVertex);
        m_renderSupport->glBindBufferARB(GL_ARRAY_BUFFER_ARB, vbo->m_VBOID);
        m_renderSupport->glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0,
                                               static_cast<GLsizeiptrARB>(uploaded.size() * sizeof(float)),
                                               uploaded.data());
        // While a buffer is bound, GL takes array pointers as offsets into it, so leaving it bound
        // would break later draws from client memory.
        m_renderSupport->glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        vertices = uploaded.data();
    } else {
        vertices = bucket.ClientVertices();
        count = bucket.NumWrittenVertices();
    }
    if (vertices == nullptr || count == 0)
        return;
    // What the lines change is put back afterwards, so later passes (and the
    // next frame's shaders) find the state they left.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    // GL_ENABLE_BIT saves these switches and GL_CURRENT_BIT the colour. With lighting and
    // texturing off, the lines show the plain glColor3f colours.
    for (GLenum cap : {GL_LIGHTING, GL_ALPHA_TEST, GL_NORMALIZE, GL_BLEND, GL_CULL_FACE, GL_TEXTURE_2D})
        glDisable(cap);
    // One hundredth of the view's depth range: near 1 and far 1001 give 10 units. A bucket matrix
    // that scales also scales the lines.
    const float length = (m_view.Far() - m_view.Near()) * 0.01f;
    struct Line {
        bool on;
        int offset;
        float r, g, b;
    };
    const Line lines[3] = {{m_options.debugNormals != 0, CRenderBucket::NORMAL_OFFSET, 1, 0, 0},
                           {m_options.debugTangents != 0, CRenderBucket::TANGENT_OFFSET, 0, 1, 0},
                           {m_options.debugBinormals != 0, CRenderBucket::BINORMAL_OFFSET, 0, 0, 1}};
    glBegin(GL_LINES);
    for (uint32_t i = 0; i < count; ++i) {
        const float* v = vertices + static_cast<size_t>(i) * CRenderBucket::kFloatsPerVertex;
        const float* p = v + CRenderBucket::POSITION_OFFSET;
        for (const Line& line : lines) {
            if (!line.on)
                continue;
            const float* d = v + line.offset;
            glColor3f(line.r, line.g, line.b);
            glVertex3fv(p);
            const float end[3] = {p[0] + length * d[0], p[1] + length * d[1], p[2] + length * d[2]};
            glVertex3fv(end);
        }
    }
    glEnd();
    glPopAttrib();
}

// Buffers are taken out of the buckets before the lists destroy them, and either go back to the
// manager or are deleted directly when there is none. The context must be current for that.
void CRenderer::ClearBuckets()
{
    // The bound bucket may be one of those about to be destroyed, and DrawTriangle would follow
    // the stale pointer.
    m_boundBucket = nullptr;
    for (auto* list : {&m_opaqueBuckets, &m_groupBuckets, &m_transparentBuckets, &m_mirrorBuckets}) {
        for (auto& bucket : *list) {
            CPtr<CVertexBufferObject> vbo = bucket->TakeVBO();
            if (m_resourceManager)
                m_resourceManager->ReleaseBuffer(vbo);
            else if (vbo && m_renderSupport)
                vbo->Delete(*m_renderSupport);
        }
        list->clear();
    }
}

// Takes ownership of the bucket; null is accepted and ignored. The bucket is filed in exactly one
// list, chosen by group id first, then opacity, then the mirror flag.
int32_t CRenderer::AddBucket(CRenderBucket* raw)
{
    std::unique_ptr<CRenderBucket> bucket(raw);
    if (!bucket)
        return RENDER_OK;
    // Stays valid after the moves below: the list then owns the same object, and a growing vector
    // moves only the smart pointers.
    CRenderBucket* b = bucket.get();
    if (b->GroupId() >= 0) {
        // In an opaque frame every grouped bucket joins the group list. In a transparent frame
        // only opaque ones with deferred depth do; the others are drawn with the transparent
        // surfaces.
        if (!m_transparentFrame || (b->IsOpaque() && b->DeferredDepth()))
            m_groupBuckets.push_back(std::move(bucket));
        else
            m_transparentBuckets.push_back(std::move(bucket));
    } else if (!b->IsOpaque()) {
        m_transparentBuckets.push_back(std::move(bucket));
    } else if (b->IsMirror()) {
        m_mirrorBuckets.push_back(std::move(bucket));
        if (CShader* shader = b->Shader().Get()) {
            // The frame holds the shader's lock shared; the setters take it
            // exclusively, so the hold is given up around them.
            shader->UnlockParameters();
            shader->SetFloat("reflectionOpacity", static_cast<float>(m_options.reflectionOpacity));
            shader->SetFloat("fadeEnabled", m_options.fadeEnabled ? 1.0f : 0.0f);
            shader->SetFloat("fadeSize", static_cast<float>(m_options.fadeSize));
            shader->SetFloat("fadePosition", static_cast<float>(m_options.fadePosition));
            shader->LockParameters();
        }
    } else {
        m_opaqueBuckets.push_back(std::move(bucket));
    }
    if (m_renderSupport)
        b->BuildVBO(*m_renderSupport);
    return RENDER_OK;
}

// Maps the unit square onto the overlay's rectangle in viewport fractions: with position (0.25,
// 0.5) and size (0.5, 0.25), the corner (1, 1) lands at (0.75, 0.75). An empty overlay returns
// RENDER_OK without pushing anything, so EndOverlay must be called only for a non-empty one.
int32_t CRenderer::BeginOverlay(const CRenderOverlay& overlay)
{
    if (!overlay)
        return RENDER_OK;
    CRenderOverlay handle = overlay;
    CPtr<CRenderOverlaySizer> sizer = handle.Sizer();
    // Negative sizes are raised to 0 before the cast, which would turn -1 into 4294967295.
    sizer->Init(handle.Position(), handle.Size(), static_cast<uint32_t>(std::max(0, m_view.ViewportWidth())),
                static_cast<uint32_t>(std::max(0, m_view.ViewportHeight())));
    const float* position = sizer->Position();
    const float* size = sizer->Size();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(position[0], position[1], 0.0f);
    glScalef(size[0], size[1], 1.0f);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The overlay is tiled like the scene, so each pass of a tiled image shows its own quarter of
    // it.
    ApplyTileProjection();
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    return RENDER_OK;
}

// Undoes the two pushes of BeginOverlay, bringing back the scene's matrices, and leaves the
// modelview stack selected.
int32_t CRenderer::EndOverlay()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    return RENDER_OK;
}

// Unlike Activated, this hands back the target's own error code. The framebuffer is bound only
// after a successful activation.
int32_t CRenderer::ActivateTargetFramebuffer()
{
    if (m_target == nullptr)
        return RENDER_NO_TARGET;
    const int32_t result = m_target->Activate();
    if (result == RENDER_OK && m_renderSupport)
        m_target->BindFramebuffer(*m_renderSupport);
    return result;
}

// The target has to be bound before the composite, which would otherwise draw into the very
// framebuffer whose texture it reads. Resetting the pass leaves later drawing untiled until the
// next PreFrame.
int32_t CRenderer::PostFrame()
{
    if (PeelingInUse() && m_target != nullptr) {
        m_target->BindFramebuffer(*m_renderSupport);
        CompositeFrame(m_peelFrameTexture.get(), PassTextureUnit());
    }
    m_pass = 0;
    return RENDER_OK;
}

int32_t CRenderer::DisplayToTarget()
{
    if (m_target == nullptr)
        return RENDER_NO_TARGET;
    return m_target->Present(false);
}

// Gives up one parameter lock per entry, so each shader must have been locked once for each time
// it appears in the set. Entries must not be null.
int32_t CRenderer::UnlockShaders(const CPtr<CShaderSet>& shaders)
{
    if (shaders)
        for (const CPtr<CShader>& shader : *shaders)
            shader->UnlockParameters();
    return RENDER_OK;
}

// Removes the GL resources filed under this shader, not the shader object. The pointer serves only
// to find them and is not dereferenced here.
int32_t CRenderer::DeleteShader(const CShader* shader)
{
    if (!Activated())
        return RENDER_NO_TARGET;
    if (m_resourceManager)
        m_resourceManager->DeleteOwnerResources(shader);
    return RENDER_OK;
}

// If the target cannot be activated, everything is left for the destructor to abandon, and the
// result is still RENDER_OK. ClearBuckets hands its buffers to the manager, so it runs before an
// owned manager is emptied.
int32_t CRenderer::DeleteResources()
{
    if (!Activated())
        return RENDER_OK;
    m_lightingEnv->ReleaseTextures();
    ClearBuckets();
    ForEachProgram([](CGPUVertexProgram*& program) {
        delete program;
        program = nullptr;
    });
    DeletePeelResources();
    if (m_quadBucket && m_renderSupport)
        if (CPtr<CVertexBufferObject> vbo = m_quadBucket->TakeVBO())
            vbo->Delete(*m_renderSupport);
    // The pass shaders' programs too (made again should they draw again).
    if (m_resourceManager)
        for (const CShader* shader :
             {static_cast<CShader*>(m_depthPeelShader.Get()), static_cast<CShader*>(m_blitShader.Get()),
              static_cast<CShader*>(m_showDepthShader.Get()),
              static_cast<CShader*>(m_depthEncodeShader.Get())})
            if (shader != nullptr)
                m_resourceManager->DeleteOwnerResources(shader);
    // A manager of the renderer's own (a window target) goes with this context: the buffers,
    // textures and programs the shaders filed in it are deleted now, while it is current.
    if (m_ownsResourceManager && m_resourceManager)
        m_resourceManager->ReleaseAll();
    // Keeps a later Resized from making peel resources again, until DecideCanPeel gives a new
    // verdict.
    m_canPeel = false;
    return RENDER_OK;
}

// Binds, draws and unbinds in one go and leaves m_boundBucket alone. To draw single triangles, use
// BindBucket, DrawTriangle and UnbindBucket instead.
void CRenderer::DrawBucket(CRenderBucket* bucket, CShader* shader)
{
    if (bucket == nullptr || !m_renderSupport)
        return;
    bucket->BindArrays(*m_renderSupport, shader);
    bucket->Draw(*m_renderSupport);
    bucket->UnbindArrays(*m_renderSupport, shader);
}

bool CRenderer::BindBucket(CRenderBucket* bucket, CShader* shader)
{
    if (bucket == nullptr || !m_renderSupport)
        return false;
    // Recorded even if BindArrays then returns false, so UnbindBucket is still needed to clear it.
    m_boundBucket = bucket;
    return bucket->BindArrays(*m_renderSupport, shader);
}

void CRenderer::UnbindBucket(CRenderBucket* bucket, CShader* shader)
{
    // Unbinding some other bucket leaves the record of the bound one in place.
    if (bucket == m_boundBucket)
        m_boundBucket = nullptr;
    if (bucket != nullptr && m_renderSupport)
        bucket->UnbindArrays(*m_renderSupport, shader);
}

// With no bound bucket the current arrays are taken as plain triples: index 2 draws vertices 6, 7
// and 8.
void CRenderer::DrawTriangle(uint32_t index)
{
    // An indexed bucket's arrays hold its welded vertices only: vertices
    // 3i to 3i + 2 would be the wrong ones, and past the end of the arrays
    // for the last triangles.
    if (m_boundBucket != nullptr)
        m_boundBucket->DrawTriangle(index);
    else
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(3 * index), 3);
}

// A quad in the z = 0 plane with corners at 2 and -2, beyond the -1 to 1 range on every side.
CRenderBucket* CRenderer::MakeQuadBucket(const CPtr<CShader>& shader)
{
    static const CVertexList corners = {CVector3(-2, 2, 0), CVector3(-2, -2, 0), CVector3(2, -2, 0),
                                        CVector3(2, 2, 0)};
    return MakeCornerBucket(shader, corners);
}

// Expects four corners in the order top left, bottom left, bottom right, top right; texture v
// therefore runs downwards. The caller owns the returned bucket.
CRenderBucket* CRenderer::MakeCornerBucket(const CPtr<CShader>& shader, const CVertexList& corners)
{
    static const CVector2 texCoords[4] = {CVector2(0, 0), CVector2(0, 1), CVector2(1, 1), CVector2(1, 0)};
    auto corner = [](uint32_t i) {
        return CTriangleVertex::CTriangleVertexFull(i, CVector3(0, 0, 1), texCoords[i], CVector3(1, 0, 0),
                                                    CVector3(0, 1, 0));
    };
    // The triangles share the edge between corners 1 and 3. Both run counter-clockwise, GL's
    // default front side, so the back-face culling Init turns on does not remove them.
    CTriangle first(corner(0), corner(1), corner(3));
    CTriangle second(corner(1), corner(2), corner(3));
    first.Update(corners, true, true);
    second.Update(corners, true, true);
    auto* bucket = new CRenderBucket(shader, true, -1, false, false, CMatrix::Identity(), 6, false,
                                     CPtr<CVertexBufferObject>(), false);
    bucket->AddTriangle(first);
    bucket->AddTriangle(second);
    return bucket;
}

}  // namespace OrvalisSDK
