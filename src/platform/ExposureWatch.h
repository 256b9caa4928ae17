#pragma once
// Tells when parts of an X11 window were uncovered and need their picture again. The window
// of a GL context is a child of the host's window and covers it whole, so the host's toolkit
// never hears that a dialog or another window in front has gone: this watch hears it instead,
// on a display connection and a thread of its own (the context's connection stays with the
// thread that draws). Platform-internal.

#include <cstdint>
#include <functional>
#include <thread>

namespace OrvalisSDK {
namespace Platform {

class ExposureWatch {
public:
    // Starts watching window on a new connection to displayName; exposed runs on the watch's
    // thread once for each burst of exposures (it must not wait for the thread that ends the
    // watch). Watching() is false when the display or the window could not be reached.
    ExposureWatch(const char* displayName, uint64_t window, std::function<void()> exposed);
    // Stops the thread and closes the connection; exposed does not run afterwards.
    ~ExposureWatch();
    ExposureWatch(const ExposureWatch&) = delete;
    ExposureWatch& operator=(const ExposureWatch&) = delete;

    bool Watching() const { return m_thread.joinable(); }

private:
    void Run();

    void* m_display = nullptr;  // Display*
    int m_wake[2] = {-1, -1};   // a pipe: a byte written ends the thread
    std::function<void()> m_exposed;
    std::thread m_thread;
};

}  // namespace Platform
}  // namespace OrvalisSDK
