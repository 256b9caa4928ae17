/*
 * Runs Xvfb as a child process and keeps one Xlib connection to it, over which the window calls
 * go. Start walks through display numbers and leaves each attempt to SpawnOn, which forks the
 * server and polls until it answers; success sets m_pid, m_displayName and m_display together.
 * Stop undoes this and also runs from the destructor. ResizeWindow and WindowPixel need the
 * connection, so they come after a successful Start.
 */
#include "support/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace OrvalisSDK {
namespace TestSupport {

namespace {

bool PathExists(const std::string& path)
{
    struct stat st;
    // lstat also sees a symbolic link whose target is gone, so such a leftover still marks its
    // number as taken.
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

XvfbServer::~XvfbServer()
{
    Stop();
}

bool XvfbServer::Installed()
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && ::access((dir + "/Xvfb").c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

bool XvfbServer::Start()
{
    // Spread the first guess by process so tests run in parallel rarely meet.
    const int first = 100 + static_cast<int>(::getpid() % 700);
    // With process id 1234 first is 100 + 534 = 634, so the numbers 634 to 733 are tried.
    for (int i = 0; i < 100; ++i) {
        const int number = first + i;
        if (PathExists("/tmp/.X11-unix/X" + std::to_string(number)) ||
            PathExists("/tmp/.X" + std::to_string(number) + "-lock"))
            continue;
        if (SpawnOn(number))
            return true;
    }
    if (m_error.empty())
        m_error = "no free display number";
    return false;
}

bool XvfbServer::SpawnOn(int number)
{
    const std::string name = ":" + std::to_string(number);
    const pid_t pid = ::fork();
    if (pid < 0) {
        m_error = "fork failed";
        return false;
    }
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
        }
        ::execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // When Xvfb cannot be run the child leaves with 127, which the raw wait status in the
        // message shows as 127 * 256 = 32512.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // Lost a race for the number, or the server cannot start at all.
            m_error = "Xvfb " + name + " exited with status " + std::to_string(status);
            return false;
        }
        if (Display* d = XOpenDisplay(name.c_str())) {
            m_pid = pid;
            m_displayName = name;
            m_display = d;
            m_error.clear();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    m_error = "Xvfb " + name + " did not accept connections";
    return false;
}

void XvfbServer::Stop()
{
    // The connection is closed while the server still lives: Xlib by default ends the whole
    // process when it finds a connection lost.
    if (m_display != nullptr) {
        XCloseDisplay(static_cast<Display*>(m_display));
        m_display = nullptr;
    }
    // waitpid reaps the child, and m_pid = -1 makes a second Stop, such as the destructor's, do
    // nothing.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

uint64_t XvfbServer::CreateWindow(uint32_t width, uint32_t height)
{
    Display* d = static_cast<Display*>(m_display);
    if (d == nullptr)
        return 0;
    const int screen = DefaultScreen(d);
    const Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, width, height, 0,
                                         BlackPixel(d, screen), BlackPixel(d, screen));
    XMapWindow(d, w);
    // Xlib buffers requests; XSync returns once the server has handled them, so the window then
    // exists for other connections too.
    XSync(d, False);
    return w;
}

void XvfbServer::ResizeWindow(uint64_t window, uint32_t width, uint32_t height)
{
    Display* d = static_cast<Display*>(m_display);
    XResizeWindow(d, static_cast<Window>(window), width, height);
    XSync(d, False);
}

bool XvfbServer::WindowPixel(uint64_t window, int x, int y, int& r, int& g, int& b)
{
    Display* d = static_cast<Display*>(m_display);
    XSync(d, False);
    XImage* image = XGetImage(d, static_cast<Window>(window), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    const unsigned long p = XGetPixel(image, 0, 0);
    // The shifts fit 8-bit channels at 0xff0000, 0xff00 and 0xff: pixel 0x336699 gives 51, 102 and
    // 153.
    r = static_cast<int>((p & image->red_mask) >> 16);
    g = static_cast<int>((p & image->green_mask) >> 8);
    b = static_cast<int>(p & image->blue_mask);
    XDestroyImage(image);
    return true;
}

}  // namespace TestSupport
}  // namespace OrvalisSDK
