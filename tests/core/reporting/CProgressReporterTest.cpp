/*
 * Checks how progress reports are throttled, clamped, refused and passed from a sub-reporter to
 * its parent. A recording reporter overrides the hooks to store what gets through, and takes its
 * time from a global variable that the tests move by hand. Reports through a sub-reporter end up
 * in the parent's record, where both the mapped fraction and the parent's own throttle can be
 * seen. The last test uses the real clock and two threads to check that an abort reaches a running
 * worker.
 */
#include "core/reporting/CProgressReporter.h"
#include "core/reporting/CNullProgressReporter.h"
#include "core/reporting/CSubProgressReporter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

using namespace OrvalisSDK;

namespace {

// Keeps its value from one test to the next, so a test whose result depends on time has to set it
// before reporting.
std::int64_t g_nowMicroseconds = 0;
std::int64_t FakeClock()
{
    return g_nowMicroseconds;
}

// Stores what passes the base class's checks. Each hook only records, so an empty list after
// Report means the base class held the report back.
struct Recording : CProgressReporter {
    explicit Recording(int intervalMs) : CProgressReporter(intervalMs) { SetClock(&FakeClock); }
    bool ShouldContinue() override { return goOn; }
    void OnReport(double done, double total) override { reports.emplace_back(done, total); }
    void OnAbort() override { ++aborts; }
    void OnFinish() override { ++finishes; }
    void OnReset() override { ++resets; }

    // Set to false to make the next Report be refused.
    bool goOn = true;
    std::vector<std::pair<double, double>> reports;
    int aborts = 0, finishes = 0, resets = 0;
};

}  // namespace

TEST(ProgressReporter, ThrottlesToTheMinimumIntervalInWholeMilliseconds)
{
    struct Step {
        std::int64_t atMicroseconds;
        bool reported;
    };
    // Interval 10 ms; elapsed time is truncated to whole milliseconds.
    const Step steps[] = {{1000000, true},  {1005000, false}, {1009999, false}, {1010000, true},
                          {1019999, false}, {1020000, true},  {1500000, true}};
    Recording reporter(10);
    std::size_t expected = 0;
    // At 1009999 the elapsed 9999 microseconds count as 9 ms, so the report is dropped. At 1010000
    // they make 10 ms and it passes, which also moves the base: 1019999 is again just 9 ms later.
    // Report returns true either way, since a throttled report is not a refusal.
    for (const Step& step : steps) {
        g_nowMicroseconds = step.atMicroseconds;
        EXPECT_TRUE(reporter.Report(1, 2));
        expected += step.reported ? 1 : 0;
        EXPECT_EQ(reporter.reports.size(), expected) << "at " << step.atMicroseconds;
    }
    // Reset keeps the time of the last report, so the throttle still holds after it.
    reporter.Reset();
    // 5 ms after the report at 1500000, so still inside the interval.
    g_nowMicroseconds = 1505000;
    reporter.Report(1, 2);
    EXPECT_EQ(reporter.reports.size(), expected);
    EXPECT_EQ(reporter.resets, 1);
}

TEST(ProgressReporter, AdjustClampsAndRefusesAZeroTotal)
{
    struct Case {
        double done, total;
        bool reported;
        double reportedDone;
    };
    // Done is cut down to the total, 15 of 10 becoming 10, but has no lower bound, so -2 passes
    // through. A zero total yields no report, yet Report still returns true and the caller goes
    // on.
    const Case cases[] = {
        {15, 10, true, 10}, {3, 10, true, 3}, {5, 0, false, 0}, {-2, 10, true, -2}, {0, 0, false, 0}};
    for (const Case& c : cases) {
        Recording reporter(0);
        EXPECT_TRUE(reporter.Report(c.done, c.total));
        // Stops the test here on a wrong count, because reports[0] must exist below.
        ASSERT_EQ(reporter.reports.size(), c.reported ? 1u : 0u) << c.done << "/" << c.total;
        if (c.reported) {
            EXPECT_EQ(reporter.reports[0], std::make_pair(c.reportedDone, c.total));
        }
    }
}

TEST(ProgressReporter, RefusalCancelsAndAbortResetFinishNotify)
{
    Recording reporter(0);
    reporter.goOn = false;
    EXPECT_FALSE(reporter.Report(1, 2));
    EXPECT_TRUE(reporter.Cancelled());
    EXPECT_TRUE(reporter.reports.empty());

    // The hook agrees again from here on, so the flags checked after Reset are the remaining
    // reason a report could fail.
    reporter.goOn = true;
    reporter.Abort();
    EXPECT_TRUE(reporter.Aborted());
    EXPECT_EQ(reporter.aborts, 1);

    reporter.Reset();
    EXPECT_FALSE(reporter.Aborted());
    EXPECT_FALSE(reporter.Cancelled());
    EXPECT_TRUE(reporter.Report(1, 2));
    EXPECT_EQ(reporter.reports.size(), 1u);

    reporter.Finish();
    EXPECT_EQ(reporter.finishes, 1);
}

TEST(SubProgressReporter, MapsItsRangeOntoTheParentsSlice)
{
    // The slice starts at a/b of the parent and is c/d wide, so the parent sees a/b + c/d *
    // done/total. The first row starts at 2/9 and adds half of 1/9, which gives 5/18.
    struct Case {
        double a, b, c, d, done, total, parentFraction;
    };
    const Case cases[] = {
        {2, 9, 1, 9, 1, 2, 2.0 / 9 + 1.0 / 18},
        {0, 1, 1, 2, 1, 1, 0.5},
        {1, 2, 1, 2, 0, 4, 0.5},
        {1, 2, 1, 2, 5, 4, 1.0},  // the sub-reporter clamps done to total first
        {8, 9, 1, 9, 3, 3, 1.0},
    };
    for (const Case& c : cases) {
        Recording parent(0);
        CSubProgressReporter sub(&parent, c.a, c.b, c.c, c.d);
        EXPECT_TRUE(sub.Report(c.done, c.total));
        ASSERT_EQ(parent.reports.size(), 1u);
        const auto& [done, total] = parent.reports[0];
        // Compares the quotient, so the test does not depend on which total the sub-reporter
        // passes up.
        EXPECT_NEAR(done / total, c.parentFraction, 1e-12) << c.a << "/" << c.b << " + " << c.c << "/" << c.d;
    }
}

TEST(SubProgressReporter, ParentKeepsItsOwnThrottleAndRefusesZeroDenominators)
{
    Recording parent(10);
    g_nowMicroseconds = 0;
    CSubProgressReporter sub(&parent, 0, 1, 1, 1);
    sub.Report(1, 4);
    g_nowMicroseconds = 3000;
    sub.Report(2, 4);  // the sub-reporter's interval is 0, the parent's 10 ms
    EXPECT_EQ(parent.reports.size(), 1u);

    // Both denominators are 0. The clock moves to 100 ms so that the parent's throttle would let a
    // report pass, and the unchanged count therefore comes from the refused fractions.
    CSubProgressReporter broken(&parent, 1, 0, 1, 0);
    g_nowMicroseconds = 100000;
    EXPECT_TRUE(broken.Report(1, 2));
    EXPECT_EQ(parent.reports.size(), 1u);
}

TEST(SubProgressReporter, FollowsTheParentsFlagsAndAbortsIt)
{
    // Both ways of stopping the parent must look the same from below: the sub-reporter refuses and
    // counts as cancelled, even where the parent was aborted.
    for (const bool abortParent : {true, false}) {
        Recording parent(0);
        CSubProgressReporter sub(&parent, 0, 1, 1, 1);
        if (abortParent) {
            parent.Abort();
        } else {
            parent.goOn = false;
            parent.Report(1, 2);  // sets the parent's cancelled flag
        }
        EXPECT_FALSE(sub.Report(1, 2));
        EXPECT_TRUE(sub.Cancelled());
        EXPECT_TRUE(parent.reports.empty());
    }

    // The other direction: an abort on the sub-reporter also sets the parent's flag and calls its
    // hook once.
    Recording parent(0);
    CSubProgressReporter sub(&parent, 0, 1, 1, 1);
    sub.Abort();
    EXPECT_TRUE(sub.Aborted());
    EXPECT_TRUE(parent.Aborted());
    EXPECT_EQ(parent.aborts, 1);
}

TEST(NullProgressReporter, DefaultReporterAcceptsEverythingAndReportsNothing)
{
    // This is a shared global object, so the calls below must leave neither flag set for its other
    // users.
    EXPECT_EQ(DefaultProgressReporter.MinimumInterval(), 10000);
    EXPECT_TRUE(DefaultProgressReporter.Report(1, 2));
    EXPECT_TRUE(DefaultProgressReporter.Report(5, 0));
    DefaultProgressReporter.Reset();
    DefaultProgressReporter.Finish();
    EXPECT_FALSE(DefaultProgressReporter.Aborted());
    EXPECT_FALSE(DefaultProgressReporter.Cancelled());

    // As the parent of a sub-reporter it swallows the mapped reports too.
    CSubProgressReporter sub(&DefaultProgressReporter, 0, 1, 1, 1);
    EXPECT_TRUE(sub.Report(1, 1));
}

// A host thread aborts while the engine thread reports through a sub-reporter.
TEST(ProgressReporterThreads, AbortFromAnotherThreadStopsTheReports)
{
    Recording parent(0);
    parent.SetClock(nullptr);  // the real clock: the fake one is not meant for threads
    CSubProgressReporter sub(&parent, 0, 1, 1, 1);
    std::atomic<bool> started{false};
    std::thread worker([&] {
        // The loop has no end of its own and leaves only when Report returns false. If the abort
        // did not get through, the join below would hang.
        for (int i = 0;; ++i) {
            started = true;
            if (!sub.Report(i % 100, 100))
                return;
        }
    });
    // Waits until the worker is in its loop, so the abort meets a thread that is already
    // reporting.
    while (!started)
        std::this_thread::yield();
    parent.Abort();
    worker.join();
    EXPECT_TRUE(sub.Cancelled());
}
