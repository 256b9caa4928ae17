#include "core/threads/ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

using namespace OrvalisSDK;

TEST(ParallelForThreads, EveryItemRunsOnceWhateverTheThreadCount)
{
    for (unsigned threads : {0u, 1u, 3u, 16u})
        for (std::size_t count : {0u, 1u, 2u, 1000u}) {
            std::vector<std::atomic<int>> runs(count);
            ParallelFor(count, threads, [&](std::size_t i) { ++runs[i]; });
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(runs[i].load(), 1) << threads << " threads, item " << i << " of " << count;
        }
}

TEST(ParallelForThreads, FirstFailureReachesTheCaller)
{
    std::atomic<int> started{0};
    EXPECT_THROW(ParallelFor(10000, 4,
                             [&](std::size_t i) {
                                 ++started;
                                 if (i == 5)
                                     throw std::runtime_error("item 5");
                             }),
                 std::runtime_error);
    // Items after a failure stop being handed out.
    EXPECT_LT(started.load(), 10000);
    EXPECT_GE(WorkerThreadCount(), 1u);
}
