/*
 * Turns scene, view and option changes into queued commands, so the order of Post calls is the
 * order in which the renderer works. A frame locks its models and shaders, gathers what is to be
 * drawn, queues the passes and drains them. Model locks end once the passes are queued, while
 * shader locks are handed to a command at the back of the queue. Init has to come first, because
 * the queue, renderer and thread object exist only after it. The live-engine list is shared by all
 * engines and carries each shader's death to every one of them.
 */
#include "render/frame/CRenderEngine.h"

#include <algorithm>
#include <mutex>

#include "core/reporting/CLogging.h"
#include "core/threads/KvSemaphore.h"
#include "imaging/canvas/CCanvasU8.h"
#include "render/buckets/BucketBuilder.h"
#include "render/buckets/CRenderBucket.h"
#include "render/frame/CRenderThread.h"
#include "render/frame/RenderCommands.h"
#include "render/gl/CGLResourceManager.h"
#include "render/targets/CRenderOffscreen.h"
#include "render/targets/CRenderThreadContext.h"
#include "scene/graph/CModelGatherVisitor.h"
#include "scene/graph/CSceneNode.h"
#include "scene/model/CModel.h"
#include "scene/model/CSurface.h"

namespace OrvalisSDK {

namespace {

// The live engines and their lock. Made once and never destroyed: a shader
// may die during unload, after ordinary statics are gone.
struct LiveEngines {
    KvSemaphore lock{1};
    std::vector<CRenderEngine*> engines;
};

LiveEngines& Live()
{
    // A function-local static is initialised once even when two threads arrive together.
    static LiveEngines* live = new LiveEngines;
    return *live;
}

// Holds the live-engine lock for one scope. The semaphore starts at 1 and a second wait by the
// same thread would block on itself, so nothing run under it may destroy a shader.
class LiveLock {
public:
    LiveLock() { Live().lock.Wait(); }
    ~LiveLock() { Live().lock.Post(); }
    LiveLock(const LiveLock&) = delete;
    LiveLock& operator=(const LiveLock&) = delete;
};

void NotifyShaderDestroyed(const CShader* shader)
{
    CRenderEngine::ShaderDestroyed(shader);
}

}  // namespace

CRenderEngine::CRenderEngine()
    : m_foregroundOverlays(new COverlayArray), m_backgroundOverlays(new COverlayArray)
{
    // Every engine installs the same function, so repeating this changes nothing. The engine is
    // listed last, since another thread may write to m_pendingShaders from then on.
    CShader::SetDestroyedNotifier(&NotifyShaderDestroyed);
    LiveLock lock;
    Live().engines.push_back(this);
}

// GL resources go first, by command, while the queue and renderer still work. The engine leaves
// the live list last, so a shader that dies during the teardown still finds a valid set to be
// recorded in.
CRenderEngine::~CRenderEngine()
{
    if (m_context) {
        ReleasePendingShaders();
        Post(new CDeleteResourcesCmd);
        Drain();
        Post(new CRenderExitCmd);
        Drain();
    }
    // The thread object was given bare pointers to the context and the renderer, so it goes before
    // both.
    m_thread.reset();
    m_renderer.reset();
    m_context.reset();
    LiveLock lock;
    auto& engines = Live().engines;
    engines.erase(std::remove(engines.begin(), engines.end(), this), engines.end());
}

// Takes ownership on either branch: the caller must not touch the command afterwards.
void CRenderEngine::Post(CRenderCommand* command)
{
    if (m_context)
        m_context->Queue().Push(command);
    else
        delete command;  // no queue before Init: nothing to run it
}

void CRenderEngine::Drain()
{
    if (m_context)
        m_context->Flush(0);
}

CRenderQueue* CRenderEngine::Queue() const
{
    return m_context ? &m_context->Queue() : nullptr;
}

CGLResourceManager* CRenderEngine::Resources() const
{
    return m_renderer ? m_renderer->ResourceManager().Get() : nullptr;
}

int32_t CRenderEngine::Init(CRenderTarget* target, const CRenderInitOptions& initOptions,
                            const CGfxOverrides& overrides)
{
    if (!QUEN_ASSERT(!m_context))
        return RENDER_OK;
    m_target = target;
    CPtr<CRenderSupport> support;
    CPtr<CGLResourceManager> resources;
    if (auto* offscreen = dynamic_cast<CRenderOffscreen*>(target)) {
        support = offscreen->Support();
        resources = offscreen->ResourceManager();
    }
    // m_testResults is still the default record here; RunStartupTests sends the real one later, by
    // command.
    m_renderer.reset(new CRenderer(initOptions, overrides, m_testResults, support, resources));
    m_context.reset(new CRenderThreadContext);
    m_thread.reset(new CRenderThread(m_context.get(), m_renderer.get()));
    m_context->SetThread(m_thread.get());
    // Drained one by one, so that the first failure is the one reported.
    int32_t first = RENDER_OK;
    // A failure does not stop the commands after it. If the attach succeeds and the other two
    // fail, the second one's code is returned.
    for (CRenderCommand* command : std::initializer_list<CRenderCommand*>{
             new CRenderTargetAttachCmd(target), new CRenderSetRenderTargetCmd(target), new CRenderInitCmd}) {
        Post(command);
        Drain();
        if (first == RENDER_OK)
            first = m_thread->LastError();
    }
    // Without the probe m_testResults keeps its default record, and CanPeel answers from that.
    if (first == RENDER_OK && !initOptions.skipProbe)
        RunStartupTests();
    return first;
}

void CRenderEngine::RunStartupTests()
{
    // Once per process: the driver does not change under us. The record is
    // kept without its captures.
    static std::mutex probeLock;
    static CRenderTestResults probed;
    {
        // Held across the drain, so a second engine starting meanwhile waits and then copies the
        // finished record. This lock therefore comes before the render lock, and no command may
        // reach this function.
        std::lock_guard<std::mutex> hold(probeLock);
        if (!probed.m_testsRun) {
            CRenderTestResults results;
            // The command is given a pointer to this local, so the drain must be over before
            // results leaves its scope.
            Post(new CDoStartupTestsCmd(&results, 250, 250));
            Drain();
            results.m_testsRun = true;
            LogMessage(results.CanPeel() ? "Can peel" : "Cannot peel");
            // A static record that kept the two canvases would hold their memory until the process
            // ends.
            results.SetCapture(CPtr<CCanvasU8>());
            results.SetSecondCapture(CPtr<CCanvasU8>());
            probed = results;
        }
        m_testResults = probed;
    }
    // Posted for each engine, also when the probe ran for an earlier one, since each has its own
    // renderer.
    Post(new CRenderSetTestResultsCmd(m_testResults));
    Drain();
}

int32_t CRenderEngine::SetScene(const CPtr<CSceneNode>& root)
{
    if (!QUEN_ASSERT(root))
        return RENDER_NO_SCENE;
    // RenderFrame holds this lock shared for the whole frame, so the tree cannot be replaced while
    // it is being walked.
    CExclusiveLockHolder lock(m_sceneLock);
    m_root = root->CloneChecked();
    return RENDER_OK;
}

void CRenderEngine::SetView(const CViewDesc& view)
{
    // m_view serves culling and bucket building on this side and the command brings the renderer
    // to the same view, so the two must change together.
    m_view = view;
    Post(new CRenderSetViewCmd(view));
}

void CRenderEngine::Resized()
{
    m_dirty = true;
    Post(new CRenderResizedCmd);
}

int32_t CRenderEngine::SetRenderingOptions(const CRenderingOptions& options)
{
    m_options = options;
    Post(new CRenderOptionsCmd(options));
    return RENDER_OK;
}

bool CRenderEngine::CanPeel() const
{
    return m_renderer && m_renderer->CanPeel() && m_testResults.CanPeel();
}

bool CRenderEngine::PeelFrame() const
{
    return m_options.depthPeeling && CanPeel();
}

int32_t CRenderEngine::Render(bool display)
{
    return Render(display, nullptr);
}

int32_t CRenderEngine::Render(bool display, const std::function<void()>& afterEachFrame)
{
    // The first of the two results is dropped and the second returned. The flag is cleared before
    // the callback, so a Resized made from inside it still marks the next Render.
    if (m_dirty) {
        RenderFrame(display);
        m_dirty = false;
        if (afterEachFrame)
            afterEachFrame();
    }
    const int32_t result = RenderFrame(display);
    if (afterEachFrame)
        afterEachFrame();
    return result;
}

int32_t CRenderEngine::RenderFrame(bool display)
{
    if (!m_context)
        return RENDER_NO_TARGET;
    CSharedLockHolder sceneLock(m_sceneLock);
    // The pending entries are bare addresses, which a new shader may reuse, so they are dealt with
    // before this frame uses its shaders.
    ReleasePendingShaders();
    CGLResourceManager* resources = Resources();
    if (resources != nullptr)
        resources->MarkBuffersUnused();

    std::vector<CPlane> planes;
    m_view.FrustumPlanes(planes);
    CGatherForRenderVisitor visitor(planes);
    CModelGatherVisitor modelGather;
    m_transparentFrame = false;

    std::vector<CReadWriteMutex*> modelLocks;
    CPtr<CShaderSet> shaders(new CShaderSet);
    std::vector<CShader*> lockedShaders;
    // Whatever goes wrong while the frame is queued, the read locks taken
    // for it are given back.
    struct Unwind {
        // References, so that locks taken later are seen too. Being declared after both vectors
        // and the shader set, this object is destroyed before them, while the shaders are still
        // alive to be unlocked.
        std::vector<CReadWriteMutex*>& models;
        std::vector<CShader*>& shaders;
        bool armed = true;
        ~Unwind()
        {
            for (CReadWriteMutex* lock : models)
                lock->UnlockShared();
            if (armed)
                for (CShader* shader : shaders)
                    shader->UnlockParameters();
        }
    } unwind{modelLocks, lockedShaders};

    if (m_root) {
        // The tree is walked twice: this walk finds the models and shaders to lock, and the one
        // that ends the block gathers what to draw under those locks.
        m_root->Accept(modelGather);
        for (const auto& model : *modelGather.Models()) {
            model.first.Mutex().LockShared();
            modelLocks.push_back(&model.first.Mutex());
        }
        for (const auto& shader : *modelGather.Shaders())
            shaders->insert(shader.first);
        // Overlay shaders join the same set, so one that a surface also uses is locked once and
        // unlocked once.
        CollectOverlayShaders(*m_backgroundOverlays, *shaders);
        CollectOverlayShaders(*m_foregroundOverlays, *shaders);
        CRenderSupport* support = m_renderer->Support().Get();
        for (const CPtr<CShader>& shader : *shaders) {
            shader->LockParameters();
            lockedShaders.push_back(shader.Get());
            int result = 0;
            // Updated before IsTransparent is asked, so the answer fits the state the frame is
            // drawn with.
            shader->Update(result, support);
            if (!m_transparentFrame && shader->IsTransparent())
                m_transparentFrame = true;
        }
        m_root->Accept(visitor);
    }
    CPtr<CXformModelList> models = visitor.Models();

    Post(new CRenderActivateTargetFramebufferCmd);
    const bool peel = m_transparentFrame && PeelFrame();
    if (peel)
        Post(new CRenderRepaintCmd(true, false, true));
    // Tiled peeling queues the whole frame four times, as passes 1 to 4; otherwise there is one
    // pass, numbered 0. Passes 1 to 3 are drained as they are queued, so their commands do not
    // pile up. Pass 4 waits for the final drain, together with the shader unlock and the display.
    if (peel && m_options.multisample && m_options.tiledTransparency && m_target->NumSamples() > 1) {
        for (int32_t pass = 1; pass <= 4; ++pass) {
            QueueFramePass(visitor, *models, pass);
            if (pass < 4)
                Drain();
        }
    } else {
        QueueFramePass(visitor, *models, 0);
    }
    for (CReadWriteMutex* lock : modelLocks)
        lock->UnlockShared();
    // Emptied so that Unwind does not unlock them a second time.
    modelLocks.clear();
    Post(new CUnlockShadersCmd(shaders));
    // From here the posted command gives the shader locks back, behind all drawing; Unwind must
    // not release them again.
    unwind.armed = false;
    if (display)
        Post(new CRenderDisplayToTargetCmd);
    // Closes what MarkBuffersUnused opened. It has to follow the last queued pass, because the
    // passes ask for their buffers while they are queued.
    if (resources != nullptr) {
        resources->ReleaseUnusedBuffers();
        resources->UpdateBufferMemory();
    }
    Drain();
    return RENDER_OK;
}

// The post order is the layering: sky box, background overlays, direct scene, mirrored scene,
// foreground overlays. The sky box and mirror stages change m_view for their own use and put it
// back before they return.
void CRenderEngine::QueueFramePass(CGatherForRenderVisitor& visitor, const CXformModelList& models,
                                   int32_t pass)
{
    Post(new CRenderPreFrameCmd(m_transparentFrame, pass));
    Post(new CRenderRepaintCmd(true, true, false));
    const bool skyBox = QueueSkyBoxPass(visitor);
    QueueOverlayPass(*m_backgroundOverlays);
    Post(new CRenderRepaintCmd(!skyBox, true, false));
    BuildRenderBuckets(m_context.get(), m_context->Queue(), Resources(), models, m_view, PeelFrame());
    // At zero opacity no reflection would show, so the second set of buckets is not built.
    if (m_options.reflectionOpacity > 0.0)
        QueueMirrorPass(visitor);
    Post(new CRenderRepaintCmd(false, true, false));
    if (QueueOverlayPass(*m_foregroundOverlays))
        Post(new CRenderRepaintCmd(false, false, true));
    Post(new CRenderPostFrameCmd);
}

void CRenderEngine::QueueMirrorPass(CGatherForRenderVisitor& visitor)
{
    CPtr<CXformModelList> mirrors = visitor.MirrorModels();
    if (!mirrors || mirrors->empty())
        return;
    // The reflected scene lies beyond the far plane of the direct one. A model smaller than the
    // usual near distance keeps the direct view's own, or its reflection would be cut away.
    const CViewDesc saved = m_view;
    // With near 0.1 and far 100 this gives 0.001, 200 and 0.0001. With near 0.00005 both minimums
    // yield 0.00005, so the third argument never exceeds the near distance.
    const float nearest = std::min(0.001f, saved.Near());
    m_view.SetNearFar(nearest, saved.Far() * 2.0f, std::min(0.0001f, nearest));
    // The change travels in the queue and so takes effect between the direct and the mirrored
    // buckets, not at once.
    Post(new CRenderSetViewCmd(m_view));
    BuildRenderBuckets(m_context.get(), m_context->Queue(), Resources(), *mirrors, m_view, PeelFrame());
    Post(new CRenderMirrorCmd(false, true));
    // Restored here and in the queue, since a further tiled pass builds its buckets from m_view
    // again.
    m_view = saved;
    Post(new CRenderSetViewCmd(m_view));
}

bool CRenderEngine::QueueSkyBoxPass(CGatherForRenderVisitor& visitor)
{
    CPtr<CXformModel> sky = visitor.SkyBox();
    if (!sky)
        return false;
    CSphere sphere = sky->Model().BoundingSphere();
    sphere.Transform(sky->Matrix());
    const float d = (sphere.Centre() - m_view.Eye()).Length();
    const CViewDesc saved = m_view;
    // Distance to the centre plus the radius reaches the sphere's farthest point, and a tenth is
    // added as margin: radius 500 seen from 20 off centre gives 520 * 1.1 = 572.
    m_view.SetNearFar(0.01f, (sphere.Radius() + d) * 1.1f);
    Post(new CRenderSetViewCmd(m_view));
    const CModel& box = sky->Model();
    for (size_t s = 0; s < box.NumSurfaces(); ++s) {
        const CSurface& surface = box.Surface(s);
        bool filled = false;
        CPtr<CVertexBufferObject> vbo;
        if (CGLResourceManager* resources = Resources())
            vbo = resources->CachedBuffer(CVertexBufferKey{{surface.Serial()}, true}, filled);
        auto* bucket = new CRenderBucket(surface.Shader(true), true, -1, false, false, sky->Matrix(), 6, true,
                                         vbo, false);
        // A cached buffer that comes back filled already has this surface's triangles. Without a
        // resource manager filled stays false and the bucket gets them directly.
        if (!filled)
            for (const CTriangle& triangle : surface.Triangles())
                bucket->AddTriangle(triangle);
        Post(new CRenderAddBucketCmd(bucket));
    }
    // Queued ahead of the restored view, so the sky box is painted with its own depth range.
    Post(new CRenderRepaintCmd(false, false, false));
    m_view = saved;
    Post(new CRenderSetViewCmd(m_view));
    return true;
}

// Each overlay gets its own pre, bucket, repaint and post commands, so overlays are drawn one at a
// time in list order. Answers false when the list is empty or holds only empty overlays.
bool CRenderEngine::QueueOverlayPass(const COverlayArray& overlays)
{
    bool posted = false;
    for (const CRenderOverlay& overlay : overlays) {
        if (!overlay)
            continue;
        Post(new CPreRenderOverlayCmd(overlay));
        CGLResourceManager* resources = Resources();
        Post(new CRenderAddBucketCmd(overlay.MakeBucket(resources != nullptr ? resources->AcquireBuffer()
                                                                             : CPtr<CVertexBufferObject>())));
        Post(new CRenderRepaintCmd(false, false, true));
        Post(new CPostRenderOverlayCmd);
        posted = true;
    }
    return posted;
}

void CRenderEngine::CollectOverlayShaders(const COverlayArray& overlays, CShaderSet& shaders)
{
    for (const CRenderOverlay& overlay : overlays)
        if (overlay)
            shaders.insert(CPtr<CShader>(overlay.Shader()));
}

// Records the address and nothing else: the shader is being destroyed, and the calling thread may
// have no GL context. An address already pending is kept once.
int32_t CRenderEngine::ShaderDestroyed(const CShader* shader)
{
    LiveLock lock;
    for (CRenderEngine* engine : Live().engines)
        engine->m_pendingShaders.insert(shader);
    return RENDER_OK;
}

size_t CRenderEngine::PendingShaderCount() const
{
    LiveLock lock;
    return m_pendingShaders.size();
}

void CRenderEngine::ReleasePendingShaders()
{
    // The addresses are taken out under the live-engine lock and drained
    // after it is given back: a shader dying inside another engine's drain
    // takes that lock while holding the render lock, so holding it here
    // across a drain could make the two engines wait on each other.
    std::set<const CShader*> pending;
    {
        LiveLock lock;
        // A shader that dies during the drain below lands in the emptied member set and waits for
        // the next call.
        pending.swap(m_pendingShaders);
    }
    if (pending.empty())
        return;
    for (const CShader* shader : pending)
        Post(new CShaderDeleteCmd(shader));
    Drain();
}

// The drain also runs whatever was queued earlier, such as a view from SetView, ahead of these
// images.
int32_t CRenderEngine::SetIrradianceImages(const CPtr<CCanvasU8> faces[6])
{
    Post(new CSetIrradianceImagesCmd(faces));
    Drain();
    return RENDER_OK;
}

int32_t CRenderEngine::SetReflectionImages(int32_t level, const CPtr<CCanvasU8> faces[6])
{
    Post(new CSetReflectionImagesCmd(level, faces));
    Drain();
    return RENDER_OK;
}

int32_t CRenderEngine::SetSpectrumImage(int32_t index, const CPtr<CCanvasU8>& image)
{
    Post(new CSetSpectrumImageCmd(index, image));
    Drain();
    return RENDER_OK;
}

int32_t CRenderEngine::SetPointSourceLights(const CSphericalLightSourceList& lights)
{
    Post(new CSetPointSourceLightsCmd(lights));
    Drain();
    return RENDER_OK;
}

}  // namespace OrvalisSDK
