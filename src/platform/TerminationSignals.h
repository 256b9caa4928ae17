#pragma once
// A stop asked of the process from outside (SIGINT, SIGTERM, SIGHUP) handled on a thread of its
// own, where ordinary code may run, in place of a handler that interrupts whatever thread it
// lands on.

namespace OrvalisSDK {
namespace Platform {

// Takes those signals away from the calling thread and every thread it starts from now on (so
// call it before any other thread starts), and waits for them on a thread of its own; when one
// comes, runs onStop(signal) there and ends the process with status 128 + signal. False when the
// signals could not be taken (they then act as before).
bool HandleTerminationSignals(void (*onStop)(int signal));

}  // namespace Platform
}  // namespace OrvalisSDK
