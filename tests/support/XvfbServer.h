#pragma once
// A private X server for the window-target tests: Xvfb on a free display
// number, started by the test and ended with it, plus a plain X11 window to
// draw into and a way to read what the server shows.

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace OrvalisSDK {
namespace TestSupport {

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Whether an Xvfb executable is on the PATH.
    static bool Installed();

    // Starts "Xvfb :N -screen 0 640x480x24 -nolisten tcp" on a display number
    // with neither a socket nor a lock file and waits until it takes
    // connections. False (with the reason in Error()) when it never does.
    bool Start();
    void Stop();

    const std::string& DisplayName() const { return m_displayName; }
    const std::string& Error() const { return m_error; }

    // A mapped top-level window of the given size on the server's screen.
    uint64_t CreateWindow(uint32_t width, uint32_t height);
    void ResizeWindow(uint64_t window, uint32_t width, uint32_t height);
    // The pixel the server shows at (x, y) of the window (row 0 at the top).
    bool WindowPixel(uint64_t window, int x, int y, int& r, int& g, int& b);

private:
    bool SpawnOn(int number);

    pid_t m_pid = -1;
    std::string m_displayName;
    std::string m_error;
    void* m_display = nullptr;  // our own connection, for the windows
};

}  // namespace TestSupport
}  // namespace OrvalisSDK
