#include "core/memory/CDataManager.h"

#include "core/memory/CDataProxy.h"
#include "core/threads/CPeriodicFunctionThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace OrvalisSDK;

namespace {

// A proxy whose "data" is only its sizes; compressing shrinks what it holds.
class FakeProxy : public CDataProxy {
public:
    explicit FakeProxy(std::size_t bytes) : m_bytes(bytes) { SetState(kResident); }
    ~FakeProxy() override { CDataManager::OnProxyDestroyed(this); }

    bool Compress() override
    {
        ++compressions;
        SetState(kCompressed);
        return true;
    }
    bool Decompress() override
    {
        ++decompressions;
        SetState(kResident);
        return true;
    }
    std::size_t MemorySize() override { return State() == kCompressed ? m_bytes / 10 : m_bytes; }
    std::size_t DataSize() override { return m_bytes; }

    std::atomic<int> compressions{0};
    std::atomic<int> decompressions{0};

private:
    std::size_t m_bytes;
};

// Polls a condition for up to 20 s; a step that never comes fails the test, never hangs it.
bool Eventually(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The singleton with its thread stopped, so the test drives the steps itself; the
// thread runs again afterwards.
class DataManagerSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = CDataManager::Instance();
        ASSERT_NE(manager, nullptr);
        manager->StopThread();
        while (manager->Clock() < 100)  // room for last-use times in the past
            manager->Tick(0);
    }
    void TearDown() override { manager->StartThread(); }

    CDataManager* manager = nullptr;
};

}  // namespace

TEST_F(DataManagerSteps, CompressesOnlyPastBothThresholds)
{
    struct Case {
        std::size_t totalBytes;
        unsigned idleSeconds;
        bool compressed;
    };
    const Case cases[] = {
        {25000000, 61, true},
        {25000000, 60, false},
        {20000000, 61, false},
        {20000001, 61, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.totalBytes << " bytes, idle " << c.idleSeconds);
        // The idle one is small; a busy one holds the rest of the bytes.
        FakeProxy idle(1000), busy(c.totalBytes - 1000);
        const unsigned now = manager->Clock();
        idle.SetLastUse(now - c.idleSeconds);
        busy.SetLastUse(now);
        manager->RegisterProxy(&busy);
        manager->RegisterProxy(&idle);
        manager->Tick(0);
        EXPECT_EQ(idle.compressions.load(), c.compressed ? 1 : 0);
        EXPECT_EQ(busy.compressions.load(), 0);
        EXPECT_EQ(manager->LastScan().memoryBytes, c.totalBytes);
        manager->UnregisterProxy(&idle);
        manager->UnregisterProxy(&busy);
    }
}

TEST_F(DataManagerSteps, PicksTheLeastRecentlyUsedResidentProxy)
{
    FakeProxy newer(15000000), older(15000000), paged(15000000);
    const unsigned now = manager->Clock();
    newer.SetLastUse(now - 70);
    older.SetLastUse(now - 90);
    paged.SetLastUse(now - 99);
    paged.Compress();
    manager->RegisterProxy(&newer);
    manager->RegisterProxy(&older);
    manager->RegisterProxy(&paged);
    manager->Tick(0);
    EXPECT_EQ(older.compressions.load(), 1);
    EXPECT_EQ(newer.compressions.load(), 0);
    EXPECT_EQ(paged.compressions.load(), 1);  // only the test's own call
    EXPECT_EQ(manager->LastScan().notResident, 1u);
    EXPECT_EQ(manager->LastScan().dataBytes, 45000000u);

    // Using a proxy brings it back and stamps it with the clock.
    {
        CDataProxyLocker use(&older);
        CDataProxyLocker nested(&older);
        EXPECT_EQ(older.State(), CDataProxy::kResident);
    }
    EXPECT_EQ(older.decompressions.load(), 1);
    EXPECT_EQ(older.LastUse(), manager->Clock());
    CDataProxyLocker nothing(nullptr);
}

TEST_F(DataManagerSteps, ClockCountsHalfASecondPerStep)
{
    const unsigned start = manager->Clock();
    manager->Tick(0);
    manager->Tick(0);
    EXPECT_EQ(manager->Clock(), start + 1);
    FakeProxy proxy(10);
    EXPECT_TRUE(CDataManager::OnProxyCreated(&proxy));
    EXPECT_EQ(proxy.LastUse(), start + 1);
}

TEST(DataManagerThreads, ProxyInUseElsewhereIsNeitherWaitedForNorCompressed)
{
    CDataManager* manager = CDataManager::Instance();
    manager->StopThread();
    while (manager->Clock() < 100)
        manager->Tick(0);
    FakeProxy proxy(30000000);
    proxy.SetLastUse(manager->Clock() - 80);
    manager->RegisterProxy(&proxy);

    std::atomic<bool> held{false}, release{false};
    std::thread user([&] {
        proxy.Lock();
        held = true;
        while (!release)
            std::this_thread::yield();
        proxy.Unlock();
    });
    ASSERT_TRUE(Eventually([&] { return held.load(); }));
    manager->Tick(0);  // returns although the proxy is locked
    EXPECT_EQ(proxy.compressions.load(), 0);
    EXPECT_EQ(manager->LastScan().memoryBytes, 0u);
    release = true;
    user.join();
    manager->Tick(0);
    EXPECT_EQ(proxy.compressions.load(), 1);
    manager->UnregisterProxy(&proxy);
    manager->StartThread();
}

TEST(DataManagerThreads, PeriodicThreadPagesAnIdleProxy)
{
    CDataManager* manager = CDataManager::Instance();
    // The first proxy starts the manager's thread: its clock moves on its own.
    FakeProxy first(10);
    CDataManager::OnProxyCreated(&first);
    const unsigned start = manager->Clock();
    ASSERT_TRUE(Eventually([&] { return manager->Clock() > start; }));

    // A fast period makes 60 clock seconds pass in a moment.
    manager->StopThread();
    FakeProxy proxy(25000000);
    CDataManager::OnProxyCreated(&proxy);
    manager->RegisterProxy(&proxy);
    manager->StartThread(1);
    // Meanwhile this thread keeps using the proxy now and then, as a canvas would.
    for (int i = 0; i < 20; ++i) {
        CDataProxyLocker use(&proxy);
        std::this_thread::yield();
    }
    EXPECT_TRUE(Eventually([&] { return proxy.compressions > 0; }));
    manager->UnregisterProxy(&proxy);
    const int compressions = proxy.compressions.load();
    manager->StopThread();
    EXPECT_EQ(proxy.compressions.load(), compressions);
    manager->StartThread();
}

namespace {

class CountingTarget : public CPeriodicFunctionInterface {
public:
    void Tick(int argument) override
    {
        lastArgument = argument;
        ++ticks;
    }
    std::atomic<int> ticks{0};
    std::atomic<int> lastArgument{0};
};

// Exposes the body's condition so a test can wake it without a stop request, as a
// spurious wake-up would.
class NudgeablePeriodicThread : public CPeriodicFunctionThread {
public:
    using CPeriodicFunctionThread::CPeriodicFunctionThread;
    void Nudge() { m_condition.notify_all(); }
};

}  // namespace

TEST(PeriodicThreadThreads, WakeUpsWithoutStopKeepItRunningAndStopEndsItAtOnce)
{
    CountingTarget target;
    NudgeablePeriodicThread periodic(&target, 7, 20);
    std::thread runner(&CPeriodicFunctionThread::Run, &periodic);
    ASSERT_TRUE(Eventually([&] { return target.ticks >= 1; }));
    for (int i = 0; i < 50; ++i)
        periodic.Nudge();
    const int afterNudges = target.ticks;
    EXPECT_TRUE(Eventually([&] { return target.ticks >= afterNudges + 3; }));
    EXPECT_EQ(target.lastArgument.load(), 7);
    EXPECT_EQ(periodic.Iterations(), target.ticks.load());
    periodic.Stop();
    runner.join();

    // A period of an hour: only the stop request can end the wait.
    CountingTarget slow;
    NudgeablePeriodicThread hourly(&slow, 0, 3600 * 1000);
    std::thread hourlyRunner(&CPeriodicFunctionThread::Run, &hourly);
    ASSERT_TRUE(Eventually([&] { return slow.ticks >= 1; }));
    hourly.Nudge();
    hourly.Stop();
    hourlyRunner.join();
    EXPECT_EQ(slow.ticks.load(), 1);
}
