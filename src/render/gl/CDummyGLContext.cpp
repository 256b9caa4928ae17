/*
 * Holds an offscreen GL context for the life of an object, and fetches the GL description as wide
 * text.
 */
#include "render/gl/CDummyGLContext.h"

#include "core/reporting/CLogging.h"
#include "core/text/Strings.h"
#include "platform/GLContextHelper.h"

namespace OrvalisSDK {

CDummyGLContext::CDummyGLContext()
{
    Platform::PlatformGLContext* context =
        Platform::CreatePlatformGLContext(Platform::ChooseDefaultPixelFormat(), nullptr);
    QUEN_ASSERT(context != nullptr);
    m_context = context;
}

CDummyGLContext::~CDummyGLContext()
{
    if (m_context != nullptr) {
        // Released from the thread first, so it is not current when deleted.
        Platform::ReleaseCurrentContext(m_context);
        Platform::DeletePlatformGLContext(m_context);
    }
}

std::wstring QueryGLRendererString()
{
    const std::string text = Platform::QueryGLDescription();
    try {
        return Utf8ToWide(text);
    } catch (...) {
        // Text that cannot be converted is widened byte by byte.
        return std::wstring(text.begin(), text.end());
    }
}

}  // namespace OrvalisSDK
