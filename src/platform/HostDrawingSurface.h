#pragma once
// The drawing surface of the host's canvas, locked through the Java AWT native interface for
// as long as the object lives: while it is held the host's toolkit does not change or destroy
// the canvas's window. Gives the X11 window and the name of the display it lives on; the
// engine opens a display connection of its own from that name.

#include <cstdint>
#include <memory>
#include <string>

namespace OrvalisSDK {
namespace Platform {

class HostDrawingSurface {
public:
    virtual ~HostDrawingSurface() = default;
    // The canvas's X11 window; 0 when the surface gave no platform record.
    virtual uint64_t Drawable() const = 0;
    // The display the window lives on ("" : the process's DISPLAY).
    virtual std::string DisplayName() const = 0;
};

// Locks the surface of the AWT component (a jobject) for the calling Java thread (env is its
// JNIEnv*). Null when the AWT interface, the drawing surface, its lock or its information
// cannot be obtained; nothing stays locked then.
std::unique_ptr<HostDrawingSurface> LockHostDrawingSurface(void* jniEnv, void* component);

}  // namespace Platform
}  // namespace OrvalisSDK
