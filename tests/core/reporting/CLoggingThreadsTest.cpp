#include "core/reporting/CLogging.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

using namespace OrvalisSDK;

namespace {

void WaitFor(const std::atomic<bool>& flag)
{
    while (!flag.load())
        std::this_thread::yield();
}

class LoggingThreads : public ::testing::Test {
protected:
    void TearDown() override { CLogging::Instance()->Cleanup(); }
};

}  // namespace

// A listener that takes a lock another thread holds while that thread logs: with the
// listeners called under the logging mutex the two would wait for each other for ever.
TEST_F(LoggingThreads, ListenerMayTakeALockHeldByAThreadThatLogs)
{
    std::mutex canvasLock;
    std::atomic<bool> listenerRunning{false};
    std::atomic<bool> lockHeld{false};
    std::atomic<bool> listenerGotLock{false};

    struct Listener : CLogListener {
        std::mutex* lock;
        std::atomic<bool>* running;
        std::atomic<bool>* held;
        std::atomic<bool>* gotLock;
        void OnAssertion(const std::string&, const std::string&, int) override {}
        void OnTrace(const std::string&) override {}
        void OnMessage(const std::string& text) override
        {
            if (text != "listener side")
                return;
            running->store(true);
            WaitFor(*held);
            // Bounded, so a regression fails here instead of hanging the run.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < deadline) {
                if (lock->try_lock()) {
                    gotLock->store(true);
                    lock->unlock();
                    return;
                }
                std::this_thread::yield();
            }
        }
    } listener;
    listener.lock = &canvasLock;
    listener.running = &listenerRunning;
    listener.held = &lockHeld;
    listener.gotLock = &listenerGotLock;
    CLogging::Instance()->AddListener(&listener);

    std::thread reporter([&] { LogMessage("listener side"); });
    WaitFor(listenerRunning);
    {
        std::lock_guard<std::mutex> hold(canvasLock);
        lockHeld.store(true);
        LogMessage("raised under the lock");
    }
    reporter.join();
    EXPECT_TRUE(listenerGotLock.load());
}

// Once RemoveListener returns, no broadcast still runs the listener, so it may die.
TEST_F(LoggingThreads, RemoveWaitsForBroadcastsInFlight)
{
    struct Slow : CLogListener {
        std::atomic<bool> entered{false};
        std::atomic<bool> release{false};
        std::atomic<bool> finished{false};
        void OnAssertion(const std::string&, const std::string&, int) override {}
        void OnTrace(const std::string&) override {}
        void OnMessage(const std::string&) override
        {
            entered.store(true);
            WaitFor(release);
            finished.store(true);
        }
    } slow;
    CLogging::Instance()->AddListener(&slow);
    std::thread reporter([] { LogMessage("slow"); });
    WaitFor(slow.entered);
    std::atomic<bool> removed{false};
    bool finishedWhenRemoved = false;
    std::thread remover([&] {
        CLogging::Instance()->RemoveListener(&slow);
        finishedWhenRemoved = slow.finished.load();
        removed.store(true);
    });
    slow.release.store(true);
    remover.join();
    reporter.join();
    EXPECT_TRUE(removed.load());
    EXPECT_TRUE(finishedWhenRemoved);
}

// A listener that removes itself (or another) from inside its callback does not wait for
// its own broadcast; the listeners after it in that broadcast are still called.
TEST_F(LoggingThreads, ListenerMayRemoveListenersFromItsCallback)
{
    struct Counter : CLogListener {
        int messages = 0;
        CLogListener* toRemove = nullptr;
        void OnAssertion(const std::string&, const std::string&, int) override {}
        void OnTrace(const std::string&) override {}
        void OnMessage(const std::string&) override
        {
            ++messages;
            if (toRemove)
                CLogging::Instance()->RemoveListener(toRemove);
        }
    } first, second;
    first.toRemove = &first;
    CLogging::Instance()->AddListener(&first);
    CLogging::Instance()->AddListener(&second);
    std::thread reporter([] { LogMessage("one"); });
    reporter.join();
    LogMessage("two");
    EXPECT_EQ(first.messages, 1);
    EXPECT_EQ(second.messages, 2);
}
