/*
 * Checks the table that turns shared objects into positive 32-bit handles a Java int field can
 * hold. Register issues a number under a kind, Find and Lookup answer only when number and kind
 * both match, and Remove ends the entry while references already taken stay valid. The tests cover
 * these rules, the counter's wrap at the top of the range, and calls from several threads on one
 * table.
 */
#include "viewer/jni/NativeHandleTable.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

using namespace OrvalisSDK;

TEST(NativeHandleTable, HandlesAreCheckedByValueAndKind)
{
    NativeHandleTable table;
    auto object = std::make_shared<int>(42);
    const int32_t a = table.Register(HK_DIAGNOSTICS, object);
    const int32_t b = table.Register(HK_REPORTER, std::make_shared<int>(7));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    // Zero is the answer for a null object, so a host field holding 0 means no handle.
    EXPECT_EQ(table.Register(HK_ENGINE, nullptr), 0);
    EXPECT_EQ(*table.Find<int>(a, HK_DIAGNOSTICS), 42);
    EXPECT_EQ(table.Lookup(a, HK_ENGINE), nullptr);  // wrong kind
    // 3 is the next number, not yet issued.
    for (int32_t bad : {0, -1, 3, std::numeric_limits<int32_t>::max()})
        EXPECT_EQ(table.Lookup(bad, HK_DIAGNOSTICS), nullptr) << bad;

    // A looked-up reference outlives the entry's removal.
    std::shared_ptr<int> held = table.Find<int>(a, HK_DIAGNOSTICS);
    // With the test's own reference gone, held is the only owner left once Remove's result is
    // dropped.
    object.reset();
    EXPECT_NE(table.Remove(a), nullptr);
    EXPECT_EQ(*held, 42);
    EXPECT_EQ(table.Lookup(a, HK_DIAGNOSTICS), nullptr);
    EXPECT_EQ(table.Remove(a), nullptr);
    EXPECT_EQ(table.Size(), 1u);

    // Removal by kind leaves another kind's entry alone.
    EXPECT_EQ(table.Remove(b, HK_ENGINE), nullptr);
    EXPECT_NE(table.Lookup(b, HK_REPORTER), nullptr);
    EXPECT_NE(table.Remove(b, HK_REPORTER), nullptr);
    EXPECT_EQ(table.Size(), 0u);
}

TEST(NativeHandleTable, CounterWrapsToOneAndSkipsLiveHandles)
{
    const int32_t max = std::numeric_limits<int32_t>::max();
    // Starting one below the top reaches the wrap in two steps: max - 1, max, then 1, never 0 or a
    // negative number.
    NativeHandleTable table(max - 1);
    EXPECT_EQ(table.Register(HK_ENGINE, std::make_shared<int>(0)), max - 1);
    EXPECT_EQ(table.Register(HK_ENGINE, std::make_shared<int>(0)), max);
    EXPECT_EQ(table.Register(HK_ENGINE, std::make_shared<int>(0)), 1);
    table.Remove(max);
    // 2 is free, then the counter runs on past the live handles.
    EXPECT_EQ(table.Register(HK_ENGINE, std::make_shared<int>(0)), 2);

    NativeHandleTable skipping(1);
    skipping.Register(HK_ENGINE, std::make_shared<int>(0));  // 1
    skipping.Register(HK_ENGINE, std::make_shared<int>(0));  // 2
    // A freed number is not handed out again at once: the counter goes on to 3, so a stale 1 finds
    // nothing.
    skipping.Remove(1);
    EXPECT_EQ(skipping.Register(HK_ENGINE, std::make_shared<int>(0)), 3);
}

TEST(NativeHandleTableThreads, ConcurrentRegisterLookupRemove)
{
    NativeHandleTable table;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&table, t] {
            // Each handle is used only by the thread that registered it, so a wrong value would
            // mean two threads were given the same number.
            for (int i = 0; i < 200; ++i) {
                const int32_t handle = table.Register(HK_REPORTER, std::make_shared<int>(t));
                EXPECT_EQ(*table.Find<int>(handle, HK_REPORTER), t);
                EXPECT_NE(table.Remove(handle), nullptr);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(table.Size(), 0u);
}
