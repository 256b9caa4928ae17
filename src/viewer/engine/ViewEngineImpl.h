#pragma once
// Everything one attached canvas needs: the window target and the render engine, the fixed
// scene graph (root -> model node, sky box behind a toggle, mirror floor behind a toggle),
// the two camera controllers, the importers, the backdrop, the control panel, the progress
// reporters and the engine thread with its queue. ViewEngine is its facade.
//
// Threads: the engine thread runs start-up, paint, resize and the loads; host threads run
// the rest. m_stateMutex guards what both touch (controllers, navigation mode, overlays,
// toggles, control panel, rendering options); the operations marked "state lock held"
// expect their caller to hold it. It is never held while waiting for the engine thread.
// Lock order: engine thread's execution mutex, m_stateMutex, then the render engine's locks.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/colour/Colour.h"
#include "core/memory/CPtr.h"
#include "render/overlays/CRenderOverlay.h"
#include "render/targets/CNativeWindowDesc.h"
#include "scene/maths/CMatrix.h"
#include "scene/maths/CVector.h"
#include "scene/settings/TranspSettingsData.h"
#include "sceneio/import/CSceneImporterFactory.h"
#include "viewer/panel/HudSignalHandler.h"

namespace OrvalisSDK {

class CAzimElevController;
class CCanvas;
class CFrameHandOver;
class CMirrorNode;
class CProgressReporter;
class CRenderEngine;
class CRenderTarget;
class CRollingBallController;
class CSceneController;
class CSceneNode;
class CShader;
class CSkyBoxNode;
class CToggleNode;
class ImageImporter;
class ShaderMaker;
class ViewEngineCmdQueue;
class ViewEngineCommand;
class ViewEngineThread;
class ViewerHUD;

class ViewEngineImpl : public HudSignalHandler, public std::enable_shared_from_this<ViewEngineImpl> {
public:
    using StateLock = std::unique_lock<std::recursive_mutex>;

    // Starts the engine thread and waits for the start-up on it. Throws std::system_error
    // when the thread cannot be started.
    ViewEngineImpl(const CNativeWindowDesc& window, int32_t samples,
                   const CPtr<CProgressReporter>& environmentReporter,
                   const CPtr<CProgressReporter>& modelReporter);
    // Ends and joins the engine thread first; never runs on the engine thread.
    ~ViewEngineImpl() override;
    ViewEngineImpl(const ViewEngineImpl&) = delete;
    ViewEngineImpl& operator=(const ViewEngineImpl&) = delete;

    StateLock LockState() const { return StateLock(m_stateMutex); }
    bool IsGLReady() const { return m_glReady.load(std::memory_order_acquire); }

    // Queued (host threads). Paint and Resized are put off while a load is in flight.
    void Paint();
    void Resized(int32_t width, int32_t height);
    // Hands the eight render-region values to the render target and marks the next frame
    // for a full re-render (as after a resize). Waits for it, except behind a load: it is
    // then queued after the load and the call returns at once.
    void SetClip(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h);
    bool SetEnvironment(const char* path);
    bool SetEnvironmentFromData(const uint8_t* data, int32_t size);
    bool LoadModelFromDisk(const char* path, std::wstring& environmentName);
    bool LoadInProgress() const;
    // What the last model load has to tell the user, in one line (UTF-8): why it failed, or what
    // a loaded file lacks; empty after a clean load.
    std::string ModelLoadReason() const;
    std::string EnvironmentLoadReason() const;
    // Runs work on the engine thread and waits for it.
    void RunOnEngineThread(std::function<void(ViewEngineImpl*)> work);

    // Direct calls (host threads, state lock held).
    void SetTargetEnabled(bool enabled);
    void MouseButtonDown(float x, float y, int32_t button, int32_t modifiers);
    void MouseButtonUp(int32_t button);
    void MouseDoubleClick(float x, float y, int32_t button, int32_t modifiers);
    void MouseDelta(float dx, float dy, float x, float y);
    void MouseWheelDelta(float delta);
    void SetColouredBackdrop(bool on, const Colour& colour);
    void SetImageBackdrop(bool on, const CPtr<CCanvas>& image);
    void UpdateMirrorVisibility();
    // The control panel, made on first use; null when the render engine did not start.
    ViewerHUD* GetHUD();
    // Tells both controllers how much of the view's foot the panel covers now (state lock).
    void SyncCoveredShare();
    CSceneController* GetSceneController() const { return m_controller.Get(); }
    int32_t NumSupportedFormats() const { return static_cast<int32_t>(m_supportedFormats.size()); }
    void GetSupportedFormat(char* buffer, uint32_t size, uint32_t index) const;

    // The control panel's signals (on the host thread that delivered the mouse event, or
    // inside GetHUD; state lock held).
    void OnHudButton(int id, const std::shared_ptr<HudWidget>& sender) override;
    void OnHudToggle(int id, bool checked, const std::shared_ptr<HudWidget>& sender) override;

    // Engine-thread work of the commands.
    void InitEngine(const CNativeWindowDesc& window, int32_t samples);
    void DoPaint();
    // A width or height of 0 or below is skipped (nothing to draw into).
    void DoResize(int32_t width, int32_t height);
    void DoSetRenderRegion(const int32_t (&values)[8]);
    bool LoadEnvironment(const char* path);
    bool LoadEnvironmentFromData(const uint8_t* data, int32_t size);
    bool DoLoadModelFromDisk(const char* path, std::wstring& environmentName);
    // Releases the window's context from the engine thread as it ends.
    void ReleaseContext();

    // What the picture rules decide, kept apart so they can be checked on their own.
    // The button and modifiers a controller sees in navigation mode mode.
    static int32_t NavigationButton(int32_t mode, int32_t button);
    static int32_t NavigationModifiers(int32_t mode, int32_t modifiers);
    // The angle in degrees between the floor's normal (pointing away from the origin) and
    // the direction from the floor towards the eye; the floor at height along the model's
    // up axis (the second row of rootTransform). Negative when it cannot be measured.
    static float MirrorViewAngle(const CMatrix& rootTransform, float height, const CVector3& eye);
    // Whether the floor shows at that angle (the eye on the origin's side of the floor).
    static bool MirrorShownAt(float angle) { return angle >= 90.0F && angle <= 180.0F; }
    // The presentation path an OS version takes: the layer path (an offscreen frame handed to
    // a presenting layer) from major 10 minor 6 on within major 10, the window path on every
    // other answer, later majors included.
    static bool TakesLayerPath(int32_t osMajor, int32_t osMinor) { return osMajor == 10 && osMinor >= 6; }
    // The sky box's side after a model of that bounding radius was loaded.
    static float ModelSkyBoxSide(float radius) { return radius * 10.0F + 1.0F; }
    // The sky box's side after an environment load: it never shrinks.
    static float EnvironmentSkyBoxSide(float current, float packageSize)
    {
        return packageSize > current ? packageSize : current;
    }

    // For tests and tools (engine thread or state lock, as the member needs).
    CRenderEngine* RenderEngine() const { return m_renderEngine.get(); }
    CRenderTarget* RenderTarget() const { return m_renderTarget.get(); }
    const CPtr<CSceneNode>& SceneRoot() const { return m_sceneRoot; }
    const CPtr<CSceneNode>& ModelNode() const { return m_modelNode; }
    const CPtr<CSceneNode>& LoadedModel() const { return m_loadedModel; }
    const CPtr<CRollingBallController>& RollingBall() const { return m_rollingBall; }
    const CPtr<CAzimElevController>& AzimElev() const { return m_azimElev; }
    const CPtr<CSkyBoxNode>& SkyBox() const { return m_skyBox; }
    const CPtr<CToggleNode>& SkyBoxToggle() const { return m_skyBoxToggle; }
    const CPtr<CMirrorNode>& Mirror() const { return m_mirror; }
    const CPtr<CToggleNode>& MirrorToggle() const { return m_mirrorToggle; }
    const CRenderOverlay& BackdropOverlay() const { return m_backdropOverlay; }
    bool BackdropOn() const { return m_backdropOn; }
    int32_t NavigationMode() const { return m_navigationMode; }
    const TranspSettingsData& TranspSettings() const { return m_transpSettings; }
    int32_t ThreadStatus() const;
    // The frame hand-over between the engine thread and the presenting side. The engine
    // thread presents its window's frames itself (the window's context lives there); a
    // holder of this reference keeps the hand-over, never the target: the engine withdraws
    // its frame before the target goes, so a holder that outlives the engine draws nothing.
    std::shared_ptr<CFrameHandOver> FrameHandOver() const { return m_frameHandOver; }

private:
    void StartEngineThread();
    void Push(ViewEngineCommand* command);
    // Queues a frame, or puts it off behind a load in flight.
    void QueuePaint(bool synchronous);
    void RegisterSceneImporters();
    void BuildSceneGraph();
    ViewerHUD* CreateHUD();
    void ApplyTransparencyOptions();
    void ApplyGlobalShaders(const CPtr<CShader>& shader, bool overwrite);
    // The reset-view pair on the current controller.
    void ResetCurrentView();
    // Makes controller current; it takes over the viewport of the controller that was.
    void MakeCurrent(const CPtr<CSceneController>& controller);
    // Finishes the frame just drawn, offers it and presents it (engine thread, state lock).
    void HandOverFrame();
    // Takes the backdrop out of the background overlays (none shown afterwards).
    void RemoveBackdrop();
    // Shows overlay as the backdrop, last of the background overlays, placed by sizer when there
    // is one; a null overlay (it could not be made) leaves none.
    void ShowBackdrop(const CRenderOverlay& overlay, const CPtr<CRenderOverlaySizer>& sizer);
    // The end of a load: queues the paint and resize that were put off meanwhile.
    void FinishLoad();
    CProgressReporter* EnvironmentReporter() const;
    void SetModelLoadReason(const std::string& reason);
    void SetEnvironmentLoadReason(const std::string& reason);
    // The instance and image limits are read from their variables once per process, when the
    // first engine starts; a value that did not read is named here (empty when they read or are
    // not set), so each model load can tell why it had no effect.
    static const std::string& LimitsProblem();

    std::vector<std::wstring> m_supportedFormats;
    CSceneImporterFactory m_importerFactory;
    CPtr<ImageImporter> m_imageImporter;
    CPtr<ShaderMaker> m_shaderMaker;
    CPtr<CShader> m_defaultShader;
    TranspSettingsData m_transpSettings;
    std::unique_ptr<CRenderEngine> m_renderEngine;
    CPtr<CSceneNode> m_sceneRoot;
    CPtr<CSceneNode> m_exclusiveRoot;
    CPtr<CSceneNode> m_modelNode;
    CPtr<CSceneNode> m_loadedModel;
    CPtr<CSceneController> m_controller;
    CPtr<CRollingBallController> m_rollingBall;
    CPtr<CAzimElevController> m_azimElev;
    CPtr<CToggleNode> m_skyBoxToggle;
    CPtr<CSkyBoxNode> m_skyBox;
    CPtr<CToggleNode> m_mirrorToggle;
    CPtr<CMirrorNode> m_mirror;
    std::shared_ptr<ViewerHUD> m_hud;
    CRenderOverlay m_backdropOverlay;
    bool m_backdropOn = false;
    CPtr<ViewEngineCmdQueue> m_cmdQueue;
    CPtr<ViewEngineThread> m_engineThread;
    CPtr<CProgressReporter> m_environmentReporter;
    CPtr<CProgressReporter> m_modelReporter;
    std::unique_ptr<CRenderTarget> m_renderTarget;
    std::shared_ptr<CFrameHandOver> m_frameHandOver;
    std::thread m_thread;
    int32_t m_navigationMode = 0;
    bool m_targetEnabled = true;  // state lock
    std::atomic<bool> m_glReady{false};
    mutable std::recursive_mutex m_stateMutex;

    // Loads in flight, and the paint and resize put off behind them. A paint checks and
    // queues under m_loadGate, so it is never queued behind a load; the count is changed
    // under the gate and may be read without it.
    mutable std::mutex m_loadGate;
    std::atomic<int32_t> m_loadsInFlight{0};
    bool m_paintPutOff = false;
    bool m_resizePutOff = false;
    int32_t m_putOffWidth = 0;
    int32_t m_putOffHeight = 0;

    // Written by the engine thread's model load, read by host threads.
    mutable std::mutex m_reasonMutex;
    std::string m_modelLoadReason;
    std::string m_environmentLoadReason;
};

}  // namespace OrvalisSDK
