#pragma once
// A GLX context drawing into a child window of the host's X11 window. The
// child has the visual of the chosen configuration (the host window's own
// visual rarely matches a multisampled one), selects no input so pointer and
// key events reach the host window, and follows the host window's size.
// The context owns its display connection, the child window and its colormap.
// Platform-internal: the layers above hold it as an opaque PlatformGLContext.

#include <functional>
#include <memory>

#include "platform/ExposureWatch.h"
#include "platform/PlatformGLContext.h"

namespace OrvalisSDK {
namespace Platform {

class GlxWindowContext final : public PlatformGLContext {
public:
    // Handles as the X and GLX types (Display*, Window, Colormap, GLXContext).
    GlxWindowContext(void* display, uint64_t parent, uint64_t child, uint64_t colormap, void* context,
                     int32_t samples);
    ~GlxWindowContext() override;

    bool MakeCurrent() override;
    bool ReleaseCurrent() override;
    bool IsCurrent() const override;
    void Update() override;
    void SwapBuffers() override;
    bool DrawableSize(uint32_t& width, uint32_t& height) override;
    void WatchExposures(std::function<void()> exposed) override;

    void* Handle() const { return m_context; }

private:
    void* m_display;
    uint64_t m_parent;
    uint64_t m_child;
    uint64_t m_colormap;
    void* m_context;
    uint32_t m_childWidth = 0;
    uint32_t m_childHeight = 0;
    std::unique_ptr<ExposureWatch> m_exposureWatch;
};

}  // namespace Platform
}  // namespace OrvalisSDK
