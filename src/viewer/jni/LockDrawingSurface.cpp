/*
 * Holds a drawing surface from construction to Unlock or destruction, taken through a process-wide
 * opener.
 */
#include "viewer/jni/LockDrawingSurface.h"

#include <atomic>

namespace OrvalisSDK {

namespace {
std::atomic<LockDrawingSurface::Opener> g_opener{nullptr};
}

LockDrawingSurface::LockDrawingSurface(JNIEnv* env, jobject canvas)
{
    // Read once, so a concurrent SetOpener cannot turn the tested pointer null before the call.
    const Opener opener = g_opener.load();
    m_surface = opener != nullptr ? opener(env, canvas) : Platform::LockHostDrawingSurface(env, canvas);
}

LockDrawingSurface::~LockDrawingSurface() = default;

LockDrawingSurface::Opener LockDrawingSurface::SetOpener(Opener opener)
{
    return g_opener.exchange(opener);
}

}  // namespace OrvalisSDK
