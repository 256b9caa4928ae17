#pragma once
// The facade through which the rest of the system draws: one engine per
// host window (or offscreen target). It holds a private copy of the scene
// tree, the view, the options and two overlay lists, and turns every request
// into render commands that it drains on the calling thread under the
// process-wide render lock; each command calls one CRenderer operation. The
// engine itself never calls GL.
//
// Owns the renderer, the command context and the render thread object; the
// target is the caller's and must outlive the engine (its last drain
// activates it). One thread drives an engine at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "core/memory/CPtr.h"
#include "core/threads/CReadWriteMutex.h"
#include "imaging/canvas/CCanvasU8.h"
#include "render/buckets/CGatherForRenderVisitor.h"
#include "render/frame/CRenderer.h"
#include "render/frame/CRenderingOptions.h"
#include "render/gl/CRenderInitOptions.h"
#include "render/gl/CRenderTestResults.h"
#include "render/overlays/COverlayArrayProxy.h"
#include "scene/camera/CViewDesc.h"
#include "scene/lighting/CLightSource.h"
#include "scene/shading/CGfxOverrides.h"

namespace OrvalisSDK {

class CRenderCommand;
class CRenderQueue;
class CRenderTarget;
class CRenderThread;
class CRenderThreadContext;
class CSceneNode;
class CShader;

class CRenderEngine {
public:
    // Empty scene, default options and view, dirty; joins the live engines
    // (which hear of every destroyed shader).
    CRenderEngine();
    virtual ~CRenderEngine();
    CRenderEngine(const CRenderEngine&) = delete;
    CRenderEngine& operator=(const CRenderEngine&) = delete;

    // Creates the renderer over target (an offscreen target's own support
    // and resource manager are shared), attaches the target and initialises
    // the renderer. 0, or the first failing command's result. Call once.
    int32_t Init(CRenderTarget* target, const CRenderInitOptions& initOptions,
                 const CGfxOverrides& overrides);
    // A deep copy of the node tree (models shared). A null root is refused
    // (RENDER_NO_SCENE) and the scene kept.
    int32_t SetScene(const CPtr<CSceneNode>& root);
    // Stored and posted; runs at the head of the next drain.
    void SetView(const CViewDesc& view);
    const CViewDesc& View() const { return m_view; }
    void Resized();
    // Whether the next Render draws twice (set by Resized and at construction).
    bool IsDirty() const { return m_dirty; }
    int32_t SetRenderingOptions(const CRenderingOptions& options);
    void GetRenderingOptions(CRenderingOptions& out) const { out = m_options; }
    // One frame (two after construction or Resized); display presents it.
    int32_t Render(bool display);
    // The same, calling afterEachFrame once each frame is drained (before the second of two):
    // a caller that presents the frames itself swaps the first one in, so the window's new
    // size reaches the second.
    int32_t Render(bool display, const std::function<void()>& afterEachFrame);
    // Whether transparent frames are depth-peeled: the start-up tests' verdict
    // and a renderer that has the peeling passes.
    bool CanPeel() const;
    const CRenderTestResults& TestResults() const { return m_testResults; }

    COverlayArrayProxy ForegroundOverlays() { return COverlayArrayProxy(m_foregroundOverlays); }
    COverlayArrayProxy BackgroundOverlays() { return COverlayArrayProxy(m_backgroundOverlays); }

    // Each posts its command and drains at once.
    int32_t SetIrradianceImages(const CPtr<CCanvasU8> faces[6]);
    int32_t SetReflectionImages(int32_t level, const CPtr<CCanvasU8> faces[6]);
    int32_t SetSpectrumImage(int32_t index, const CPtr<CCanvasU8>& image);
    int32_t SetPointSourceLights(const CSphericalLightSourceList& lights);

    // The shader destructor's hook (any thread): records the address in the
    // pending set of every live engine, released at its next frame or in
    // its destructor.
    static int32_t ShaderDestroyed(const CShader* shader);

    // For tests and tools.
    CRenderer* Renderer() const { return m_renderer.get(); }
    CRenderThread* Thread() const { return m_thread.get(); }
    size_t PendingShaderCount() const;
    // Posts without draining (tests drive the queue with a recording renderer).
    CRenderQueue* Queue() const;

private:
    int32_t RenderFrame(bool display);
    void QueueFramePass(CGatherForRenderVisitor& visitor, const CXformModelList& models, int32_t pass);
    bool QueueSkyBoxPass(CGatherForRenderVisitor& visitor);
    bool QueueOverlayPass(const COverlayArray& overlays);
    void QueueMirrorPass(CGatherForRenderVisitor& visitor);
    static void CollectOverlayShaders(const COverlayArray& overlays, CShaderSet& shaders);
    void ReleasePendingShaders();
    void Post(CRenderCommand* command);
    void Drain();
    bool PeelFrame() const;
    // The start-up self-test (once per process) and its record given to the
    // renderer.
    void RunStartupTests();
    CGLResourceManager* Resources() const;

    CPtr<CSceneNode> m_root;
    mutable CReadWriteMutex m_sceneLock;
    CRenderTarget* m_target = nullptr;
    std::unique_ptr<CRenderer> m_renderer;
    std::unique_ptr<CRenderThreadContext> m_context;
    std::unique_ptr<CRenderThread> m_thread;
    CRenderTestResults m_testResults;
    CRenderingOptions m_options;
    std::set<const CShader*> m_pendingShaders;  // guarded by the live-engine lock
    CViewDesc m_view;
    bool m_transparentFrame = false;
    CPtr<COverlayArray> m_foregroundOverlays;
    CPtr<COverlayArray> m_backgroundOverlays;
    bool m_dirty = true;
};

}  // namespace OrvalisSDK
