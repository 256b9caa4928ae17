#include "core/threads/KvSemaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace OrvalisSDK;

namespace {

// Runs waits on their own thread and answers whether they all got through within a bound
// far above any scheduling delay; waits that block are then released, so a broken count
// fails the test instead of hanging the run.
bool WaitsPass(KvSemaphore& sem, int waits)
{
    std::future<void> done = std::async(std::launch::async, [&sem, waits] {
        for (int i = 0; i < waits; ++i)
            sem.Wait();
    });
    const bool passed = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!passed) {
        for (int i = 0; i < waits; ++i)
            sem.Post();
    }
    return passed;
}

}  // namespace

TEST(KvSemaphore, CountKeepsPostsMadeBeforeWaits)
{
    KvSemaphore zero(0);
    zero.Post();
    zero.Post();
    EXPECT_TRUE(WaitsPass(zero, 2));  // two posts, two waits, no blocking

    KvSemaphore one(1);
    EXPECT_TRUE(WaitsPass(one, 1));  // the initial count lets the first wait through
    one.Post();
    EXPECT_TRUE(WaitsPass(one, 1));
}

TEST(KvSemaphore, TryWaitTakesOnlyAFreeUnit)
{
    KvSemaphore sem(0);
    EXPECT_FALSE(sem.TryWait());  // answers at once, takes nothing
    sem.Post();
    EXPECT_TRUE(sem.TryWait());
    EXPECT_FALSE(sem.TryWait());  // the one unit is gone

    KvSemaphore one(1);
    EXPECT_TRUE(one.TryWait());
    EXPECT_FALSE(one.TryWait());
    one.Post();
    EXPECT_TRUE(WaitsPass(one, 1));  // a failed try left the count alone
}

TEST(KvSemaphoreThreads, TryWaitNeverBlocksAndNeverOvertakes)
{
    // Units taken by Wait on one thread and by TryWait on another: every unit goes to one
    // taker, and a try while the count is 0 returns instead of waiting.
    KvSemaphore sem(1);
    constexpr int kRounds = 2000;
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    std::thread trier([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (sem.TryWait()) {
                if (++inside != 1)
                    overlap = true;
                --inside;
                sem.Post();
            }
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        sem.Wait();
        if (++inside != 1)
            overlap = true;
        --inside;
        sem.Post();
    }
    trier.join();
    EXPECT_FALSE(overlap);
    EXPECT_TRUE(sem.TryWait());  // one unit, as at the start
    EXPECT_FALSE(sem.TryWait());
}

TEST(KvSemaphoreThreads, SecondWaitBlocksUntilPost)
{
    KvSemaphore sem(1);
    sem.Wait();
    std::atomic<bool> passed{false};
    std::thread waiter([&] {
        sem.Wait();
        passed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(passed);
    sem.Post();
    waiter.join();
    EXPECT_TRUE(passed);
}

TEST(KvSemaphoreThreads, CountOneServesAsALock)
{
    KvSemaphore guard(1);
    int inside = 0;
    bool overlap = false;
    long long total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                guard.Wait();
                if (++inside != 1)
                    overlap = true;
                ++total;
                --inside;
                guard.Post();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(total, 2000);
}

TEST(KvSemaphoreThreads, EveryPostReleasesExactlyOneWait)
{
    // Completion signalling as the engine's command queue uses it: many posts
    // from one side, as many waits on the other.
    KvSemaphore done(0);
    constexpr int kPosts = 1000;
    std::thread poster([&] {
        for (int i = 0; i < kPosts; ++i)
            done.Post();
    });
    std::atomic<int> waited{0};
    std::vector<std::thread> waiters;
    for (int t = 0; t < 4; ++t) {
        waiters.emplace_back([&] {
            for (int i = 0; i < kPosts / 4; ++i) {
                done.Wait();
                ++waited;
            }
        });
    }
    poster.join();
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(waited, kPosts);
}

TEST(KvSemaphoreThreads, WaiterMayDestroyTheSemaphoreAsSoonAsItsWaitReturns)
{
    // A command's completion semaphore lives on its caller's stack and goes the moment the
    // caller's Wait returns, while the posting thread may still be inside Post: Post must
    // be done with the semaphore by the time a waiter can get through.
    constexpr int kRounds = 2000;
    std::atomic<KvSemaphore*> current{nullptr};
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop.load()) {
            if (KvSemaphore* sem = current.exchange(nullptr))
                sem->Post();
            else
                std::this_thread::yield();
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        auto* sem = new KvSemaphore(0);
        current.store(sem);
        sem->Wait();
        delete sem;  // the checkers catch any later touch by Post
    }
    stop = true;
    poster.join();
}
