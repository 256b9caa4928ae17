#pragma once
// The canvas's drawing surface locked for the length of one export (the host's toolkit does
// not change the canvas's window meanwhile). Tests replace the way it is taken, since the
// real one needs a running Java VM with a window.

#include <jni.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/HostDrawingSurface.h"

namespace OrvalisSDK {

class LockDrawingSurface {
public:
    using Opener = std::unique_ptr<Platform::HostDrawingSurface> (*)(void* env, void* component);

    LockDrawingSurface(JNIEnv* env, jobject canvas);
    ~LockDrawingSurface();
    LockDrawingSurface(const LockDrawingSurface&) = delete;
    LockDrawingSurface& operator=(const LockDrawingSurface&) = delete;

    bool Locked() const { return m_surface != nullptr; }
    uint64_t Window() const { return m_surface ? m_surface->Drawable() : 0; }
    std::string DisplayName() const { return m_surface ? m_surface->DisplayName() : std::string(); }
    // Undoes the lock before the object ends.
    void Unlock() { m_surface.reset(); }

    // Replaces how surfaces are locked (null: the host's toolkit); returns the former way.
    static Opener SetOpener(Opener opener);

private:
    std::unique_ptr<Platform::HostDrawingSurface> m_surface;
};

}  // namespace OrvalisSDK
