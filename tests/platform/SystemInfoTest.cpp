#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace OrvalisSDK {
namespace {

TEST(SystemInfo, LargePageAdviceKeepsTheBlocksContent)
{
    // An unaligned block of several large pages: the advice covers only whole pages inside it
    // and never changes a byte (advice that dropped pages would read back as zeros).
    std::vector<std::uint8_t> block((std::size_t(9) << 20) + 123);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 31 + 7);
    Platform::AdviseLargePages(block.data() + 5, block.size() - 5);
    Platform::AdviseLargePages(nullptr, 1 << 20);
    Platform::AdviseLargePages(block.data() + 1, 10);
    for (std::size_t i = 0; i < block.size(); ++i)
        ASSERT_EQ(block[i], static_cast<std::uint8_t>(i * 31 + 7)) << i;
}

TEST(SystemInfo, UsableProcessorsFollowTheAffinityAndTheQuota)
{
    cpu_set_t saved;
    CPU_ZERO(&saved);
    ASSERT_EQ(sched_getaffinity(getpid(), sizeof saved, &saved), 0);
    const unsigned all = Platform::UsableProcessorCount();
    EXPECT_GE(all, 1u);
    EXPECT_LE(all, unsigned(CPU_COUNT(&saved)));
    // Held to a subset of its processors, the process may use only those.
    for (int wanted : {1, 2}) {
        cpu_set_t subset;
        CPU_ZERO(&subset);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < wanted; ++cpu)
            if (CPU_ISSET(cpu, &saved)) {
                CPU_SET(cpu, &subset);
                ++taken;
            }
        ASSERT_EQ(sched_setaffinity(getpid(), sizeof subset, &subset), 0);
        const unsigned usable = Platform::UsableProcessorCount();
        ASSERT_EQ(sched_setaffinity(getpid(), sizeof saved, &saved), 0);
        EXPECT_GE(usable, 1u);
        EXPECT_LE(usable, unsigned(taken));
    }

    const struct {
        const char* text;
        unsigned processors;
    } quotas[] = {
        {"max 100000", 0},   {"200000 100000", 2}, {"150000 100000", 2},
        {"50000 100000", 1}, {"-1 100000", 0},     {"", 0},
        {"abc 100000", 0},   {"100000 0", 0},      {"400000 100000\n", 4},
    };
    for (const auto& quota : quotas)
        EXPECT_EQ(Platform::ProcessorsOfCpuMax(quota.text), quota.processors) << quota.text;
}

}  // namespace
}  // namespace OrvalisSDK
