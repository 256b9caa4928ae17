#include "core/threads/ParallelFor.h"

#include "core/threads/CWorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "support/ProcessThreads.h"

using namespace OrvalisSDK;

namespace {
// The pool's workers, started if they were not.
std::size_t StartedWorkers()
{
    ParallelFor(2, 2, [](std::size_t) {});
    return CWorkerPool::Instance()->WorkerCount();
}

// Opened once; waiters block until then.
class Gate {
public:
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Keeps every worker of the pool inside an item of one loop (run by a thread of its own) until
// released.
class BusyWorkers {
public:
    explicit BusyWorkers(std::size_t workers)
        : m_caller([this, workers] {
              ParallelFor(workers + 1, static_cast<unsigned>(workers + 1), [this](std::size_t) {
                  ++m_inside;
                  m_gate.Wait();
              });
          })
    {
        // Each item waits at the gate, so no thread takes two: all are inside once the caller
        // and every worker has one.
        while (m_inside.load() < workers + 1)
            std::this_thread::yield();
    }
    ~BusyWorkers()
    {
        m_gate.Open();
        m_caller.join();
    }

private:
    std::atomic<std::size_t> m_inside{0};
    Gate m_gate;
    std::thread m_caller;
};

}  // namespace

TEST(ParallelForThreads, EveryItemRunsOnceOnAtMostTheThreadsAsked)
{
    for (unsigned threads : {0u, 1u, 2u, 3u, 16u})
        for (std::size_t count : {0u, 1u, 2u, 7u, 1000u}) {
            std::vector<std::atomic<int>> runs(count);
            std::mutex idsLock;
            std::set<std::thread::id> ids;
            ParallelFor(count, threads, [&](std::size_t i) {
                ++runs[i];
                std::lock_guard<std::mutex> lock(idsLock);
                ids.insert(std::this_thread::get_id());
            });
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(runs[i].load(), 1) << threads << " threads, item " << i << " of " << count;
            EXPECT_LE(ids.size(), std::max(1u, threads)) << threads << " threads, " << count << " items";
            if (threads <= 1 || count <= 1) {
                EXPECT_TRUE(ids.empty() || (ids.size() == 1 && *ids.begin() == std::this_thread::get_id()));
            }
        }
    EXPECT_GE(WorkerThreadCount(), 1u);
    EXPECT_LE(WorkerThreadCount(), 8u);
}

TEST(ParallelForThreads, FirstFailureStopsTheLoopAndReachesTheCallerWhenAllStopped)
{
    for (unsigned threads : {1u, 4u}) {
        // Item 0 is the first taken; every other item waits for it to fail, then takes a while,
        // so items are still running when the failure is caught.
        std::atomic<bool> failed{false};
        std::atomic<int> startedAfterFailure{0};
        std::atomic<int> running{0};
        try {
            ParallelFor(400, threads, [&](std::size_t i) {
                if (i == 0) {
                    failed = true;
                    throw std::runtime_error("item 0");
                }
                ++running;
                while (!failed)
                    std::this_thread::yield();
                ++startedAfterFailure;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                --running;
            });
            ADD_FAILURE() << "no exception with " << threads << " threads";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "item 0");
            EXPECT_EQ(running.load(), 0) << "rethrown while items still ran, " << threads << " threads";
        }
        // Only the items other threads had already taken may run; a loop that went on would run
        // all 399.
        if (threads == 1)
            EXPECT_EQ(startedAfterFailure.load(), 0);
        else
            EXPECT_LT(startedAfterFailure.load(), 200) << threads << " threads";
    }
}

TEST(ParallelForThreads, NestedLoopsFinish)
{
    constexpr std::size_t kOuter = 16, kInner = 50;
    std::vector<std::atomic<int>> runs(kOuter * kInner * 4);
    ParallelFor(kOuter, 8, [&](std::size_t i) {
        ParallelFor(kInner, 8, [&](std::size_t j) {
            ParallelFor(4, 3, [&](std::size_t k) { ++runs[(i * kInner + j) * 4 + k]; });
        });
    });
    for (std::size_t i = 0; i < runs.size(); ++i)
        ASSERT_EQ(runs[i].load(), 1) << "item " << i;
}

TEST(ParallelForThreads, ManyCallersAtOnceShareThePool)
{
    const std::size_t workers = StartedWorkers();
    constexpr int kCallers = 12;
    constexpr std::size_t kItems = 300;
    const int threadsBefore = TestSupport::CountProcessThreads() + kCallers;
    std::atomic<int> mostThreads{0};
    std::vector<std::vector<std::atomic<int>>> runs(kCallers);
    for (auto& r : runs)
        r = std::vector<std::atomic<int>>(kItems);
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            for (int round = 0; round < 5; ++round)
                ParallelFor(kItems, 8, [&](std::size_t i) {
                    ++runs[c][i];
                    if (i % 50 == 0) {
                        int seen = TestSupport::CountProcessThreads();
                        for (int most = mostThreads.load(); seen > most;)
                            if (mostThreads.compare_exchange_weak(most, seen))
                                break;
                    }
                });
        });
    for (std::thread& t : callers)
        t.join();
    for (int c = 0; c < kCallers; ++c)
        for (std::size_t i = 0; i < kItems; ++i)
            ASSERT_EQ(runs[c][i].load(), 5) << "caller " << c << ", item " << i;
    // The callers and the pool's workers, nothing started per call.
    EXPECT_LE(mostThreads.load(), threadsBefore);
    EXPECT_EQ(CWorkerPool::Instance()->WorkerCount(), workers);
}

TEST(ParallelForThreads, CallerRunsEveryItemItselfWhenAllWorkersAreBusy)
{
    const std::size_t workers = StartedWorkers();
    if (workers == 0)
        GTEST_SKIP() << "no worker threads";
    BusyWorkers busy(workers);
    // No worker comes free while this loop runs: it must neither wait for one nor leave an
    // item to one.
    std::vector<std::thread::id> ranOn(100);
    ParallelFor(ranOn.size(), 8, [&](std::size_t i) { ranOn[i] = std::this_thread::get_id(); });
    for (std::size_t i = 0; i < ranOn.size(); ++i)
        ASSERT_EQ(ranOn[i], std::this_thread::get_id()) << "item " << i;
    // A failure then stops the loop at once: the items after it are never run.
    std::vector<int> runs(100, 0);
    EXPECT_THROW(ParallelFor(runs.size(), 4,
                             [&](std::size_t i) {
                                 ++runs[i];
                                 if (i == 1)
                                     throw std::runtime_error("busy");
                             }),
                 std::runtime_error);
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), 2);
    EXPECT_EQ(runs[0] + runs[1], 2);
}

TEST(ParallelForThreads, CleanupJoinsTheWorkersAndTheNextLoopStartsThem)
{
    CWorkerPool* pool = CWorkerPool::Instance();
    const std::size_t workers = StartedWorkers();
    if (workers == 0)
        GTEST_SKIP() << "no worker threads";
    const int withWorkers = TestSupport::CountProcessThreads();
    pool->Cleanup();
    EXPECT_EQ(pool->WorkerCount(), 0u);
    // A joined thread may stay listed for a moment after the join returned.
    for (int tries = 0;
         TestSupport::CountProcessThreads() > withWorkers - static_cast<int>(workers) && tries < 500; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(TestSupport::CountProcessThreads(), withWorkers - static_cast<int>(workers));
    pool->Cleanup();  // twice is harmless

    std::atomic<int> runs{0};
    ParallelFor(100, 4, [&](std::size_t) { ++runs; });
    EXPECT_EQ(runs.load(), 100);
    EXPECT_EQ(pool->WorkerCount(), workers);

    // Inside an item run by a worker a cleanup is refused (a thread cannot join itself). The
    // caller's item waits for the worker's, so a worker runs one.
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> cleanedOnWorker{0};
    Gate workerDone;
    ParallelFor(2, 2, [&](std::size_t) {
        if (std::this_thread::get_id() == caller) {
            workerDone.Wait();
            return;
        }
        pool->Cleanup();
        ++cleanedOnWorker;
        workerDone.Open();
    });
    EXPECT_GE(cleanedOnWorker.load(), 1);
    EXPECT_EQ(pool->WorkerCount(), workers);
}

TEST(ParallelForThreads, ExitJoinsTheWorkers)
{
    // Re-executed, so the child has no thread of earlier tests that its exit would miss.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<int> runs{0};
            ParallelFor(1000, 8, [&](std::size_t) { ++runs; });
            std::exit(runs.load() == 1000 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CWorkerPoolThreads, PostedWorkRunsOnceOnAWorkerWhileTheCallerGoesOn)
{
    CWorkerPool* pool = CWorkerPool::Instance();
    if (StartedWorkers() == 0)
        GTEST_SKIP() << "no worker threads";
    // The caller does not wait for the work until it has run: a worker came for it.
    Gate ran;
    std::thread::id ranOn;
    CWorkerPool::CPosted posted = pool->Post([&] {
        ranOn = std::this_thread::get_id();
        ran.Open();
    });
    ran.Wait();
    posted.Wait();
    EXPECT_NE(ranOn, std::thread::id());
    EXPECT_NE(ranOn, std::this_thread::get_id());
    posted.Wait();  // empty now: nothing to do

    // Many at once, waited for in another order than posted, each runs exactly once.
    std::vector<std::atomic<int>> runs(200);
    std::vector<CWorkerPool::CPosted> all;
    for (std::size_t i = 0; i < runs.size(); ++i)
        all.push_back(pool->Post([&runs, i] { ++runs[i]; }));
    for (std::size_t i = all.size(); i-- > 0;)
        all[i].Wait();
    for (std::size_t i = 0; i < runs.size(); ++i)
        ASSERT_EQ(runs[i].load(), 1) << "work " << i;
}

TEST(CWorkerPoolThreads, WaitRunsUntakenWorkHereAndWithdrawDropsIt)
{
    CWorkerPool* pool = CWorkerPool::Instance();
    const std::size_t workers = StartedWorkers();
    if (workers == 0)
        GTEST_SKIP() << "no worker threads";
    std::atomic<int> dropped{0};
    {
        BusyWorkers busy(workers);
        // No worker comes free: waiting must not wait for one.
        std::thread::id ranOn;
        CWorkerPool::CPosted posted = pool->Post([&] { ranOn = std::this_thread::get_id(); });
        posted.Wait();
        EXPECT_EQ(ranOn, std::this_thread::get_id());

        // Run on the spot without waiting, once; Wait then has nothing left to do.
        ranOn = std::thread::id();
        CWorkerPool::CPosted helped = pool->Post([&] { ranOn = std::this_thread::get_id(); });
        EXPECT_FALSE(helped.Done());
        EXPECT_TRUE(helped.RunIfUntaken());
        EXPECT_TRUE(helped.Done());
        EXPECT_FALSE(helped.RunIfUntaken());
        EXPECT_EQ(ranOn, std::this_thread::get_id());
        helped.Wait();
        EXPECT_TRUE(helped.Done());

        CWorkerPool::CPosted failing = pool->Post([] { throw std::runtime_error("posted"); });
        EXPECT_TRUE(failing.RunIfUntaken());
        EXPECT_THROW(failing.Wait(), std::runtime_error);
        failing.Wait();  // the failure is reported once

        CWorkerPool::CPosted withdrawn = pool->Post([&] { ++dropped; });
        withdrawn.Withdraw();
        CWorkerPool::CPosted reassigned = pool->Post([&] { ++dropped; });
        reassigned = pool->Post([] {});  // the work it held is withdrawn
        CWorkerPool::CPosted destroyed = pool->Post([&] { ++dropped; });
    }
    // The workers are free again and would have taken anything still queued.
    std::atomic<int> after{0};
    ParallelFor(100, 8, [&](std::size_t) { ++after; });
    EXPECT_EQ(after.load(), 100);
    EXPECT_EQ(dropped.load(), 0);

    // Work a worker has taken is not dropped: withdrawing waits for it, and its failure is not
    // reported.
    Gate started;
    Gate release;
    std::atomic<bool> finished{false};
    CWorkerPool::CPosted taken = pool->Post([&] {
        started.Open();
        release.Wait();
        finished = true;
        throw std::runtime_error("unwanted");
    });
    started.Wait();
    EXPECT_FALSE(taken.RunIfUntaken());
    EXPECT_FALSE(taken.Done());
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release.Open();
    });
    taken.Withdraw();
    EXPECT_TRUE(finished.load());
    opener.join();
}

// Not a Threads suite: a thread sanitizer refuses to start threads in a child forked from a
// process that has them, which is the very case here.
TEST(ParallelForFork, ChildOfAProcessWithWorkersRunsLoopsOnWorkersOfItsOwn)
{
    std::atomic<int> warmUp{0};
    ParallelFor(64, 8, [&](std::size_t) { ++warmUp; });
    ASSERT_EQ(warmUp.load(), 64);
    // Give the workers time to go back to waiting on the pool: the state a fork copies.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(30);  // a child stuck on the copied pool ends instead of hanging the test
        std::atomic<int> runs{0};
        ParallelFor(1000, 8, [&](std::size_t) { ++runs; });
        // Two items that each wait for the other: done only if a worker really takes one.
        std::atomic<int> arrived{0};
        std::atomic<bool> met{true};
        if (WorkerThreadCount() >= 2)
            ParallelFor(2, 2, [&](std::size_t) {
                ++arrived;
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (arrived.load() < 2)
                    if (std::chrono::steady_clock::now() > giveUp) {
                        met = false;
                        break;
                    }
            });
        _exit(runs.load() == 1000 && met.load() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "child ended by signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}
