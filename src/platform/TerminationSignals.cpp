/*
 * Blocks the three stop signals, so that they stay pending until a detached thread collects one
 * with sigwait, runs the callback and ends the process.
 */
#include "platform/TerminationSignals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <initializer_list>
#include <thread>

namespace OrvalisSDK {
namespace Platform {

bool HandleTerminationSignals(void (*onStop)(int signal))
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signals, signal);
    // Must come before the thread is created: a new thread inherits the mask, and sigwait needs
    // its signals blocked.
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0)
        return false;
    try {
        std::thread([signals, onStop] {
            int signal = 0;
            while (sigwait(&signals, &signal) != 0) {}
            if (onStop)
                onStop(signal);
            // Nothing of the process's own ending runs: other threads may be anywhere.
            _exit(128 + signal);
        }).detach();
    } catch (...) {
        pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
        return false;
    }
    return true;
}

}  // namespace Platform
}  // namespace OrvalisSDK
