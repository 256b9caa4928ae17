#pragma once
// What each back end of the GL context layer implements behind the opaque
// handles of GLContextHelper.h. Only the platform layer includes this header.

#include <cstdint>
#include <functional>

namespace OrvalisSDK {
namespace Platform {

enum class GLBackend { Surfaceless, Window };

struct PlatformGLContext;

struct PlatformGLConfig {
    explicit PlatformGLConfig(GLBackend b, int32_t s) : backend(b), samples(s) {}
    virtual ~PlatformGLConfig() = default;
    PlatformGLConfig(const PlatformGLConfig&) = delete;
    PlatformGLConfig& operator=(const PlatformGLConfig&) = delete;

    // share is null or of the same back end (checked by the caller).
    virtual PlatformGLContext* CreateContext(PlatformGLContext* share) = 0;

    const GLBackend backend;
    const int32_t samples;
};

struct PlatformGLContext {
    explicit PlatformGLContext(GLBackend b, int32_t s) : backend(b), samples(s) {}
    virtual ~PlatformGLContext() = default;
    PlatformGLContext(const PlatformGLContext&) = delete;
    PlatformGLContext& operator=(const PlatformGLContext&) = delete;

    virtual bool MakeCurrent() = 0;
    virtual bool ReleaseCurrent() = 0;  // only called when current on this thread
    virtual bool IsCurrent() const = 0;
    virtual void Update() {}
    virtual void SwapBuffers() {}
    virtual bool DrawableSize(uint32_t& width, uint32_t& height)
    {
        width = height = 0;
        return false;
    }
    // A context without a window of its own is never uncovered.
    virtual void WatchExposures(std::function<void()>) {}

    const GLBackend backend;
    const int32_t samples;
};

// Each back end: whether any of its contexts is current on the calling thread,
// and releasing it (so the other back end can make one of its own current).
bool SurfacelessContextCurrentOnThread();
void ReleaseSurfacelessContextOnThread();
bool WindowContextCurrentOnThread();
void ReleaseWindowContextOnThread();

}  // namespace Platform
}  // namespace OrvalisSDK
