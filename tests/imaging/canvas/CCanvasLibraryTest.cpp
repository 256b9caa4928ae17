// The canvas library's random table: the generator's sequence for seed 0, read under its lock.

#include "imaging/canvas/CCanvasLibrary.h"

#include "core/system/CRandom.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace OrvalisSDK;

// Checks the canvas library's random table from two sides: one test replays it value by value
// against CRandom::Step, the other has two threads compete for its lock. Both reach the table
// through CCanvasLibrary::Instance() and read it only while a CRandomTableLock is alive. Reads
// move a position that outlives the lock, so the first test rewinds before comparing and again
// when done.
TEST(CanvasLibrary, RandomTableHoldsTheSeedZeroSequenceAndWraps)
{
    CCanvasLibrary* library = CCanvasLibrary::Instance();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->RandomSeed(), 0);
    EXPECT_FALSE(library->TraceEnabled());

    CRandomTableLock lock = library->LockRandomTable();
    ASSERT_NE(lock.m_table, nullptr);
    library->RewindRandom();
    uint32_t state = 0;
    int32_t first = 0;
    for (int i = 0; i < 1000; ++i) {
        const int32_t value = lock.m_table->Next();
        ASSERT_EQ(value, CRandom::Step(state)) << i;
        if (i == 0)
            first = value;
    }
    // 1,000 values are already read; this uses up the rest, so the next read starts over at the
    // first entry.
    for (int i = 1000; i < CCanvasLibrary::kRandomCount; ++i)
        lock.m_table->Next();
    EXPECT_EQ(lock.m_table->Next(), first);  // the 1,048,577th read
    library->RewindRandom();
}

TEST(CanvasLibraryThreads, TableLockExcludesOtherHolders)
{
    CCanvasLibrary* library = CCanvasLibrary::Instance();
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    auto worker = [&] {
        for (int i = 0; i < 50; ++i) {
            CRandomTableLock lock = library->LockRandomTable();
            // fetch_add returns the count before adding: 0 means this thread is alone, 1 that the
            // other is still inside. The lock is declared first, so it is released after
            // fetch_sub.
            if (inside.fetch_add(1) != 0)
                overlap = true;
            lock.m_table->Next();
            inside.fetch_sub(1);
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_FALSE(overlap.load());
}
