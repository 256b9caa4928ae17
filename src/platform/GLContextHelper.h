#pragma once
// The GL context layer the render targets reach the window system through.
// Two back ends sit behind opaque handles:
//  - offscreen: EGL on Mesa's surfaceless platform, a desktop GL compatibility
//    context that needs no X server (offscreen target, temporary contexts);
//  - window: GLX on an X11 window, drawn through a child window of our own
//    visual that follows the host window's size (window target). Each window
//    context opens its own connection to the display.
// The caller owns what the Choose and Create functions return. Every function
// that takes a handle does nothing and returns its failure value for null.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace OrvalisSDK {
namespace Platform {

struct PlatformGLConfig;   // a chosen framebuffer configuration ("pixel format")
struct PlatformGLContext;  // a GL context, with its drawable when it has one

// The sample-count fall-back of the configuration choice: a request that is
// refused tries again with 4 when it was 6, else with half (integer division),
// while the count stays above 0. So 8 tries 8, 4, 2, 1; 6 tries 6, 4, 2, 1.
int32_t NextSampleRequest(int32_t samples);
// Every request the fall-back makes for samples, in order, when each is refused.
std::vector<int32_t> SampleRequestSequence(int32_t samples);

// Runs the fall-back: attempt(n, granted) is asked for n = samples, then the
// next requests, until it succeeds. achieved becomes the count of the success
// (the request itself below 2, else what attempt granted), 0 when all failed.
template <class Attempt>
bool ChooseWithSampleFallback(int32_t samples, int32_t& achieved, Attempt&& attempt)
{
    int32_t n = samples;
    do {
        int32_t granted = n;
        if (attempt(n, granted)) {
            achieved = n < 2 ? n : granted;
            return true;
        }
        n = NextSampleRequest(n);
    } while (n > 0);
    achieved = 0;
    return false;
}

// Offscreen back end. Multisample entries are asked for only when samples >= 2.
// The default configuration: RGBA 8 bits, depth 24, stencil 8.
PlatformGLConfig* ChooseMultisamplePixelFormat(int32_t samples, int32_t& achieved);
PlatformGLConfig* ChooseDefaultPixelFormat();

// Window back end: a double-buffered configuration with depth 24 and stencil 8
// and the requested samples (with the fall-back) for the X11 window given, on
// a new connection to displayName (null or empty: the DISPLAY of the process).
// Null when the display cannot be opened, the window is not readable or no
// configuration fits; achieved is written in every case.
PlatformGLConfig* ChooseWindowPixelFormat(const char* displayName, uint64_t window, int32_t samples,
                                          int32_t& achieved);

// Releases a configuration that was not handed to CreatePlatformGLContext.
void ReleasePixelFormat(PlatformGLConfig* config);

// Creates a context from the configuration, which it consumes in every case.
// share, when not null, must come from the same back end (else no context).
// Sets the swap interval to 1 where there is a drawable to swap, and makes the
// new context current on the calling thread. Null when nothing could be made.
PlatformGLContext* CreatePlatformGLContext(PlatformGLConfig* config, PlatformGLContext* share);

// Makes the context current on the calling thread unless it already is
// (releasing a context of the other back end first); false on failure.
bool MakeContextCurrent(PlatformGLContext* context);
// Releases the context from the calling thread when it is current there; true
// (also when it was not current), false for a null handle or a failed release.
bool ReleaseCurrentContext(PlatformGLContext* context);
bool IsContextCurrent(const PlatformGLContext* context);

// The drawable follows the host window's size and position (window contexts).
void UpdateContext(PlatformGLContext* context);
// The buffer swap of a window context; nothing for a context without drawable.
void FlushContextBuffer(PlatformGLContext* context);
// exposed runs (on a thread of the platform's) whenever part of a window context's drawable was
// uncovered and lost its picture; an empty function stops it, and so does deleting the context.
// Nothing for a context without a window.
void WatchContextExposures(PlatformGLContext* context, std::function<void()> exposed);
// Size in pixels of the host window the context draws into; false (and 0, 0)
// for a context without a window or when the window cannot be read.
bool ContextDrawableSize(PlatformGLContext* context, uint32_t& width, uint32_t& height);
// Samples of the configuration the context was made from (0: not multisampled).
int32_t ContextSamples(const PlatformGLContext* context);

// Releases the context from the calling thread if current there, then deletes
// it with its drawable and display connection.
void DeletePlatformGLContext(PlatformGLContext* context);

// Address of a GL entry point, null for a null or empty name and for names the
// window system does not know. The dispatch layer answers every "gl" name with
// a stub, so whether a function really works is told by the extension string.
void* LookupGLEntryPoint(const char* name);

// The GL description through a temporary offscreen context: the renderer
// string, then, when there is a version string, a blank (only when the text so
// far is not empty) and the version. Empty when no context can be made. The
// calling thread is left without a current context.
std::string QueryGLDescription();
// The renderer text, then, when there is a version (not null), a blank (only when the text
// so far is not empty) and the version. Null renderer counts as empty.
std::string JoinRendererAndVersion(const char* renderer, const char* version);

}  // namespace Platform
}  // namespace OrvalisSDK
