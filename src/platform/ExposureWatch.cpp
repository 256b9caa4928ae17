#include "platform/ExposureWatch.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace OrvalisSDK {
namespace Platform {

ExposureWatch::ExposureWatch(const char* displayName, uint64_t window, std::function<void()> exposed)
    : m_exposed(std::move(exposed))
{
    Display* display = XOpenDisplay(displayName != nullptr && displayName[0] != '\0' ? displayName : nullptr);
    if (display == nullptr)
        return;
    XWindowAttributes attributes;
    if (pipe2(m_wake, O_CLOEXEC) != 0 ||
        XGetWindowAttributes(display, static_cast<Window>(window), &attributes) == 0) {
        XCloseDisplay(display);
        return;
    }
    // Each client keeps its own event mask on a window: the context's connection and the
    // host's are not affected.
    XSelectInput(display, static_cast<Window>(window), ExposureMask);
    XFlush(display);
    m_display = display;
    try {
        m_thread = std::thread(&ExposureWatch::Run, this);
    } catch (const std::system_error&) {
        // Without its thread the watch stays quiet; the window still draws on request.
    }
}

ExposureWatch::~ExposureWatch()
{
    if (m_thread.joinable()) {
        const char stop = 1;
        while (write(m_wake[1], &stop, 1) < 0 && errno == EINTR) {}
        m_thread.join();
    }
    for (int fd : m_wake)
        if (fd >= 0)
            close(fd);
    if (m_display != nullptr)
        XCloseDisplay(static_cast<Display*>(m_display));
}

void ExposureWatch::Run()
{
    Display* display = static_cast<Display*>(m_display);
    pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    for (;;) {
        // Events already read into the connection's queue are handled before the next wait.
        bool exposed = false;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // The last of a burst (count 0) stands for the whole burst.
            if (event.type == Expose && event.xexpose.count == 0)
                exposed = true;
        }
        if (exposed && m_exposed)
            m_exposed();
        watched[0].revents = watched[1].revents = 0;
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[1].revents != 0)
            return;
        // A connection the server closed ends the watch instead of spinning on it.
        if ((watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return;
    }
}

}  // namespace Platform
}  // namespace OrvalisSDK
