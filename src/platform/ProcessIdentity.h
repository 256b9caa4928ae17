#pragma once
// Which process this is, and whether another still runs: a process is named by its id together
// with the time it started, so an id the system has given to a later process is not mistaken
// for the one that held it before.

#include <cstdint>

namespace OrvalisSDK {
namespace Platform {

std::uint64_t CurrentProcessId();
// When the process started, in the system's clock ticks since boot; 0 when there is no such
// process (or it has ended and waits only to be reaped).
std::uint64_t ProcessStartTime(std::uint64_t processId);
// True while the process with this id and start time runs.
bool ProcessRuns(std::uint64_t processId, std::uint64_t startTime);

}  // namespace Platform
}  // namespace OrvalisSDK
