/*
 * Drives the reader-writer lock from several threads and checks who is admitted and when. Two
 * tests hold the lock on the main thread, let others queue behind it, then release it and compare
 * the logged order. The third mixes readers and writers under load and looks for overlap through
 * counters. Log entries are made while the lock is held, so a writer's place among the readers in
 * the log is its place in the admissions.
 */
#include "core/threads/CReadWriteMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace OrvalisSDK;

namespace {

// Order in which threads got the lock.
class EventLog {
public:
    // Needs a mutex of its own, because readers holding the tested lock together may log at the
    // same moment.
    void Add(const std::string& e)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(e);
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// Spins without a time limit until the count equals n, so the caller must make sure the writers it
// counts stay blocked meanwhile.
void WaitForWaitingWriters(const CReadWriteMutex& m, int n)
{
    while (m.WaitingWriters() != n)
        std::this_thread::yield();
}

// Long enough for a wrongly admitted thread to get in; the checks made after it
// can only fail when the lock itself is wrong.
void Settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

}  // namespace

TEST(CReadWriteMutexThreads, WaitingWriterBlocksLaterReadersUntilItHasRun)
{
    CReadWriteMutex m;
    EventLog log;
    std::atomic<bool> firstReaderRelease{false};
    std::atomic<bool> firstReaderIn{false};
    // Two readers: this thread and one more.
    m.LockShared();
    std::thread reader1([&] {
        CSharedLockHolder hold(m);
        firstReaderIn = true;
        while (!firstReaderRelease)
            std::this_thread::yield();
    });
    // The second reader must be inside before the writer queues, or it would itself be held back
    // as a late reader.
    while (!firstReaderIn)
        std::this_thread::yield();

    std::thread writer([&] {
        CExclusiveLockHolder hold(m);
        log.Add("writer");
    });
    // Starting the late reader before the writer is counted would let it in rightfully, and the
    // empty log below would no longer be certain.
    WaitForWaitingWriters(m, 1);
    std::thread lateReader([&] {
        CSharedLockHolder hold(m);
        log.Add("late reader");
    });
    Settle();
    EXPECT_TRUE(log.Events().empty());

    firstReaderRelease = true;  // one reader left: the writer still waits
    // The join guarantees that the second shared hold is gone, so this thread's hold is what keeps
    // the writer out during the next check.
    reader1.join();
    Settle();
    EXPECT_TRUE(log.Events().empty());

    m.UnlockShared();  // the last reader wakes the writer
    writer.join();
    lateReader.join();
    EXPECT_EQ(log.Events(), (std::vector<std::string>{"writer", "late reader"}));
    EXPECT_EQ(m.WaitingWriters(), 0);
}

TEST(CReadWriteMutexThreads, UnlockHandsOverToTheWaitingWriterBeforeReaders)
{
    CReadWriteMutex m;
    EventLog log;
    m.Lock();
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&] {
            CSharedLockHolder hold(m);
            log.Add("reader");
        });
    }
    threads.emplace_back([&] {
        CExclusiveLockHolder hold(m);
        log.Add("writer");
    });
    // The writer is known to be waiting at the unlock. Waiting readers are not counted here, so
    // the pause gives them time to queue as well.
    WaitForWaitingWriters(m, 1);
    Settle();
    m.Unlock();
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(log.Events(), (std::vector<std::string>{"writer", "reader", "reader", "reader"}));
}

TEST(CReadWriteMutexThreads, ReadersShareAndWritersExclude)
{
    CReadWriteMutex m;
    std::atomic<int> readers{0};
    std::atomic<int> writers{0};
    std::atomic<int> maxReaders{0};
    std::atomic<bool> violation{false};
    // Deliberately not atomic: the lock alone protects it, and writers let in together could lose
    // increments.
    long long protectedValue = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Over 300 rounds this picks 75 writes per thread for any t, so the four threads
                // add up to 300. The offset t makes reads and writes coincide across threads.
                if ((i + t) % 4 == 0) {
                    std::unique_lock<CReadWriteMutex> hold(m);  // standard-library spelling
                    // Writers and readers raise their own counter before looking at the other one,
                    // so whichever enters second during an overlap sees the first.
                    if (++writers != 1 || readers != 0)
                        violation = true;
                    ++protectedValue;
                    --writers;
                } else {
                    CSharedLockHolder hold(&m);
                    int now = ++readers;
                    int seen = maxReaders;
                    while (now > seen && !maxReaders.compare_exchange_weak(seen, now)) {}
                    if (writers != 0)
                        violation = true;
                    // The volatile target keeps the otherwise unused read of the shared value in
                    // the program.
                    volatile long long read = protectedValue;
                    (void)read;
                    --readers;
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(violation);
    EXPECT_EQ(protectedValue, 4 * 300 / 4);
}
