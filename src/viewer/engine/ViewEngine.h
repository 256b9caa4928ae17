#pragma once
// The engine a host canvas holds: a facade over ViewEngineImpl, which owns the window target,
// the render engine, the fixed scene graph, the camera controllers, the control panel and the
// engine thread. Held through std::shared_ptr (the handle table's entry owns it); the engine
// shuts down on the thread that drops the last reference, never on its own engine thread.
//
// Paint, Resized and the loads are queued to the engine thread and wait for it; every other
// call runs on the calling thread under the engine's state lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/memory/CPtr.h"
#include "render/targets/CNativeWindowDesc.h"
#include "viewer/engine/StateLocked.h"

namespace OrvalisSDK {

class CCanvasU8;
class Colour;
class CProgressReporter;
class CSceneController;
class ViewEngineImpl;
class ViewerHUD;

class ViewEngine {
public:
    using StateLock = std::unique_lock<std::recursive_mutex>;

    // Starts the engine thread and runs the GL start-up on it; returns once that has run.
    // Either reporter may be null (the engine then reports nowhere). Throws
    // std::system_error when the engine thread cannot be started.
    ViewEngine(const CNativeWindowDesc& window, int32_t samples,
               const CPtr<CProgressReporter>& environmentReporter,
               const CPtr<CProgressReporter>& modelReporter);
    virtual ~ViewEngine();
    ViewEngine(const ViewEngine&) = delete;
    ViewEngine& operator=(const ViewEngine&) = delete;

    // An engine whose GL start-up succeeded, or null (no thread, no window target, no context,
    // or a render engine that did not initialise): the host then stays unattached.
    static std::shared_ptr<ViewEngine> Create(const CNativeWindowDesc& window, int32_t samples,
                                              const CPtr<CProgressReporter>& environmentReporter,
                                              const CPtr<CProgressReporter>& modelReporter);

    // Whether the window target attached and the render engine initialised.
    bool IsGLReady() const;

    // Queued. While a load is queued or running, Paint and Resized do not wait behind it:
    // they are remembered and carried out on the engine thread right after the load, and the
    // call returns at once.
    void Paint();
    void Resized(int32_t width, int32_t height);
    // Queued: the eight render-region values go to the render target (which ignores them) and
    // the next frame is drawn in full, as after a resize. Not held up by a load either.
    void SetClip(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h);
    // Queued; the path is UTF-8. False when the package could not be loaded.
    bool SetEnvironment(const char* path);
    bool SetEnvironmentFromData(const uint8_t* data, int32_t size);
    // Queued; the path is UTF-8. environmentName receives the environment the file names, and
    // is left as given when it names none. False when nothing was imported (the picture stays).
    bool LoadModelFromDisk(const char* path, std::wstring& environmentName);
    // What the last model load has to tell the user, in one line of UTF-8: after a failure its
    // reason with the file's line where there is one; after a load that lacks something (texture
    // files that cannot be read) that; empty after a clean load.
    std::string ModelLoadReason() const;
    // Why the last environment package load failed, in one line of UTF-8 naming the member or
    // face and why; empty after a load that succeeded or a file that did not open.
    std::string EnvironmentLoadReason() const;
    // True while a load is queued or running (a host can skip its paint then).
    bool LoadInProgress() const;

    // Makes the window's context current on the calling thread (on) or releases it (off).
    // The context is never left current on the calling thread: the engine thread makes it
    // current for itself whenever it draws.
    void SetTargetEnabled(bool enabled);

    void SetColouredBackdrop(bool on, const Colour& colour);
    void SetImageBackdrop(bool on, const CPtr<CCanvasU8>& image);

    void MouseButtonDown(float x, float y, int32_t button, int32_t modifiers);
    void MouseButtonUp(int32_t button);
    void MouseDoubleClick(float x, float y, int32_t button, int32_t modifiers);
    void MouseWheelDelta(float delta);
    void MouseDelta(float dx, float dy, float x, float y);

    // The engine's state lock, for a host call that spans several engine objects.
    StateLock LockState() const;
    // The control panel (made on first use) and the current camera controller, each with the
    // state lock held for the handle's life. Null objects when the start-up failed.
    StateLocked<ViewerHUD> GetHUD();
    StateLocked<CSceneController> GetSceneController();
    // Shows or hides the control panel; the next fit or reset frames the model in the rows the
    // shown panel leaves free, or in the whole view.
    void ShowHUD(bool shown);

    int32_t NumSupportedFormats() const;
    // The extension at index as UTF-8, cut to size - 1 bytes and 0-terminated; "" outside the
    // list; nothing written when size is 0.
    void GetSupportedFormat(char* buffer, uint32_t size, uint32_t index) const;

    ViewEngineImpl& Impl() const { return *m_impl; }

private:
    std::shared_ptr<ViewEngineImpl> m_impl;
};

}  // namespace OrvalisSDK
