/*
 * Routes each call on an opaque context or configuration to its back end through virtual methods,
 * and answers null handles itself. Its main task is the rule that a thread has at most one current
 * context across EGL and GLX: creation and MakeContextCurrent release the other back end's context
 * first. A configuration passes from a Choose function into CreatePlatformGLContext, which always
 * deletes it, and the resulting context lives until DeletePlatformGLContext.
 */
#include "platform/GLContextHelper.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glx.h>

#include <cstring>
#include <utility>

#include "platform/PlatformGLContext.h"

namespace OrvalisSDK {
namespace Platform {

int32_t NextSampleRequest(int32_t samples)
{
    // 6 is singled out because plain halving would go 6, 3, 1 and skip both 4 and 2. A count of 1
    // gives 0, which ends the sequence.
    return samples == 6 ? 4 : samples / 2;
}

std::vector<int32_t> SampleRequestSequence(int32_t samples)
{
    std::vector<int32_t> requests;
    int32_t n = samples;
    // The body runs before the test so that a request of 0 is still made once, giving {0}. The
    // loop has to stay in step with ChooseWithSampleFallback.
    do {
        requests.push_back(n);
        n = NextSampleRequest(n);
    } while (n > 0);
    return requests;
}

void ReleasePixelFormat(PlatformGLConfig* config)
{
    delete config;
}

PlatformGLContext* CreatePlatformGLContext(PlatformGLConfig* config, PlatformGLContext* share)
{
    if (config == nullptr)
        return nullptr;
    PlatformGLContext* context = nullptr;
    // The back ends cast share to their own context type without a check, so a share of the other
    // kind must be stopped here.
    if (share == nullptr || share->backend == config->backend) {
        // A context of the other back end may be current here; the new one
        // is made current below, which needs the thread free of it.
        if (config->backend == GLBackend::Surfaceless && WindowContextCurrentOnThread())
            ReleaseWindowContextOnThread();
        if (config->backend == GLBackend::Window && SurfacelessContextCurrentOnThread())
            ReleaseSurfacelessContextOnThread();
        context = config->CreateContext(share);
    }
    // After a successful window creation the configuration no longer holds its display connection,
    // so deleting it does not close the one the context uses.
    delete config;
    if (context != nullptr && !MakeContextCurrent(context)) {
        delete context;
        context = nullptr;
    }
    return context;
}

bool MakeContextCurrent(PlatformGLContext* context)
{
    if (context == nullptr)
        return false;
    // Asked before the releases below, so a context that is already current is left alone.
    if (context->IsCurrent())
        return true;
    // One thread has one current context across both back ends.
    if (context->backend == GLBackend::Surfaceless && WindowContextCurrentOnThread())
        ReleaseWindowContextOnThread();
    if (context->backend == GLBackend::Window && SurfacelessContextCurrentOnThread())
        ReleaseSurfacelessContextOnThread();
    return context->MakeCurrent();
}

bool ReleaseCurrentContext(PlatformGLContext* context)
{
    if (context == nullptr)
        return false;
    if (!context->IsCurrent())
        return true;
    return context->ReleaseCurrent();
}

bool IsContextCurrent(const PlatformGLContext* context)
{
    return context != nullptr && context->IsCurrent();
}

void UpdateContext(PlatformGLContext* context)
{
    if (context != nullptr)
        context->Update();
}

void FlushContextBuffer(PlatformGLContext* context)
{
    if (context != nullptr)
        context->SwapBuffers();
}

void WatchContextExposures(PlatformGLContext* context, std::function<void()> exposed)
{
    if (context != nullptr)
        context->WatchExposures(std::move(exposed));
}

bool ContextDrawableSize(PlatformGLContext* context, uint32_t& width, uint32_t& height)
{
    if (context == nullptr) {
        width = height = 0;
        return false;
    }
    return context->DrawableSize(width, height);
}

int32_t ContextSamples(const PlatformGLContext* context)
{
    return context != nullptr ? context->samples : 0;
}

void DeletePlatformGLContext(PlatformGLContext* context)
{
    delete context;  // each back end releases itself from this thread first
}

void* LookupGLEntryPoint(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    // EGL answers GL names without a current context and without a display;
    // GLX is asked for names EGL does not know (a GL library without EGL's
    // all-addresses extension), but only for GL names.
    if (void* address = reinterpret_cast<void*>(eglGetProcAddress(name)))
        return address;
    // "glX" names also begin with "gl", hence the second test: glXSwapBuffers passes the first and
    // is refused by the second.
    if (std::strncmp(name, "gl", 2) != 0 || std::strncmp(name, "glX", 3) == 0)
        return nullptr;
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

std::string QueryGLDescription()
{
    PlatformGLContext* context = CreatePlatformGLContext(ChooseDefaultPixelFormat(), nullptr);
    if (context == nullptr)
        return std::string();
    // glGetString needs a current context, which creation has just provided. The text is copied
    // before the context that supplied the strings is deleted.
    const std::string text = JoinRendererAndVersion(reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                                                    reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    DeletePlatformGLContext(context);
    return text;
}

std::string JoinRendererAndVersion(const char* renderer, const char* version)
{
    std::string text = renderer != nullptr ? renderer : "";
    if (version != nullptr) {
        if (!text.empty())
            text += ' ';
        text += version;
    }
    return text;
}

}  // namespace Platform
}  // namespace OrvalisSDK
