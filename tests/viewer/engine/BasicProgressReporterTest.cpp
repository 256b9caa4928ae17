/*
 * Drives the progress reporter first on one thread with a hand-set clock, then through a
 * sub-reporter and real environment loads, and last from several threads at once. Tests that use
 * the fake clock move the shared time themselves, because a report that comes too soon after the
 * last stored one is dropped and the percentage stays put. The threaded tests leave the clock
 * alone, so while threads run they check only the range of the values and that a finished reporter
 * reads 100.
 */
#include "viewer/engine/BasicProgressReporter.h"

#include "core/reporting/CSubProgressReporter.h"
#include "imaging/codecs/JpegLoader.h"
#include "imaging/codecs/PNGLoader.h"
#include "sceneio/EnvironmentPackageSupport.h"
#include "sceneio/environment/CEnvironmentLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace OrvalisSDK;

namespace {

// The clock function takes no argument, so the time it returns has to live outside the reporter.
// All clocked reporters share it, and constructing another one sets it back.
std::int64_t g_nowMicroseconds = 0;
std::int64_t FakeClock()
{
    return g_nowMicroseconds;
}

struct ClockedReporter : BasicProgressReporter {
    ClockedReporter()
    {
        // Each test starts again from 1,000,000 microseconds, whatever time an earlier test had
        // reached.
        g_nowMicroseconds = 1000000;
        SetClock(&FakeClock);
    }
};

}  // namespace

TEST(BasicProgressReporter, FreshReporterIsAtZeroAndUnfinished)
{
    BasicProgressReporter reporter;
    EXPECT_EQ(reporter.Percent(), 0.0);
    EXPECT_FALSE(reporter.IsFinished());
    EXPECT_TRUE(reporter.ShouldContinue());
    EXPECT_EQ(reporter.MinimumInterval(), 10);
}

TEST(BasicProgressReporter, ReportsBecomePercentagesAtMostEveryTenMilliseconds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Step {
        std::int64_t atMs;  // after the reporter's first report
        double done, total;
        double percent;  // stored afterwards
    };
    // The rows build on one another and must stay in this order. The report at 65 ms is dropped,
    // so the gap is still counted from 60 ms and the one at 70 ms is stored. The one at 79 ms is 9
    // ms after that and dropped, and the one at 80 ms is stored only because the zero total at 75
    // ms did not restart the interval. A NaN is stored as 0.
    const Step steps[] = {
        {0, 30, 60, 50},   {20, 150, 100, 100},                     // done is clamped to total
        {40, -5, 100, 0},  {60, 30, 60, 50},    {65, 90, 100, 50},  // 5 ms after the last stored report
        {70, 90, 100, 90}, {75, 5, 0, 90},                          // a zero total is skipped and not timed
        {79, 10, 100, 90}, {80, 10, 100, 10},   {100, nan, 100, 0}, {120, 1, 3, 100.0 / 3},
    };
    ClockedReporter reporter;
    const std::int64_t start = g_nowMicroseconds;
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << "at " << step.atMs << " ms: " << step.done << "/" << step.total);
        g_nowMicroseconds = start + step.atMs * 1000;
        // The result is true for dropped and skipped reports as well, so it does not tell whether
        // the value was stored.
        EXPECT_TRUE(reporter.Report(step.done, step.total));
        EXPECT_DOUBLE_EQ(reporter.Percent(), step.percent);
        EXPECT_FALSE(reporter.IsFinished());
    }
}

TEST(BasicProgressReporter, FinishResetAndAbort)
{
    ClockedReporter reporter;
    reporter.Report(40, 100);
    reporter.Abort();  // leaves the reporter as it was
    EXPECT_EQ(reporter.Percent(), 40.0);
    EXPECT_FALSE(reporter.IsFinished());
    EXPECT_TRUE(reporter.Aborted());

    // The clock has not moved since the first report, so the 100 shows that finishing is not held
    // back by the ten-millisecond interval.
    reporter.Finish();
    EXPECT_EQ(reporter.Percent(), 100.0);
    EXPECT_TRUE(reporter.IsFinished());
    // A late report does not take the finished flag away.
    g_nowMicroseconds += 50000;
    // The 50 ms added above keep the interval from dropping this report, so 1 of 2 replaces the
    // 100.
    reporter.Report(1, 2);
    EXPECT_EQ(reporter.Percent(), 50.0);
    EXPECT_TRUE(reporter.IsFinished());

    reporter.Reset();
    EXPECT_EQ(reporter.Percent(), 0.0);
    EXPECT_FALSE(reporter.IsFinished());
    EXPECT_FALSE(reporter.Aborted());
}

// The environment loader's nine steps, each through a sub-reporter of one ninth.
TEST(BasicProgressReporter, NinthsOfASubReporterReachTheHost)
{
    ClockedReporter reporter;
    reporter.Report(0, 9);
    for (int step = 0; step < 9; ++step) {
        // Each sub-reporter covers one ninth starting at its step: step 4 with face 3 of 6 gives
        // (4 + 0.5) / 9, which is 50 percent.
        CSubProgressReporter sub(&reporter, step, 9, 1, 9);
        for (int face = 0; face < 6; ++face) {
            // Ten milliseconds is the smallest gap after which a report is stored; with less, the
            // host would still read the previous face's value.
            g_nowMicroseconds += 10000;
            sub.Report(face, 6);
            EXPECT_NEAR(reporter.Percent(), (step + face / 6.0) / 9.0 * 100.0, 1e-9);
        }
    }
    // The last face report leaves the host at (8 + 5/6) / 9, about 98.1 percent, so the 100 comes
    // from finishing alone.
    reporter.Finish();
    EXPECT_EQ(reporter.Percent(), 100.0);
}

// What the host polls after an environment load returned: a load that failed still
// finishes the reporter; one that threw leaves it where it was.
TEST(BasicProgressReporter, EnvironmentLoadsFinishTheirReporter)
{
    using namespace EnvironmentPackageTest;
    struct Case {
        const char* name;
        void (*change)(EnvironmentPackage&);
        bool result, finished;
    };
    const Case cases[] = {
        {"whole", [](EnvironmentPackage&) {}, true, true},
        {"no spectrum", [](EnvironmentPackage& p) { p.Remove("spectrum_00.png"); }, false, true},
        {"no sky face", [](EnvironmentPackage& p) { p.Remove("zneg.jpg"); }, false, true},
        {"member that throws",
         [](EnvironmentPackage& p) {
             // Adds the spectrum to the damaged members without clearing a mark another member
             // already has.
             for (PackageMember& member : p.members)
                 member.damaged = member.damaged || member.name == "spectrum_00.png";
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvironmentPackage package = FullEnvironment();
        c.change(package);
        Bytes bytes = package.Write();
        BasicProgressReporter reporter;
        reporter.SetClock(nullptr);
        CEnvironmentLoader loader(CPtr<ImageLoader>(new JpegLoader), CPtr<ImageLoader>(new PNGLoader));
        CPtr<CCanvasU8> faces[6];
        float boxSize = 0;
        EXPECT_EQ(loader.LoadFromMemory(&bytes, faces, &boxSize, nullptr, &reporter), c.result);
        EXPECT_EQ(reporter.IsFinished(), c.finished);
        if (c.finished)
            EXPECT_EQ(reporter.Percent(), 100.0);
        else
            EXPECT_LT(reporter.Percent(), 100.0);
        // Among these cases only the load that threw sets the abort flag; a load that merely
        // failed looks finished to the host, and its result has to be read from the return value.
        EXPECT_EQ(reporter.Aborted(), !c.finished);
    }
}

// Host threads poll while engine threads report: a poller that sees the finished flag sees
// 100, and no poll ever sees a value outside 0..100.
TEST(BasicProgressReporterThreads, PollerThatSeesFinishedSeesOneHundred)
{
    // A reporter goes from unfinished to finished once here, so many of them give the pollers many
    // chances to hit that moment.
    constexpr int kReporters = 2000;
    std::vector<std::unique_ptr<BasicProgressReporter>> reporters;
    for (int i = 0; i < kReporters; ++i)
        reporters.push_back(std::make_unique<BasicProgressReporter>());
    std::atomic<bool> done{false};
    std::atomic<int> violations{0};
    std::vector<std::thread> pollers;
    for (int p = 0; p < 3; ++p) {
        pollers.emplace_back([&] {
            while (!done.load()) {
                for (const auto& reporter : reporters) {
                    // The flag has to be read before the percentage. The other way round, a poller
                    // could read 33.3, have the engine finish in between, then see the flag and
                    // count a violation that never happened.
                    const bool finished = reporter->IsFinished();
                    const double percent = reporter->Percent();
                    if ((finished && percent != 100.0) || percent < 0.0 || percent > 100.0)
                        ++violations;
                }
            }
        });
    }
    std::thread engine([&] {
        for (auto& reporter : reporters) {
            reporter->Report(1, 3);
            reporter->Finish();
        }
    });
    engine.join();
    // Set only after the engine thread has ended, so the pollers keep reading through all of its
    // writes.
    done = true;
    for (std::thread& poller : pollers)
        poller.join();
    EXPECT_EQ(violations.load(), 0);
    for (const auto& reporter : reporters)
        EXPECT_TRUE(reporter->IsFinished());
}

// One reporter shared by the engine threads of several engines.
TEST(BasicProgressReporterThreads, SeveralEnginesReportIntoOneReporter)
{
    BasicProgressReporter reporter;
    std::atomic<bool> stop{false};
    std::atomic<int> outside{0};
    std::thread host([&] {
        while (!stop.load()) {
            const double percent = reporter.Percent();
            // NaN compares false with both bounds, so it needs its own test.
            if (percent < 0.0 || percent > 100.0 || std::isnan(percent))
                ++outside;
        }
    });
    std::vector<std::thread> engines;
    for (int e = 0; e < 4; ++e) {
        engines.emplace_back([&reporter, e] {
            for (int i = 0; i < 20000; ++i) {
                // Runs from -3 to 100 across the four engines; i = 0 in the last one reports -3,
                // which has to be clamped to 0.
                reporter.Report(i % 101 - e, 100);
                // True at 4999, 9999, 14999 and 19999, so each engine finishes and resets four
                // times while the others are still reporting.
                if (i % 5000 == 4999) {
                    reporter.Finish();
                    reporter.Reset();
                }
            }
        });
    }
    for (std::thread& engine : engines)
        engine.join();
    stop = true;
    host.join();
    EXPECT_EQ(outside.load(), 0);
    // Which report was stored last depends on the scheduling, so a definite value can be expected
    // only after this call, with the threads joined.
    reporter.Finish();
    EXPECT_EQ(reporter.Percent(), 100.0);
    EXPECT_TRUE(reporter.IsFinished());
}
