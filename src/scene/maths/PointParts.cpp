/*
 * Cuts an index range into contiguous parts and runs a callback on each, inline when there is only
 * one.
 */
#include "scene/maths/PointParts.h"

#include "core/threads/ParallelFor.h"

#include <algorithm>

namespace OrvalisSDK {

namespace {
constexpr std::size_t kPointsPerPart = std::size_t(1) << 17;
}  // namespace

std::size_t PointPartCount(std::size_t count)
{
    // Rounds up: 300000 points give 3 parts, the last covering 262144 to 300000, while 262143
    // points stay in one.
    return count < 2 * kPointsPerPart ? 1 : (count + kPointsPerPart - 1) / kPointsPerPart;
}

void ForEachPointPart(std::size_t count,
                      const std::function<void(std::size_t, std::size_t, std::size_t)>& work)
{
    const std::size_t parts = PointPartCount(count);
    if (parts == 1) {
        work(0, 0, count);
        return;
    }
    ParallelFor(parts, WorkerThreadCount(), [&](std::size_t part) {
        work(part, part * kPointsPerPart, std::min(count, (part + 1) * kPointsPerPart));
    });
}

}  // namespace OrvalisSDK
