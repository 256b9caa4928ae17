/*
 * Checks that the generator repeats a fixed sequence for a given seed, stays in its range, and can
 * be drawn from by several threads at once. The generator's state is shared by the whole process,
 * so each check seeds it first.
 */
#include "core/system/CRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace OrvalisSDK;

TEST(CRandom, FollowsTheRuntimeSequenceForAGivenSeed)
{
    // Seed 0 has a sequence of its own and is not treated as seed 1.
    struct {
        unsigned seed;
        std::vector<int> first;
    } cases[] = {
        {1, {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}},
        {0, {38, 7719, 21238, 2437, 8855}},
    };
    for (const auto& c : cases) {
        CRandom::Seed(c.seed);
        std::vector<int> got;
        for (size_t i = 0; i < c.first.size(); ++i)
            got.push_back(CRandom::Next());
        EXPECT_EQ(got, c.first) << "seed " << c.seed;
    }
    // Every value stays in 0..32767 and both ends are reached.
    CRandom::Seed(12345);
    int lo = CRandom::kMax, hi = 0;
    // 200000 draws give about six per possible value, and the fixed seed makes the outcome the
    // same on each run.
    for (int i = 0; i < 200000; ++i) {
        int v = CRandom::Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, CRandom::kMax);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, CRandom::kMax);
}

TEST(CRandomThreads, ConcurrentDrawsTakeDistinctStepsOfOneSequence)
{
    constexpr int kThreads = 4;
    constexpr int kDraws = 2000;
    CRandom::Seed(7);
    // The reference: the same 8000 steps drawn by one thread.
    std::vector<int> expected;
    for (int i = 0; i < kThreads * kDraws; ++i)
        expected.push_back(CRandom::Next());

    CRandom::Seed(7);
    // Sized before the threads start and not resized afterwards, so each thread can append to its
    // own vector without a lock.
    std::vector<std::vector<int>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&drawn, t] {
            for (int i = 0; i < kDraws; ++i)
                drawn[t].push_back(CRandom::Next());
        });
    }
    for (std::thread& t : threads)
        t.join();
    std::vector<int> all;
    for (const auto& d : drawn)
        all.insert(all.end(), d.begin(), d.end());
    // The threads interleave differently on each run, so the values are compared without regard to
    // order.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);  // no step lost or taken twice
}
