#include "platform/DisplayColourProfile.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace OrvalisSDK {
namespace Platform {

std::vector<std::uint8_t> DisplayIccProfileBytes(const char* displayName, std::size_t maxBytes)
{
    std::vector<std::uint8_t> bytes;
    Display* display = XOpenDisplay(displayName);
    if (!display)
        return bytes;
    // Only an existing atom: asking must not create one on the server.
    const Atom atom = XInternAtom(display, "_ICC_PROFILE", True);
    if (atom != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // The length is asked in 32-bit units; one unit more than the limit lets a longer
        // property show itself through a non-zero remainder.
        const long units = static_cast<long>(maxBytes / 4 + 1);
        const int status = XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, units, False,
                                              AnyPropertyType, &type, &format, &count, &after, &data);
        if (status == Success && data && format == 8 && after == 0 && count <= maxBytes)
            bytes.assign(data, data + count);
        if (data)
            XFree(data);
    }
    XCloseDisplay(display);
    return bytes;
}

std::string SystemColourProfileFolder()
{
    return "/usr/share/color/icc";
}

}  // namespace Platform
}  // namespace OrvalisSDK
