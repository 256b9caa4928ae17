/*
 * Checks how singletons are created on first use, listed in CleanupRegistry and destroyed when the
 * process ends. Creation has to yield one object even when threads race for it, and a constructor
 * that throws must leave nothing behind. Destruction runs in reverse order of first use, and after
 * that Instance returns null. The last part is tested in a child process, since it needs a real
 * exit.
 */
#include "core/memory/CSingleton.h"

#include "core/memory/CleanupRegistry.h"
#include "core/reporting/CLogging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace OrvalisSDK;

namespace {

// Searches a copy of the list, so the result describes the moment of the call.
bool IsRegistered(const CCleanupInterface* object)
{
    const std::vector<CCleanupInterface*> entries = CleanupRegistry::Snapshot();
    return std::find(entries.begin(), entries.end(), object) != entries.end();
}

std::atomic<int> g_slowBuilt{0};

class SlowSingleton : public CSingleton<SlowSingleton> {
public:
    void Cleanup() override {}

protected:
    SlowSingleton()
    {
        // Widens the window in which a second creation could slip in.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++g_slowBuilt;
    }
};

// Makes the first construction throw and later ones succeed.
int g_throwsLeft = 1;
int g_failingBuilt = 0;

class FailingSingleton : public CSingleton<FailingSingleton> {
public:
    void Cleanup() override {}

protected:
    FailingSingleton()
    {
        if (g_throwsLeft > 0) {
            --g_throwsLeft;
            throw std::runtime_error("not yet");
        }
        ++g_failingBuilt;
    }
};

}  // namespace

TEST(SingletonThreads, ConcurrentInstanceBuildsOneObject)
{
    constexpr int kThreads = 8;
    std::atomic<bool> go{false};
    std::vector<SlowSingleton*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // All threads wait here so that they call Instance at nearly the same time. Started
            // one by one, the first could finish building before the others arrive.
            while (!go.load())
                std::this_thread::yield();
            // Each thread writes only its own element and the vector is not resized, so this needs
            // no lock.
            seen[t] = SlowSingleton::Instance();
        });
    }
    go = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(g_slowBuilt.load(), 1);
    ASSERT_NE(seen[0], nullptr);
    for (SlowSingleton* s : seen)
        EXPECT_EQ(s, seen[0]);
    EXPECT_TRUE(IsRegistered(seen[0]));
}

TEST(Singleton, ThrowingConstructorIsNotRegisteredAndIsRetried)
{
    const std::size_t before = CleanupRegistry::Snapshot().size();
    EXPECT_THROW(FailingSingleton::Instance(), std::runtime_error);
    // An entry left by the failed construction would point at an object that never came to exist.
    EXPECT_EQ(CleanupRegistry::Snapshot().size(), before);
    EXPECT_EQ(g_failingBuilt, 0);

    FailingSingleton* object = FailingSingleton::Instance();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(g_failingBuilt, 1);
    EXPECT_EQ(FailingSingleton::Instance(), object);
    EXPECT_TRUE(IsRegistered(object));
}

TEST(CleanupRegistry, KeepsOrderAndUnregistersEveryCopy)
{
    // These are locals, so both must be off the list before the test returns, or it would keep
    // dangling pointers.
    struct Entry : CCleanupInterface {
        void Cleanup() override {}
    } a, b;
    CleanupRegistry::Register(&a);
    CleanupRegistry::Register(&b);
    CleanupRegistry::Register(&a);
    std::vector<CCleanupInterface*> entries = CleanupRegistry::Snapshot();
    ASSERT_GE(entries.size(), 3u);
    // Other singletons may already be listed, so only the last three entries are compared.
    EXPECT_EQ(std::vector<CCleanupInterface*>(entries.end() - 3, entries.end()),
              (std::vector<CCleanupInterface*>{&a, &b, &a}));
    CleanupRegistry::Unregister(&a);
    // One call has to remove both entries for a.
    EXPECT_FALSE(IsRegistered(&a));
    EXPECT_TRUE(IsRegistered(&b));
    CleanupRegistry::Unregister(&a);  // not listed: ignored
    CleanupRegistry::Unregister(&b);
    EXPECT_FALSE(IsRegistered(&b));
}

// Unload: what the exit-time list does when the process (or the library) ends.
namespace {

std::atomic<bool> g_exitArmed{false};

// The letter makes each instance a separate type, with its own singleton and its own mark in the
// output.
template <char Name>
class Named : public CSingleton<Named<Name>> {
public:
    void Cleanup() override {}

protected:
    Named() = default;
    ~Named() override
    {
        // Still listed itself while its own destructor body runs; the others that
        // died before it are gone already.
        std::fprintf(stderr, "~%c:%d ", Name, CountNamedRegistered());
    }

public:
    // Defined further down because it needs the three aliases, which need this template.
    static int CountNamedRegistered();
};

using A = Named<'A'>;
using B = Named<'B'>;
using C = Named<'C'>;

template <char Name>
int Named<Name>::CountNamedRegistered()
{
    int n = 0;
    for (CCleanupInterface* e : CleanupRegistry::Snapshot()) {
        if (dynamic_cast<A*>(e) || dynamic_cast<B*>(e) || dynamic_cast<C*>(e))
            ++n;
    }
    return n;
}

// Built at load, so destroyed after every singleton: touching singletons from
// here must find them gone instead of reaching dead objects.
struct LoadTimeStatic {
    ~LoadTimeStatic()
    {
        // Ordinary test runs also destroy this object, and must do so silently; only the child
        // process sets the flag.
        if (!g_exitArmed)
            return;
        // Logging has been destroyed by now, so this call and the assertion must return without
        // using it.
        LogMessage("after unload");
        AssertionFailed("late", "core/x", 1);
        std::fprintf(stderr, "static:%d:%s:%s", A::CountNamedRegistered(), C::Instance() ? "C" : "none",
                     CLogging::Instance() ? "logging" : "none");
    }
} g_loadTimeStatic;

}  // namespace

TEST(SingletonDeathTest, UnloadDestroysInReverseOrderOfFirstUse)
{
    // The threadsafe style starts the test program afresh for the child, so singletons used by
    // earlier tests don't exist there and the order of first use is the one written below.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The order of use is logging, A, C, B, so B dies first and still counts all three, C counts
    // two and A one. The pattern is one unbroken text, so the late log message and assertion may
    // print nothing to stderr before the static's line.
    EXPECT_EXIT(
        {
            g_exitArmed = true;
            LogMessage("first");  // logging is used first, so it dies last
            A::Instance();
            C::Instance();
            B::Instance();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "~B:3 ~C:2 ~A:1 static:0:none:none");
}
