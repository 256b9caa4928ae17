#pragma once
// A desktop GL context on EGL's surfaceless platform (no drawable of its own).
// Platform-internal: the layers above hold it as an opaque PlatformGLContext.

#include "platform/PlatformGLContext.h"

namespace OrvalisSDK {
namespace Platform {

class EglSurfacelessContext final : public PlatformGLContext {
public:
    // Takes over the EGL context (display and context as EGL handles).
    EglSurfacelessContext(void* display, void* context, int32_t samples);
    ~EglSurfacelessContext() override;

    bool MakeCurrent() override;
    bool ReleaseCurrent() override;
    bool IsCurrent() const override;

    void* Handle() const { return m_context; }

private:
    void* m_display;
    void* m_context;
};

}  // namespace Platform
}  // namespace OrvalisSDK
