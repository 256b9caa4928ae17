/*
 * Forwards host calls to the ViewEngineImpl it holds, in two ways. Painting, resizing, clipping
 * and loading go straight through without the state lock, since they are queued for the engine
 * thread. Backdrop, mouse, target and panel calls take the lock first and hold it until they
 * return. The lock is recursive, so a host that already holds it through LockState or a
 * StateLocked handle can still make those calls on the same thread.
 */
#include "viewer/engine/ViewEngine.h"

#include <system_error>

#include "core/colour/Colour.h"
#include "imaging/canvas/CCanvasU8.h"
#include "scene/camera/CSceneController.h"
#include "viewer/engine/ViewEngineImpl.h"
#include "viewer/panel/ViewerHUD.h"

namespace OrvalisSDK {

ViewEngine::ViewEngine(const CNativeWindowDesc& window, int32_t samples,
                       const CPtr<CProgressReporter>& environmentReporter,
                       const CPtr<CProgressReporter>& modelReporter)
    : m_impl(std::make_shared<ViewEngineImpl>(window, samples, environmentReporter, modelReporter))
{}

ViewEngine::~ViewEngine() = default;

std::shared_ptr<ViewEngine> ViewEngine::Create(const CNativeWindowDesc& window, int32_t samples,
                                               const CPtr<CProgressReporter>& environmentReporter,
                                               const CPtr<CProgressReporter>& modelReporter)
{
    std::shared_ptr<ViewEngine> engine;
    // A thread that cannot be started or memory that runs out becomes a null result; other
    // exceptions pass on to the caller.
    try {
        engine = std::make_shared<ViewEngine>(window, samples, environmentReporter, modelReporter);
    } catch (const std::system_error&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The constructor returns only after the start-up has run, so the answer is already known
    // here. On failure the local pointer is the only reference, and returning null destroys the
    // engine on this thread.
    if (!engine->IsGLReady())
        return nullptr;
    return engine;
}

bool ViewEngine::IsGLReady() const
{
    return m_impl->IsGLReady();
}

void ViewEngine::Paint()
{
    // Called without the state lock: holding it while waiting for the engine thread could block
    // both threads.
    m_impl->Paint();
}

void ViewEngine::Resized(int32_t width, int32_t height)
{
    m_impl->Resized(width, height);
}

void ViewEngine::SetClip(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
                         int32_t h)
{
    m_impl->SetClip(a, b, c, d, e, f, g, h);
}

bool ViewEngine::SetEnvironment(const char* path)
{
    return m_impl->SetEnvironment(path);
}

bool ViewEngine::SetEnvironmentFromData(const uint8_t* data, int32_t size)
{
    return m_impl->SetEnvironmentFromData(data, size);
}

bool ViewEngine::LoadModelFromDisk(const char* path, std::wstring& environmentName)
{
    return m_impl->LoadModelFromDisk(path, environmentName);
}

std::string ViewEngine::ModelLoadReason() const
{
    return m_impl->ModelLoadReason();
}

std::string ViewEngine::EnvironmentLoadReason() const
{
    return m_impl->EnvironmentLoadReason();
}

bool ViewEngine::LoadInProgress() const
{
    return m_impl->LoadInProgress();
}

void ViewEngine::SetTargetEnabled(bool enabled)
{
    // The lock covers only this call. A host that needs several calls to act as one step takes
    // LockState around them.
    StateLock lock = m_impl->LockState();
    m_impl->SetTargetEnabled(enabled);
}

void ViewEngine::SetColouredBackdrop(bool on, const Colour& colour)
{
    StateLock lock = m_impl->LockState();
    m_impl->SetColouredBackdrop(on, colour);
}

void ViewEngine::SetImageBackdrop(bool on, const CPtr<CCanvasU8>& image)
{
    StateLock lock = m_impl->LockState();
    // The implementation takes the general canvas type, so the pointer is converted here.
    m_impl->SetImageBackdrop(on, CPtr<CCanvas>(image));
}

void ViewEngine::MouseButtonDown(float x, float y, int32_t button, int32_t modifiers)
{
    StateLock lock = m_impl->LockState();
    m_impl->MouseButtonDown(x, y, button, modifiers);
}

void ViewEngine::MouseButtonUp(int32_t button)
{
    StateLock lock = m_impl->LockState();
    m_impl->MouseButtonUp(button);
}

void ViewEngine::MouseDoubleClick(float x, float y, int32_t button, int32_t modifiers)
{
    StateLock lock = m_impl->LockState();
    m_impl->MouseDoubleClick(x, y, button, modifiers);
}

void ViewEngine::MouseWheelDelta(float delta)
{
    StateLock lock = m_impl->LockState();
    m_impl->MouseWheelDelta(delta);
}

void ViewEngine::MouseDelta(float dx, float dy, float x, float y)
{
    StateLock lock = m_impl->LockState();
    m_impl->MouseDelta(dx, dy, x, y);
}

ViewEngine::StateLock ViewEngine::LockState() const
{
    return m_impl->LockState();
}

StateLocked<ViewerHUD> ViewEngine::GetHUD()
{
    // The object is fetched under the lock, and the lock is then moved into the handle instead of
    // being released on return. The caller therefore keeps the engine's state locked until the
    // handle is destroyed, even when the panel pointer is null.
    StateLock lock = m_impl->LockState();
    ViewerHUD* hud = m_impl->GetHUD();
    return StateLocked<ViewerHUD>(std::move(lock), hud);
}

void ViewEngine::ShowHUD(bool shown)
{
    StateLock lock = m_impl->LockState();
    // The panel is null after a failed start-up. The covered share is synchronised after the
    // visibility changes, so that it can reflect the new state.
    if (ViewerHUD* hud = m_impl->GetHUD())
        hud->SetShowHUD(shown);
    m_impl->SyncCoveredShare();
}

StateLocked<CSceneController> ViewEngine::GetSceneController()
{
    // Lock first, then look up: the current controller cannot be exchanged under the lock between
    // the lookup and the caller's use of it.
    StateLock lock = m_impl->LockState();
    CSceneController* controller = m_impl->GetSceneController();
    return StateLocked<CSceneController>(std::move(lock), controller);
}

int32_t ViewEngine::NumSupportedFormats() const
{
    return m_impl->NumSupportedFormats();
}

void ViewEngine::GetSupportedFormat(char* buffer, uint32_t size, uint32_t index) const
{
    // The size must be the real capacity of the buffer, because it alone limits what is written.
    m_impl->GetSupportedFormat(buffer, size, index);
}

}  // namespace OrvalisSDK
