/*
 * Reaches the AWT native interface through a function looked up at run time, then takes a drawing
 * surface in three steps: get it, lock it, read its information. A failed step undoes the earlier
 * ones and yields null. Once all three succeed, the returned object owns the lock and its
 * destructor undoes the steps in reverse.
 */
#include "platform/HostDrawingSurface.h"

#include <dlfcn.h>
#include <jawt.h>
#include <jawt_md.h>

#include <X11/Xlib.h>

#include <mutex>

namespace OrvalisSDK {
namespace Platform {

namespace {

using GetAwtFunction = jboolean(JNICALL*)(JNIEnv*, JAWT*);

// The interface library is not linked: the tests load this code without a Java VM, and the
// library needs the VM's own. Inside a host it is usually loaded already (the host class
// loads it before ours); else it is opened from the JDK the build was made with.
GetAwtFunction FindGetAwt()
{
    static GetAwtFunction function = nullptr;
    static std::once_flag once;
    // The lookup runs once per process and a failure is remembered too. The library handle is
    // never closed, so the function pointer stays valid.
    std::call_once(once, [] {
        void* library = dlopen("libjawt.so", RTLD_LAZY | RTLD_NOLOAD);
#ifdef QUEN_JAWT_LIBRARY
        if (library == nullptr)
            library = dlopen(QUEN_JAWT_LIBRARY, RTLD_LAZY);
#endif
        if (library == nullptr)
            library = dlopen("libjawt.so", RTLD_LAZY);
        if (library != nullptr)
            function = reinterpret_cast<GetAwtFunction>(dlsym(library, "JAWT_GetAWT"));
    });
    return function;
}

class JawtSurface final : public HostDrawingSurface {
public:
    // Takes over a surface that is already locked. The window and display name are copied out
    // here, so the getters do not touch the AWT records.
    JawtSurface(JAWT_DrawingSurface* surface, JAWT_DrawingSurfaceInfo* info, JAWT awt)
        : m_surface(surface), m_info(info), m_awt(awt)
    {
        if (const auto* x11 = static_cast<const JAWT_X11DrawingSurfaceInfo*>(info->platformInfo)) {
            m_drawable = static_cast<uint64_t>(x11->drawable);
            if (x11->display != nullptr) {
                if (const char* name = DisplayString(x11->display))
                    m_displayName = name;
            }
        }
    }
    ~JawtSurface() override
    {
        m_surface->FreeDrawingSurfaceInfo(m_info);
        m_surface->Unlock(m_surface);
        m_awt.FreeDrawingSurface(m_surface);
    }

    uint64_t Drawable() const override { return m_drawable; }
    std::string DisplayName() const override { return m_displayName; }

private:
    JAWT_DrawingSurface* m_surface;
    JAWT_DrawingSurfaceInfo* m_info;
    // A copy, because the destructor needs its function table after the locking call has returned.
    JAWT m_awt;
    uint64_t m_drawable = 0;
    std::string m_displayName;
};

}  // namespace

std::unique_ptr<HostDrawingSurface> LockHostDrawingSurface(void* jniEnv, void* component)
{
    JNIEnv* env = static_cast<JNIEnv*>(jniEnv);
    if (env == nullptr || component == nullptr)
        return nullptr;
    GetAwtFunction getAwt = FindGetAwt();
    if (getAwt == nullptr)
        return nullptr;
    JAWT awt{};
    // The version must be set before the call, which reads it to choose the interface to fill in.
    awt.version = JAWT_VERSION_1_3;
    if (getAwt(env, &awt) == JNI_FALSE)
        return nullptr;
    JAWT_DrawingSurface* surface = awt.GetDrawingSurface(env, static_cast<jobject>(component));
    if (surface == nullptr)
        return nullptr;
    const jint lock = surface->Lock(surface);
    // The result is a set of bits, so only the error bit counts as failure; a changed surface is
    // still locked. After an error there is nothing to unlock.
    if ((lock & JAWT_LOCK_ERROR) != 0) {
        awt.FreeDrawingSurface(surface);
        return nullptr;
    }
    JAWT_DrawingSurfaceInfo* info = surface->GetDrawingSurfaceInfo(surface);
    if (info == nullptr) {
        surface->Unlock(surface);
        awt.FreeDrawingSurface(surface);
        return nullptr;
    }
    return std::make_unique<JawtSurface>(surface, info, awt);
}

}  // namespace Platform
}  // namespace OrvalisSDK
