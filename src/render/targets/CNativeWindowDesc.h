#pragma once
// The description of a host window a window target draws into, and the
// interface of a GL context owned by the embedding code. Copies of a
// description share its external context.

#include <cstdint>
#include <string>

#include "core/memory/CPtr.h"

namespace OrvalisSDK {

// A context the embedding code owns; the window target delegates to it.
class CExternalContext {
public:
    virtual ~CExternalContext() = default;
    virtual bool IsValid() = 0;
    virtual int32_t Attach() = 0;
    virtual int32_t MakeCurrent() = 0;
    virtual int32_t ReleaseCurrent() = 0;
    virtual void Update() = 0;
    virtual void SwapBuffers() = 0;
};

class CNativeWindowDesc {
public:
    CNativeWindowDesc() = default;
    CNativeWindowDesc(uint64_t window, const std::string& displayName)
        : m_window(window), m_displayName(displayName)
    {}

    // A heap copy sharing the external context; DeleteHeld releases it.
    CNativeWindowDesc* Clone() const { return new CNativeWindowDesc(*this); }
    static void DeleteHeld(CNativeWindowDesc* held) { delete held; }

    uint64_t m_window = 0;                // the X11 window the host draws into
    std::string m_displayName;            // its display ("" : the process's DISPLAY)
    CPtr<CExternalContext> m_extContext;  // empty: the target makes its own context
};

}  // namespace OrvalisSDK
