// Offscreen back end of the GL context layer: EGL on Mesa's surfaceless
// platform with a desktop GL compatibility context. Contexts have no surface;
// everything they draw goes into framebuffer objects.

#include "platform/EglSurfacelessContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <string>
#include <vector>

#include "platform/GLContextHelper.h"

namespace OrvalisSDK {
namespace Platform {

namespace {

// One display for the process, initialised on first use and kept until exit:
// terminating it while another thread still holds a context would pull the
// driver from under that context.
EGLDisplay SurfacelessDisplay()
{
    static const EGLDisplay display = [] {
        EGLDisplay d = EGL_NO_DISPLAY;
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        const bool hasSurfaceless =
            clientExtensions != nullptr &&
            std::string(clientExtensions).find("EGL_MESA_platform_surfaceless") != std::string::npos;
        if (hasSurfaceless) {
            auto getPlatformDisplay =
                reinterpret_cast<PFNEGLGETPLATFORMDISPLAYPROC>(eglGetProcAddress("eglGetPlatformDisplay"));
            if (getPlatformDisplay != nullptr)
                d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (d == EGL_NO_DISPLAY) {
                auto getPlatformDisplayExt = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
                    eglGetProcAddress("eglGetPlatformDisplayEXT"));
                if (getPlatformDisplayExt != nullptr)
                    d = getPlatformDisplayExt(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            }
        }
        // Without the platform extension, EGL_PLATFORM=surfaceless in the
        // environment still selects the platform for the default display.
        if (d == EGL_NO_DISPLAY)
            d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (d == EGL_NO_DISPLAY)
            return EGL_NO_DISPLAY;
        EGLint major = 0, minor = 0;
        if (eglInitialize(d, &major, &minor) != EGL_TRUE)
            return EGL_NO_DISPLAY;
        return d;
    }();
    return display;
}

// The API is per thread: contexts here are always desktop GL ones.
bool BindDesktopGL()
{
    return eglBindAPI(EGL_OPENGL_API) == EGL_TRUE;
}

EGLint ConfigAttrib(EGLDisplay d, EGLConfig c, EGLint name)
{
    EGLint value = 0;
    eglGetConfigAttrib(d, c, name, &value);
    return value;
}

// Every config with at least the asked sizes; among them the first with
// exactly 8 bits per colour channel (the driver sorts deeper formats first).
bool ChooseConfig(EGLDisplay d, int32_t samples, EGLConfig& chosen, int32_t& granted)
{
    std::vector<EGLint> attribs = {
        EGL_SURFACE_TYPE, 0,  EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE,     8,  EGL_GREEN_SIZE,      8,
        EGL_BLUE_SIZE,    8,  EGL_ALPHA_SIZE,      8,
        EGL_DEPTH_SIZE,   24, EGL_STENCIL_SIZE,    8,
    };
    if (samples >= 2) {
        attribs.insert(attribs.end(), {EGL_SAMPLE_BUFFERS, 1, EGL_SAMPLES, samples});
    }
    attribs.push_back(EGL_NONE);

    EGLint count = 0;
    if (eglChooseConfig(d, attribs.data(), nullptr, 0, &count) != EGL_TRUE || count <= 0)
        return false;
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    if (eglChooseConfig(d, attribs.data(), configs.data(), count, &count) != EGL_TRUE || count <= 0)
        return false;
    configs.resize(static_cast<size_t>(count));

    chosen = configs.front();
    for (EGLConfig c : configs) {
        if (ConfigAttrib(d, c, EGL_RED_SIZE) == 8 && ConfigAttrib(d, c, EGL_GREEN_SIZE) == 8 &&
            ConfigAttrib(d, c, EGL_BLUE_SIZE) == 8 && ConfigAttrib(d, c, EGL_ALPHA_SIZE) == 8) {
            chosen = c;
            break;
        }
    }
    granted = ConfigAttrib(d, chosen, EGL_SAMPLES);
    return true;
}

class EglSurfacelessConfig final : public PlatformGLConfig {
public:
    EglSurfacelessConfig(EGLDisplay d, EGLConfig c, int32_t s)
        : PlatformGLConfig(GLBackend::Surfaceless, s), m_display(d), m_config(c)
    {}

    PlatformGLContext* CreateContext(PlatformGLContext* share) override
    {
        if (!BindDesktopGL())
            return nullptr;
        EGLContext shareContext = EGL_NO_CONTEXT;
        if (share != nullptr)
            shareContext = static_cast<EglSurfacelessContext*>(share)->Handle();
        // No version asked: the driver gives its highest compatibility profile.
        const EGLint attribs[] = {EGL_NONE};
        EGLContext c = eglCreateContext(m_display, m_config, shareContext, attribs);
        if (c == EGL_NO_CONTEXT)
            return nullptr;
        return new EglSurfacelessContext(m_display, c, samples);
    }

private:
    EGLDisplay m_display;
    EGLConfig m_config;
};

}  // namespace

EglSurfacelessContext::EglSurfacelessContext(void* display, void* context, int32_t samples)
    : PlatformGLContext(GLBackend::Surfaceless, samples), m_display(display), m_context(context)
{}

EglSurfacelessContext::~EglSurfacelessContext()
{
    if (IsCurrent())
        ReleaseCurrent();
    eglDestroyContext(static_cast<EGLDisplay>(m_display), static_cast<EGLContext>(m_context));
}

bool EglSurfacelessContext::MakeCurrent()
{
    if (!BindDesktopGL())
        return false;
    return eglMakeCurrent(static_cast<EGLDisplay>(m_display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                          static_cast<EGLContext>(m_context)) == EGL_TRUE;
}

bool EglSurfacelessContext::ReleaseCurrent()
{
    if (!BindDesktopGL())
        return false;
    return eglMakeCurrent(static_cast<EGLDisplay>(m_display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                          EGL_NO_CONTEXT) == EGL_TRUE;
}

bool EglSurfacelessContext::IsCurrent() const
{
    return BindDesktopGL() && eglGetCurrentContext() == static_cast<EGLContext>(m_context);
}

bool SurfacelessContextCurrentOnThread()
{
    return BindDesktopGL() && eglGetCurrentContext() != EGL_NO_CONTEXT;
}

void ReleaseSurfacelessContextOnThread()
{
    if (!BindDesktopGL())
        return;
    EGLDisplay d = eglGetCurrentDisplay();
    if (d != EGL_NO_DISPLAY)
        eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

PlatformGLConfig* ChooseMultisamplePixelFormat(int32_t samples, int32_t& achieved)
{
    EGLDisplay d = SurfacelessDisplay();
    if (d == EGL_NO_DISPLAY) {
        achieved = 0;
        return nullptr;
    }
    EGLConfig chosen = nullptr;
    const bool found = ChooseWithSampleFallback(
        samples, achieved, [&](int32_t n, int32_t& granted) { return ChooseConfig(d, n, chosen, granted); });
    return found ? new EglSurfacelessConfig(d, chosen, achieved) : nullptr;
}

PlatformGLConfig* ChooseDefaultPixelFormat()
{
    EGLDisplay d = SurfacelessDisplay();
    EGLConfig chosen = nullptr;
    int32_t granted = 0;
    if (d == EGL_NO_DISPLAY || !ChooseConfig(d, 0, chosen, granted))
        return nullptr;
    return new EglSurfacelessConfig(d, chosen, 0);
}

}  // namespace Platform
}  // namespace OrvalisSDK
