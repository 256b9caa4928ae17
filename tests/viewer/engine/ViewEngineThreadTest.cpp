// The engine thread and its queue on their own, with commands that need no engine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "viewer/engine/ViewEngineCmdQueue.h"
#include "viewer/engine/ViewEngineCommand.h"
#include "viewer/engine/ViewEngineThread.h"

using namespace OrvalisSDK;

namespace {

// Adapts a lambda to the queue's command interface. It keeps the base class's default
// construction, under which Push blocks until the command has run, so the lambdas may capture the
// caller's locals by reference.
class FunctionCmd : public ViewEngineCommand {
public:
    explicit FunctionCmd(std::function<int32_t()> work) : m_work(std::move(work)) {}
    int32_t Execute(ViewEngineImpl*) override { return m_work(); }

private:
    std::function<int32_t()> m_work;
};

// An engine thread over its own queue, stopped and joined at the end.
class EngineThreadRig {
public:
    // The thread runs m_body, which reads m_queue, so the members must stay declared as queue,
    // body, thread. The thread then starts last, once both objects it uses exist.
    EngineThreadRig() : m_body(nullptr, &m_queue), m_thread(&ViewEngineThread::Run, &m_body) {}
    ~EngineThreadRig() { End(); }
    // Tests may call this early and the destructor calls it again. The joinable check makes the
    // second call skip the join, which would throw on a thread already joined.
    void End()
    {
        m_body.Stop(true, false);
        if (m_thread.joinable())
            m_thread.join();
    }
    void Push(std::function<int32_t()> work) { m_queue.Push(new FunctionCmd(std::move(work))); }
    ViewEngineThread& Body() { return m_body; }

private:
    ViewEngineCmdQueue m_queue;
    ViewEngineThread m_body;
    std::thread m_thread;
};

TEST(ViewEngineCmdQueueThreads, EightPushersRunInOrderEachCallerAfterItsOwnCommand)
{
    constexpr int kPushers = 8, kPerPusher = 200;
    EngineThreadRig rig;
    std::mutex logLock;
    std::vector<std::pair<int, int>> log;
    std::atomic<int> wrongThread{0};
    // A plain variable is enough: the first command writes it, and that Push returns before any
    // pusher thread starts.
    std::thread::id engineThread;
    rig.Push([&] {
        engineThread = std::this_thread::get_id();
        return 0;
    });

    std::vector<std::thread> pushers;
    for (int p = 0; p < kPushers; ++p)
        pushers.emplace_back([&, p] {
            for (int i = 0; i < kPerPusher; ++i) {
                bool ran = false;
                rig.Push([&, p, i] {
                    if (std::this_thread::get_id() != engineThread)
                        ++wrongThread;
                    // One engine thread should run all the commands, but the lock keeps the log
                    // intact even if that expectation fails and two run at once.
                    std::lock_guard<std::mutex> lock(logLock);
                    log.emplace_back(p, i);
                    ran = true;
                    return 0;
                });
                // Push returns only once the command has run.
                EXPECT_TRUE(ran);
            }
        });
    for (std::thread& t : pushers)
        t.join();

    EXPECT_EQ(0, wrongThread.load());
    ASSERT_EQ(size_t(kPushers * kPerPusher), log.size());
    // next[p] is the number expected next from pusher p, so pushers may interleave freely. The log
    // (0,0), (3,0), (0,1) passes, while (0,1) before (0,0) fails because next[0] is still 0.
    std::vector<int> next(kPushers, 0);
    for (const auto& entry : log) {
        EXPECT_EQ(next[entry.first], entry.second) << "pusher " << entry.first;
        next[entry.first] = entry.second + 1;
    }
    EXPECT_EQ(0, rig.Body().Status());
}

TEST(ViewEngineCmdQueueThreads, ThrowingCommandReleasesItsCallerAndTheNextRuns)
{
    EngineThreadRig rig;
    bool result = false;  // what a load's caller would read
    // The explicit return type is needed: a lambda that only throws would deduce void, which does
    // not convert to std::function<int32_t()>.
    rig.Push([&]() -> int32_t { throw std::runtime_error("broken file"); });
    EXPECT_FALSE(result);
    EXPECT_EQ(2, rig.Body().Status());

    bool ran = false;
    rig.Push([&] {
        ran = true;
        return 0;
    });
    EXPECT_TRUE(ran);
    // A later non-zero result replaces the status; a zero result keeps it.
    rig.Push([] { return 1; });
    EXPECT_EQ(1, rig.Body().Status());
    rig.Push([] { return 0; });
    EXPECT_EQ(1, rig.Body().Status());
}

TEST(ViewEngineCmdQueueThreads, ThrowingCommandsFromManyThreadsNeverStrandACaller)
{
    EngineThreadRig rig;
    std::atomic<int> returned{0};
    std::vector<std::thread> pushers;
    for (int p = 0; p < 8; ++p)
        pushers.emplace_back([&, p] {
            for (int i = 0; i < 50; ++i) {
                rig.Push([p, i]() -> int32_t {
                    // Roughly a third of the commands throw, for pusher 0 those with i = 0, 3, 6
                    // and so on, so faults and normal results mix in the queue.
                    if ((p + i) % 3 == 0)
                        throw std::logic_error("fault");
                    return 0;
                });
                ++returned;
            }
        });
    // A stranded caller would show up as a join that never returns, before the count of 8 * 50 =
    // 400 is compared.
    for (std::thread& t : pushers)
        t.join();
    EXPECT_EQ(400, returned.load());
}

TEST(ViewEngineCmdQueueThreads, StopEndsAnIdleThreadWithoutWaitingOutItsSleep)
{
    EngineThreadRig rig;
    rig.Push([] { return 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // asleep in its wait now
    const auto start = std::chrono::steady_clock::now();
    rig.End();
    // The measured time covers both the stop request and the join.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
}

TEST(ViewEngineCmdQueueThreads, RunningCommandFinishesBeforeTheThreadEnds)
{
    EngineThreadRig rig;
    std::promise<void> started;
    std::atomic<bool> finished{false};
    // Push blocks until the command is done, so it needs its own thread to leave the test free to
    // call End meanwhile.
    std::thread caller([&] {
        rig.Push([&] {
            started.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            finished = true;
            return 0;
        });
    });
    // Without this wait, End could stop the thread before the command had begun, and the test
    // would prove nothing about a running one.
    started.get_future().wait();
    rig.End();
    EXPECT_TRUE(finished.load());
    caller.join();
}

TEST(ViewEngineCmdQueue, QueuedCommandsAreDeletedUnrunWithTheQueue)
{
    // Static because a local class cannot use the enclosing function's automatic variables. It is
    // zeroed below so that a repeated run in the same process starts afresh.
    static int deleted = 0;
    class CountedCmd : public ViewEngineCommand {
    public:
        CountedCmd() : ViewEngineCommand(false) {}
        ~CountedCmd() override { ++deleted; }
        int32_t Execute(ViewEngineImpl*) override
        {
            ADD_FAILURE() << "never run";
            return 0;
        }
    };
    deleted = 0;
    {
        // No thread serves this queue, so a command whose caller waits would block here forever.
        ViewEngineCmdQueue queue;
        queue.Push(new CountedCmd);  // asynchronous: appended, no one waits
        queue.Push(new CountedCmd);
        EXPECT_EQ(2u, queue.Size());
    }
    EXPECT_EQ(2, deleted);
}

}  // namespace
