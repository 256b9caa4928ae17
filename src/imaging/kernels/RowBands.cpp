/*
 * Cuts an image's rows into bands from its size and the thread limit, then runs the caller's work
 * on each band. The atomic limit is the only shared state; planning and running each read it. A
 * single band skips ParallelFor and runs directly on the calling thread.
 */
#include "imaging/kernels/RowBands.h"

#include <algorithm>
#include <atomic>

#include "core/threads/ParallelFor.h"

namespace OrvalisSDK {
namespace Kernels {

namespace {

// 0 = the default (the machine's worker count).
std::atomic<unsigned> g_limit{0};

// Below about this many bytes per band, starting threads costs more than it saves.
constexpr std::size_t kMinBandBytes = std::size_t(2) << 20;
// Bands per thread: threads that finish early take over the remaining bands.
constexpr int kBandsPerThread = 2;

}  // namespace

void SetBandThreadLimit(unsigned threads)
{
    g_limit.store(threads, std::memory_order_relaxed);
}

unsigned BandThreadLimit()
{
    // Relaxed order is enough because no other data is published through this value.
    const unsigned limit = g_limit.load(std::memory_order_relaxed);
    return limit ? limit : WorkerThreadCount();
}

RowBandPlan PlanRowBands(int rows, int minRows, std::size_t bytesPerRow)
{
    RowBandPlan plan;
    plan.rows = std::max(rows, 0);
    const unsigned threads = BandThreadLimit();
    if (threads <= 1 || plan.rows == 0)
        return plan;
    const std::int64_t byRows = plan.rows / std::max(minRows, 1);
    const std::int64_t byBytes =
        static_cast<std::int64_t>(static_cast<std::size_t>(plan.rows) * bytesPerRow / kMinBandBytes);
    const std::int64_t wanted = static_cast<std::int64_t>(threads) * kBandsPerThread;
    // The smallest bound wins, and the outer max turns a zero bound into one band. With 8 threads,
    // 1080 rows of 7680 bytes and minRows 8 give min(135, 3, 16) = 3 bands.
    plan.bands = static_cast<int>(std::max<std::int64_t>(1, std::min({byRows, byBytes, wanted})));
    return plan;
}

void RunRowBands(const RowBandPlan& plan, const std::function<void(int band, int first, int end)>& work)
{
    if (plan.rows <= 0)
        return;
    if (plan.bands <= 1) {
        work(0, 0, plan.rows);
        return;
    }
    // A limit changed since planning alters only the thread count here, not the band edges.
    ParallelFor(static_cast<std::size_t>(plan.bands), BandThreadLimit(), [&](std::size_t i) {
        const int band = static_cast<int>(i);
        work(band, plan.Begin(band), plan.Begin(band + 1));
    });
}

void ForEachRowBand(int rows, int minRows, std::size_t bytesPerRow,
                    const std::function<void(int first, int end)>& work)
{
    RunRowBands(PlanRowBands(rows, minRows, bytesPerRow), [&](int, int first, int end) { work(first, end); });
}

}  // namespace Kernels
}  // namespace OrvalisSDK
