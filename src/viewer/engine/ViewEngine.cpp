#include "viewer/engine/ViewEngine.h"

#include "core/colour/Colour.h"
#include "imaging/canvas/CCanvasU8.h"
#include "scene/camera/CSceneController.h"
#include "viewer/panel/ViewerHUD.h"

namespace OrvalisSDK {

namespace {
std::recursive_mutex g_placeholderLock;
}

ViewEngine::ViewEngine(const CNativeWindowDesc&, int32_t, const CPtr<CProgressReporter>&,
                       const CPtr<CProgressReporter>&)
{}

ViewEngine::~ViewEngine() = default;

std::shared_ptr<ViewEngine> ViewEngine::Create(const CNativeWindowDesc&, int32_t,
                                               const CPtr<CProgressReporter>&, const CPtr<CProgressReporter>&)
{
    return nullptr;
}

bool ViewEngine::IsGLReady() const
{
    return false;
}
void ViewEngine::Paint() {}
void ViewEngine::Resized(int32_t, int32_t) {}
bool ViewEngine::SetEnvironment(const char*)
{
    return false;
}
bool ViewEngine::SetEnvironmentFromData(const uint8_t*, int32_t)
{
    return false;
}
bool ViewEngine::LoadModelFromDisk(const char*, std::wstring&)
{
    return false;
}
bool ViewEngine::LoadInProgress() const
{
    return false;
}
void ViewEngine::SetTargetEnabled(bool) {}
void ViewEngine::SetColouredBackdrop(bool, const Colour&) {}
void ViewEngine::SetImageBackdrop(bool, const CPtr<CCanvasU8>&) {}
void ViewEngine::MouseButtonDown(float, float, int32_t, int32_t) {}
void ViewEngine::MouseButtonUp(int32_t) {}
void ViewEngine::MouseDoubleClick(float, float, int32_t, int32_t) {}
void ViewEngine::MouseWheelDelta(float) {}
void ViewEngine::MouseDelta(float, float, float, float) {}
ViewEngine::StateLock ViewEngine::LockState() const
{
    return StateLock(g_placeholderLock);
}
StateLocked<ViewerHUD> ViewEngine::GetHUD()
{
    return StateLocked<ViewerHUD>(LockState(), nullptr);
}
StateLocked<CSceneController> ViewEngine::GetSceneController()
{
    return StateLocked<CSceneController>(LockState(), nullptr);
}
int32_t ViewEngine::NumSupportedFormats() const
{
    return 0;
}
void ViewEngine::GetSupportedFormat(char* buffer, uint32_t size, uint32_t) const
{
    if (buffer && size > 0)
        buffer[0] = 0;
}

}  // namespace OrvalisSDK
