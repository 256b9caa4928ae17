#include "viewer/engine/ViewEngineImpl.h"

#include <algorithm>
#include <cstring>

#include "core/reporting/CLogging.h"
#include "core/text/Strings.h"
#include "render/frame/CRenderEngine.h"
#include "render/frame/CRenderer.h"
#include "render/gl/CRenderInitOptions.h"
#include "render/gl/CRenderSupport.h"
#include "render/targets/CFrameHandOver.h"
#include "render/targets/CRenderWindow.h"
#include "scene/camera/CAzimElevController.h"
#include "scene/camera/CRollingBallController.h"
#include "scene/graph/CMirrorNode.h"
#include "scene/graph/CSkyBoxNode.h"
#include "scene/graph/CToggleNode.h"
#include "scene/shading/CGfxOverrides.h"
#include "sceneio/import/CGenericImport.h"
#include "sceneio/import/CImportFolder.h"
#include "sceneio/import/ModelLoading.h"
#include "sceneio/materials/CImageLimits.h"
#include "sceneio/materials/ImageImporter.h"
#include "sceneio/materials/ShaderMaker.h"
#include "sceneio/materials/VEImagePoolCanvas.h"
#include "shaders/RegisterSceneShaderCreators.h"
#include "viewer/engine/VECallCmd.h"
#include "viewer/engine/VEInitEngineCmd.h"
#include "viewer/engine/VEPaintCmd.h"
#include "viewer/engine/VEResizedCmd.h"
#include "viewer/engine/VESetRenderRegionCmd.h"
#include "viewer/engine/ViewEngineCmdQueue.h"
#include "viewer/engine/ViewEngineThread.h"
#include "viewer/panel/ViewerHUD.h"

namespace OrvalisSDK {

namespace {

constexpr float kRollingBallMaxDistance = 1000000.0F;
constexpr float kAzimElevMaxDistance = 5000.0F;
constexpr float kInitialSkyBoxSide = 20000.0F;

// The shaders of the fixed nodes and of the overlays come from the shaders layer, which the
// engine installs itself once per process.
void InstallShaderCreators()
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterSceneShaderCreators(); });
}

CRenderOverlay PlaceholderBackdrop()
{
    InstallShaderCreators();
    return CreateColourOverlay(Colour(0.0F, 0.0F, 0.0F, 1.0F, 0), 0.0F, 0.0F, 0.0F, 0.0F, 0.0F);
}

// The first engine of the process removes what the loads of a process that was killed, crashed
// or cut off left in the temporary folder.
void RemoveAbandonedImports()
{
    static const unsigned removed = CImportFolder::RemoveAbandoned();
    (void)removed;
}

}  // namespace

ViewEngineImpl::ViewEngineImpl(const CNativeWindowDesc& window, int32_t samples,
                               const CPtr<CProgressReporter>& environmentReporter,
                               const CPtr<CProgressReporter>& modelReporter)
    : m_sceneRoot(new CSceneNode),
      m_exclusiveRoot(new CSceneNode),
      m_rollingBall(new CRollingBallController(kRollingBallMaxDistance, true, true)),
      m_azimElev(new CAzimElevController(kAzimElevMaxDistance, true, true)),
      m_backdropOverlay(PlaceholderBackdrop()),
      m_environmentReporter(environmentReporter),
      m_modelReporter(modelReporter),
      m_frameHandOver(std::make_shared<CFrameHandOver>())
{
    LimitsProblem();
    RemoveAbandonedImports();
    StartEngineThread();
    Push(new VEInitEngineCmd(window, samples));
}

const std::string& ViewEngineImpl::LimitsProblem()
{
    static const std::string problem = [] {
        std::string problems;
        for (const std::string& error : ApplyLimitVariables()) {
            LogMessage(error);
            problems += (problems.empty() ? "" : "; ") + error;
        }
        return problems;
    }();
    return problem;
}

ViewEngineImpl::~ViewEngineImpl()
{
    if (m_engineThread)
        m_engineThread->Stop(true, false);
    if (m_thread.joinable()) {
        // Only a thread that is not the engine thread can wait for it to end.
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
    // A presenting side may still hold the hand-over: it waits for any draw under way, and
    // is left with nothing to draw before the target it would present goes.
    {
        CFrameHandOver::CWriteGuard unit(*m_frameHandOver);
        m_frameHandOver->Withdraw();
    }
    // The panel's widgets take their overlays out of the render engine's lists, so the
    // panel goes while the render engine still exists; the render engine frees its GL
    // resources through the target, so it goes before the target.
    m_hud.reset();
    m_renderEngine.reset();
    m_renderTarget.reset();
}

void ViewEngineImpl::StartEngineThread()
{
    m_cmdQueue.Reset(new ViewEngineCmdQueue);
    m_engineThread.Reset(new ViewEngineThread(this, m_cmdQueue.Get()));
    m_thread = std::thread(&ViewEngineThread::Run, m_engineThread.Get());
}

void ViewEngineImpl::Push(ViewEngineCommand* command)
{
    m_cmdQueue->Push(command);
}

int32_t ViewEngineImpl::ThreadStatus() const
{
    return m_engineThread ? m_engineThread->Status() : 0;
}

void ViewEngineImpl::RunOnEngineThread(std::function<void(ViewEngineImpl*)> work)
{
    Push(new VECallCmd(std::move(work)));
}

void ViewEngineImpl::Paint()
{
    QueuePaint(true);
}

void ViewEngineImpl::QueuePaint(bool synchronous)
{
    std::lock_guard<std::mutex> gate(m_loadGate);
    if (m_loadsInFlight > 0) {
        m_paintPutOff = true;
        return;
    }
    Push(new VEPaintCmd(synchronous));
}

void ViewEngineImpl::Resized(int32_t width, int32_t height)
{
    std::lock_guard<std::mutex> gate(m_loadGate);
    if (m_loadsInFlight > 0) {
        m_resizePutOff = true;
        m_putOffWidth = width;
        m_putOffHeight = height;
        return;
    }
    Push(new VEResizedCmd(width, height));
}

void ViewEngineImpl::SetClip(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
                             int32_t h)
{
    const int32_t values[8] = {a, b, c, d, e, f, g, h};
    std::lock_guard<std::mutex> gate(m_loadGate);
    // Behind a load it runs after the load without the caller waiting for it.
    Push(new VESetRenderRegionCmd(values, m_loadsInFlight == 0));
}

bool ViewEngineImpl::LoadInProgress() const
{
    return m_loadsInFlight.load(std::memory_order_acquire) > 0;
}

void ViewEngineImpl::FinishLoad()
{
    bool paint = false, resize = false;
    int32_t width = 0, height = 0;
    {
        std::lock_guard<std::mutex> gate(m_loadGate);
        if (--m_loadsInFlight > 0)
            return;
        paint = m_paintPutOff;
        resize = m_resizePutOff;
        width = m_putOffWidth;
        height = m_putOffHeight;
        m_paintPutOff = m_resizePutOff = false;
        // Queued without waiting: the caller of the load does not wait for a frame, and the
        // engine thread runs them before any later command.
        if (resize)
            Push(new VEResizedCmd(width, height, false));
        if (paint)
            Push(new VEPaintCmd(false));
    }
}

void ViewEngineImpl::InitEngine(const CNativeWindowDesc& window, int32_t samples)
{
    {
        StateLock lock = LockState();
        m_controller = m_rollingBall;
    }

    auto* windowTarget = new CRenderWindow(window, samples);
    m_renderTarget.reset(windowTarget);
    const bool attached = m_renderTarget->Attach() == RENDER_OK;

    m_renderEngine.reset(new CRenderEngine);
    const bool initialised =
        m_renderEngine->Init(m_renderTarget.get(), CRenderInitOptions(), CGfxOverrides::Create()) == 0;
    // Models and packages decode their images no larger than this context takes.
    if (initialised && m_renderEngine->Renderer() && m_renderEngine->Renderer()->Support())
        CImageLimits::TakeGraphicsSides(*m_renderEngine->Renderer()->Support());

    m_imageImporter.Reset(new ImageImporter);
    m_shaderMaker.Reset(new ShaderMaker(m_imageImporter));
    m_defaultShader = ShaderMaker::NewDefaultMaterial();

    RegisterSceneImporters();
    BuildSceneGraph();

    for (CSceneController* controller : {static_cast<CSceneController*>(m_rollingBall.Get()),
                                         static_cast<CSceneController*>(m_azimElev.Get())}) {
        controller->SetState(m_modelNode, controller->CopyView());
        controller->SetDragSensitivity(0.5F, 0.5F);
        controller->SetZoomSensitivity(0.5F);
        controller->FitView();
        controller->ResetTransform();
    }

    if (m_renderTarget)
        DoResize(static_cast<int32_t>(m_renderTarget->Width()),
                 static_cast<int32_t>(m_renderTarget->Height()));

    // The drawing window covers the host's whole canvas, so the host never hears that a window
    // in front of it went away: the frame is drawn again here, without anyone waiting for it.
    windowTarget->WatchExposures([this] { QueuePaint(false); });

    // Reported to the host, which then stays unattached instead of holding an engine that
    // can never draw.
    m_glReady.store(attached && initialised && m_renderTarget->IsValid(), std::memory_order_release);
}

void ViewEngineImpl::RegisterSceneImporters()
{
    m_supportedFormats.clear();
    CGenericImport::ListImportExtensions(&m_supportedFormats);
    CPtr<VEImagePoolCanvas> poolCanvas(new VEImagePoolCanvas(m_imageImporter));
    const CPtr<ImageImporter> images = m_imageImporter;
    const CPtr<CProgressReporter> progress = m_modelReporter;
    for (const std::wstring& extension : m_supportedFormats)
        m_importerFactory.Register(extension, [images, poolCanvas, progress] {
            return CPtr<CSceneImporter>(new CGenericImport(images.Get(), poolCanvas, progress));
        });
}

void ViewEngineImpl::BuildSceneGraph()
{
    m_modelNode.Reset(new CSceneNode);
    m_sceneRoot->AddChild(m_modelNode);
    m_skyBoxToggle.Reset(new CToggleNode(true));
    m_skyBox.Reset(new CSkyBoxNode(kInitialSkyBoxSide));
    m_mirrorToggle.Reset(new CToggleNode(false));
    m_mirrorToggle->TurnOff();
    m_mirror.Reset(new CMirrorNode(1.0F, 0.0F));
    m_azimElev->SetLinkedNode(CPtr<CSceneNode>(m_mirror));
    m_skyBoxToggle->AddChild(CPtr<CSceneNode>(m_skyBox));
    m_mirrorToggle->AddChild(CPtr<CSceneNode>(m_mirror));
    m_sceneRoot->AddChild(CPtr<CSceneNode>(m_skyBoxToggle));
    m_sceneRoot->AddChild(CPtr<CSceneNode>(m_mirrorToggle));
}

void ViewEngineImpl::DoPaint()
{
    StateLock lock = LockState();
    if (!m_renderTarget || !m_renderEngine || !m_controller || !m_targetEnabled || !m_renderTarget->IsValid())
        return;
    if (m_hud)
        m_hud->Update();
    ApplyTransparencyOptions();
    m_renderEngine->SetView(m_controller->CopyView());
    const bool exclusive = m_hud && m_hud->IsExclusive();
    m_renderEngine->SetScene(exclusive ? m_exclusiveRoot : m_sceneRoot);
    // Frames are drawn without their buffer swap; the swap is the presenting side's, which
    // gets each frame through the hand-over once it is finished. The engine thread is that
    // side itself: the window's context stays on this thread, and the frame is on screen
    // when the paint returns.
    m_renderEngine->Render(false, [this] { HandOverFrame(); });
}

void ViewEngineImpl::HandOverFrame()
{
    {
        CFrameHandOver::CWriteGuard unit(*m_frameHandOver);
        m_renderTarget->Flush(true);
        m_frameHandOver->Offer(m_renderTarget.get());
    }
    m_frameHandOver->PresentIfReady();
}

void ViewEngineImpl::ApplyTransparencyOptions()
{
    CRenderingOptions options;
    m_renderEngine->GetRenderingOptions(options);
    switch (m_transpSettings.m_antialiasMode) {
    case 0: options.tiledTransparency = 0; break;
    case 1: options.tiledTransparency = 1; break;
    case 2: options.tiledTransparency = m_controller->IsButtonDown(255) ? 0 : 1; break;
    default: break;
    }
    options.depthPeeling = m_transpSettings.m_accuracy == 1 ? 1 : 0;
    m_renderEngine->SetRenderingOptions(options);
}

void ViewEngineImpl::DoResize(int32_t width, int32_t height)
{
    // A window folded to nothing: a viewport of 0 would leave the camera without an aspect
    // and the frame without pixels, so the last size stays.
    if (width <= 0 || height <= 0)
        return;
    StateLock lock = LockState();
    if (!m_controller)
        return;
    // The frame offered for the old size is not shown any more; the next paint offers one.
    {
        CFrameHandOver::CWriteGuard unit(*m_frameHandOver);
        m_frameHandOver->Withdraw();
    }
    CViewDesc view = m_controller->CopyView();
    view.SetViewport(width, height);
    m_controller->SetState(m_controller->Root(), view);
    if (m_renderEngine) {
        m_renderEngine->SetView(view);
        m_renderEngine->Resized();
    }
    if (m_hud)
        m_hud->Resize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    SyncCoveredShare();
}

void ViewEngineImpl::SyncCoveredShare()
{
    StateLock lock = LockState();
    const float share = m_hud ? m_hud->CoveredShare() : 0.0F;
    for (CSceneController* controller : {static_cast<CSceneController*>(m_rollingBall.Get()),
                                         static_cast<CSceneController*>(m_azimElev.Get())})
        if (controller != nullptr)
            controller->SetCoveredShare(share);
}

void ViewEngineImpl::DoSetRenderRegion(const int32_t (&values)[8])
{
    StateLock lock = LockState();
    if (m_renderTarget)
        m_renderTarget->SetRenderRegion(values[0], values[1], values[2], values[3], values[4], values[5],
                                        values[6], values[7]);
    if (m_renderEngine)
        m_renderEngine->Resized();
}

void ViewEngineImpl::ReleaseContext()
{
    if (m_renderTarget && m_renderTarget->IsValid())
        m_renderTarget->Deactivate();
}

void ViewEngineImpl::SetTargetEnabled(bool enabled)
{
    // The context belongs to the engine thread, which makes it current whenever it draws;
    // making it current here as well would leave it current on a host thread, where the
    // engine thread can no longer take it. Disabled, the engine stops drawing into a window
    // the host is about to take away.
    m_targetEnabled = enabled;
}

ViewerHUD* ViewEngineImpl::GetHUD()
{
    StateLock lock = LockState();
    if (!m_hud)
        return CreateHUD();
    return m_hud.get();
}

ViewerHUD* ViewEngineImpl::CreateHUD()
{
    if (!m_renderEngine)
        return nullptr;
    m_hud = std::make_shared<ViewerHUD>(std::weak_ptr<HudSignalHandler>(shared_from_this()));
    m_hud->SetRenderEngine(m_renderEngine.get());
    return m_hud.get();
}

void ViewEngineImpl::GetSupportedFormat(char* buffer, uint32_t size, uint32_t index) const
{
    if (buffer == nullptr || size == 0)
        return;
    if (index >= m_supportedFormats.size()) {
        buffer[0] = 0;
        return;
    }
    const std::string text = WideToUtf8(m_supportedFormats[index]);
    const size_t count = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = 0;
}

}  // namespace OrvalisSDK
