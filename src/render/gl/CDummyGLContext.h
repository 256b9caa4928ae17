#pragma once
// A temporary GL context, current on the calling thread for the lifetime of
// the object (capability probes, the diagnostics, the renderer string). It
// needs no window: the context is an offscreen one. The context current before
// is not restored; the thread is left without one.

#include <string>

namespace OrvalisSDK {

namespace Platform {
struct PlatformGLContext;
}

class CDummyGLContext {
public:
    CDummyGLContext();
    ~CDummyGLContext();
    CDummyGLContext(const CDummyGLContext&) = delete;
    CDummyGLContext& operator=(const CDummyGLContext&) = delete;

    // A context was made and is current.
    bool IsValid() const { return m_context != nullptr; }

private:
    Platform::PlatformGLContext* m_context = nullptr;
};

// The GL description: renderer string, a blank, version string (either alone
// when the other is missing); empty when no context can be made.
std::wstring QueryGLRendererString();

}  // namespace OrvalisSDK
