#pragma once
// The GL-side half of the render engine. Every render command's Execute
// calls one operation here, on the thread that drains the queue, with the
// target's context made current by the operation itself. The renderer
// keeps a frame's GL state: the target, view and options, the four bucket
// lists (opaque, coincident group, transparent, mirror) filled by AddBucket
// and drawn by Repaint, its internal pass shaders, the cache of generated
// vertex programs and the lighting environment. It also serves the shaders
// while they draw (bucket drawing, overlay projection, vertex programs).
//
// Owns the buckets it was given until the lists are cleared, the generated
// programs and the lighting environment; shares the support and the
// resource manager (an offscreen target's own, or made by Init). The
// destructor makes no GL call: DeleteResources runs first, as a command.
//
// Transparent buckets are depth-peeled when the start-up tests allow it
// (otherwise drawn depth-sorted); mirror buckets are drawn by the mirror
// pass, which reflects the lists inside each mirror's stencil mark.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/memory/CPtr.h"
#include "render/frame/CRenderingOptions.h"
#include "render/gl/CRenderInitOptions.h"
#include "render/gl/CRenderTestResults.h"
#include "scene/camera/CViewDesc.h"
#include "scene/model/CTriangle.h"
#include "scene/shading/CGfxOverrides.h"

namespace OrvalisSDK {

class CGLResourceManager;
class CGPUVertexProgram;
class CLightingEnv;
class CRenderBucket;
class CRenderOverlay;
class CRenderPassShader;
class CRenderSupport;
class CRenderTarget;
class CShader;
class CTextureBase;

using CShaderSet = std::set<CPtr<CShader>>;

class CRenderer {
public:
    // Texture units a generated vertex program may name.
    static constexpr int CUBE_TEX_SLOTS = 8;

    CRenderer(const CRenderInitOptions& initOptions, const CGfxOverrides& overrides,
              const CRenderTestResults& testResults, const CPtr<CRenderSupport>& support,
              const CPtr<CGLResourceManager>& resourceManager);
    ~CRenderer();
    CRenderer(const CRenderer&) = delete;
    CRenderer& operator=(const CRenderer&) = delete;

    // --- operations of the render commands (results: ERenderResult) ---
    int32_t SetRenderTarget(CRenderTarget* target);
    int32_t Init();
    int32_t SetView(const CViewDesc& view);
    int32_t SetRenderingOptions(const CRenderingOptions& options);
    int32_t Resized();
    int32_t PreFrame(bool transparent, int32_t pass);
    int32_t SetProjection();
    int32_t Repaint(bool clearColour, bool clearDepth);
    // Takes ownership of bucket.
    int32_t AddBucket(CRenderBucket* bucket);
    int32_t BeginOverlay(const CRenderOverlay& overlay);
    int32_t EndOverlay();
    int32_t ActivateTargetFramebuffer();
    int32_t PostFrame();
    int32_t DisplayToTarget();
    int32_t UnlockShaders(const CPtr<CShaderSet>& shaders);
    int32_t DeleteShader(const CShader* shader);
    int32_t DeleteResources();
    // The start-up self-test on framebuffers of width x height made for it;
    // fills results (all but m_testsRun, which the engine sets). Always 0.
    int32_t RunStartupTests(CRenderTestResults& results, int32_t width, int32_t height);
    // Adopts the self-test's record: the support takes the values derived
    // from it, peeling is decided again and the peel resources follow.
    int32_t SetTestResults(const CRenderTestResults& results);
    // The reflected scene of every mirror bucket (after SetProjection).
    int32_t Mirror(bool clearColour, bool clearDepth);

    // --- services for shaders ---
    void DrawBucket(CRenderBucket* bucket, CShader* shader);
    // Binding also remembers the bucket until it is unbound, so that
    // DrawTriangle draws its triangle i (through its indices when it has
    // them); with no bucket bound, vertices 3i to 3i + 2 of the bound arrays.
    bool BindBucket(CRenderBucket* bucket, CShader* shader);
    void UnbindBucket(CRenderBucket* bucket, CShader* shader);
    void DrawTriangle(uint32_t index);
    // The cached generated program for the combination with its local
    // parameters set (the caller binds it). Null when the driver has no
    // vertex programs, and for units outside the tables (reported).
    CGPUVertexProgram* VertexProgram(int kind, unsigned model2worldUnit, int textureXformUnit,
                                     const float* textureXform);
    CGPUVertexProgram* LitVertexProgram(int kind, unsigned model2worldUnit, int textureXformUnit,
                                        const float* textureXform);
    // A new screen-covering quad bucket (the caller owns it).
    static CRenderBucket* MakeQuadBucket(const CPtr<CShader>& shader);
    // The same two triangles over four given corners (A, B, C, D).
    static CRenderBucket* MakeCornerBucket(const CPtr<CShader>& shader, const CVertexList& corners);
    // A framebuffer over a rectangle colour texture (given its storage here)
    // with an optional depth-stencil renderbuffer; 0 when incomplete.
    static unsigned MakeFramebuffer(CRenderSupport& support, CTextureBase* colour, unsigned depthStencil);
    // A rectangle texture of w x h without data and no owner: 8-bit of the
    // channel count, or a 32-bit float one of one channel when asked.
    CTextureBase* MakeRectTexture(int32_t w, int32_t h, unsigned channels, bool float32) const;
    int32_t SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void ApplyTileProjection();
    // Where tile pass 1 to 4 lands in a width x height image: the lower-left
    // corner of its quarter (pass 1 top-left, 2 top-right, 3 bottom-left,
    // 4 bottom-right; halves rounded down). (0, 0) for other passes.
    static void TileQuadrant(int pass, int width, int height, int& qx, int& qy);
    // The red and green bytes the start-up test reads from a w x h RGBA read-back (rows bottom
    // first, as GL reads them): a at window position (0, 0), which is the bottom-left pixel, or
    // the top-left one when the framebuffer comes out upside down; b one pixel diagonally inside.
    static void FragmentPositionSamples(const std::vector<unsigned char>& rgba, int32_t w, int32_t h,
                                        bool flipped, int& ax, int& ay, int& bx, int& by);

    // The program texts (classic-locale numbers).
    static std::wstring BuildVertexProgramText(int kind, unsigned model2worldUnit, int textureXformUnit,
                                               bool intel);
    static std::wstring BuildLitVertexProgramText(int kind, unsigned model2worldUnit, int textureXformUnit,
                                                  bool intel);

    // --- read by shaders and the engine ---
    const CPtr<CRenderSupport>& Support() const { return m_renderSupport; }
    const CPtr<CGLResourceManager>& ResourceManager() const { return m_resourceManager; }
    CLightingEnv* LightingEnv() const { return m_lightingEnv.get(); }
    const CViewDesc& View() const { return m_view; }
    const CRenderingOptions& Options() const { return m_options; }
    CRenderTarget* Target() const { return m_target; }
    bool CanPeel() const { return m_canPeel; }
    const CRenderTestResults& TestResults() const { return m_testResults; }
    // Layers peeled in the last transparent frame (tests, benchmarks).
    int32_t LastPeelLayers() const { return m_lastPeelLayers; }
    int32_t Pass() const { return m_pass; }
    size_t NumOpaqueBuckets() const { return m_opaqueBuckets.size(); }
    size_t NumGroupBuckets() const { return m_groupBuckets.size(); }
    size_t NumTransparentBuckets() const { return m_transparentBuckets.size(); }
    size_t NumMirrorBuckets() const { return m_mirrorBuckets.size(); }
    const std::vector<std::unique_ptr<CRenderBucket>>& GroupBuckets() const { return m_groupBuckets; }

    // The flat debug colour of a coincident group id.
    static void GroupDebugColour(int32_t groupId, float rgb[3]);

private:
    bool Activated();
    void DrawOpaqueBuckets();
    void DrawCoincidentGroups();
    void DrawTransparentBuckets();
    void DrawAllPasses(CShader* shader, CRenderBucket* bucket);
    void DrawListDebugLines(const std::vector<std::unique_ptr<CRenderBucket>>& list);
    void DrawDebugLines(const CRenderBucket& bucket);
    void ClearBuckets();
    void Clear(bool clearColour, bool clearDepth);
    static void PushBucketMatrix(const CMatrix& matrix);
    static void PopBucketMatrix();
    // --- depth peeling ---
    bool PeelingInUse() const;
    void DecideCanPeel();
    void CreatePeelResources(int32_t width, int32_t height);
    void DeletePeelResources();
    void BindRenderFramebuffer(unsigned framebuffer);
    void DepthPeel();
    void InitPeelDepth();
    void DrawWithPeelShader(CRenderBucket* bucket);
    void DrawPeelLayer(const std::vector<unsigned>& counts);
    void ShowDepthLayer(CTextureBase* texture, int unit);
    void CompositeFrame(CTextureBase* texture, int unit);
    // All passes of shader on a temporary screen quad with a vertex buffer
    // when the support has them; the buffer is deleted with the quad. The
    // samples passed when asked to count them, else 0.
    unsigned DrawTemporaryQuad(const CPtr<CRenderPassShader>& shader, bool countSamples);
    // The unit the pass shaders read their texture from: the last one.
    int PassTextureUnit() const;
    // Drops a pass shader of the renderer's own and deletes its programs
    // at once: a shader made later at the same address must not find them
    // before the deferred delete of the dead one has run.
    void ReleasePassShader(CPtr<CRenderPassShader>& shader);
    // --- start-up tests ---
    bool TestBasicFBO(CRenderTestResults& results, int32_t w, int32_t h);
    bool TestFloatFBO(CRenderTestResults& results, int32_t w, int32_t h);
    void TestPeelPrecision(CRenderTestResults& results, int32_t w, int32_t h);
    bool MeasurePeelPrecision(float fudge, CTextureBase* texture, unsigned framebuffer,
                              unsigned countFramebuffer, CRenderBucket* bucket, CRenderTestResults& results);
    static CRenderBucket* MakePrecisionTestBucket(const CPtr<CShader>& shader);
    // Samples passed while all passes of shader draw bucket.
    unsigned CountSamples(CShader* shader, CRenderBucket* bucket);
    // The copy shader's picture of texture over the bound framebuffer.
    void BlitTexture(CTextureBase* texture, int unit);
    // --- mirror pass ---
    void RenderMirrors();
    // Calls f on every filled slot of the three program caches.
    template <class F>
    void ForEachProgram(F f);
    CGPUVertexProgram* CachedProgram(CGPUVertexProgram*& slot, bool lit, int kind, unsigned model2worldUnit,
                                     int textureXformUnit, bool identityRows, const float* textureXform);

    CRenderTarget* m_target = nullptr;
    CPtr<CRenderSupport> m_renderSupport;
    CPtr<CGLResourceManager> m_resourceManager;
    // Made by Init (no target shared one): nobody else tears it down, so DeleteResources
    // releases everything filed in it.
    bool m_ownsResourceManager = false;
    CViewDesc m_view;
    CRenderingOptions m_options;
    CRenderInitOptions m_initOptions;
    CGfxOverrides m_overrides;
    CRenderTestResults m_testResults;
    std::vector<std::unique_ptr<CRenderBucket>> m_opaqueBuckets;
    std::vector<std::unique_ptr<CRenderBucket>> m_groupBuckets;
    std::vector<std::unique_ptr<CRenderBucket>> m_transparentBuckets;
    std::vector<std::unique_ptr<CRenderBucket>> m_mirrorBuckets;
    bool m_transparentFrame = false;
    bool m_clearListsAfterRepaint = true;
    int32_t m_pass = 0;
    CPtr<CShader> m_depthOnlyShader;
    // The pass shaders (null when the shaders layer did not install them).
    CPtr<CRenderPassShader> m_depthPeelShader;
    CPtr<CRenderPassShader> m_blitShader;
    std::unique_ptr<CRenderBucket> m_quadBucket;  // drawn with m_blitShader
    CPtr<CRenderPassShader> m_showDepthShader;
    CPtr<CRenderPassShader> m_depthEncodeShader;
    // Alive only while the start-up tests run.
    CPtr<CRenderPassShader> m_testCopyShader;
    CPtr<CRenderPassShader> m_testDepthEncodeShader;
    CPtr<CRenderPassShader> m_peelTestShader;
    CGPUVertexProgram* m_vertexPrograms[2][CUBE_TEX_SLOTS] = {};
    CGPUVertexProgram* m_xformVertexPrograms[2][CUBE_TEX_SLOTS][CUBE_TEX_SLOTS] = {};
    CGPUVertexProgram* m_litVertexPrograms[2][CUBE_TEX_SLOTS][CUBE_TEX_SLOTS] = {};
    std::unique_ptr<CLightingEnv> m_lightingEnv;
    int32_t m_targetWidth = 0;
    int32_t m_targetHeight = 0;
    int32_t m_viewportX = 0, m_viewportY = 0, m_viewportWidth = 0, m_viewportHeight = 0;
    bool m_canPeel = false;
    // Peel frame and ping-pong depth textures (rectangle textures), their
    // framebuffers and the shared depth-stencil renderbuffer; owned here,
    // deleted by DeletePeelResources. The depth textures hold float depths
    // when the support has float colour targets, else depths packed into
    // four 8-bit channels.
    unsigned m_peelFrameFBO = 0;
    unsigned m_peelDepthFBOs[2] = {};
    std::unique_ptr<CTextureBase> m_peelFrameTexture;
    std::unique_ptr<CTextureBase> m_peelDepthTextures[2];
    unsigned m_depthRenderbuffer = 0;
    unsigned m_mirrorCaptureFBO = 0;
    std::unique_ptr<CTextureBase> m_mirrorCaptureTexture;
    int32_t m_peelWidth = 0;
    int32_t m_peelHeight = 0;
    int32_t m_peelWriteIndex = 1;
    int32_t m_peelReadIndex = 0;
    int32_t m_lastPeelLayers = 0;
    bool m_multisampleOn = false;
    bool m_offscreenTarget = false;
    CRenderBucket* m_boundBucket = nullptr;  // between BindBucket and UnbindBucket; not owned
};

template <class F>
void CRenderer::ForEachProgram(F f)
{
    for (int k = 0; k < 2; ++k)
        for (int u = 0; u < CUBE_TEX_SLOTS; ++u) {
            if (m_vertexPrograms[k][u] != nullptr)
                f(m_vertexPrograms[k][u]);
            for (int t = 0; t < CUBE_TEX_SLOTS; ++t) {
                if (m_xformVertexPrograms[k][u][t] != nullptr)
                    f(m_xformVertexPrograms[k][u][t]);
                if (m_litVertexPrograms[k][u][t] != nullptr)
                    f(m_litVertexPrograms[k][u][t]);
            }
        }
}

}  // namespace OrvalisSDK
