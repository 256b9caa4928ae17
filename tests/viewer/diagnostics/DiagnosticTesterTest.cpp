/*
 * Runs a DiagnosticTester against the real machine. Since the hardware differs, many expected
 * values are taken from the system functions or recomputed with DiagnosticVerdicts, and fixed
 * codes are used only where the supported test setup must pass. A second test shares one tester
 * between two threads.
 */
#include "viewer/diagnostics/DiagnosticTester.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/system/SystemInformation.h"
#include "viewer/diagnostics/DiagnosticVerdicts.h"

using namespace OrvalisSDK;

// The real probe on this machine's driver (llvmpipe in CI, through the offscreen context).
TEST(DiagnosticTester, ProbesTheMachineAndItsDriver)
{
    DiagnosticTester tester;
    EXPECT_EQ(tester.Memory(), TotalPhysicalMemoryMB());
    // Feeds the same amount to the verdict function, so this checks the wiring; the limits have
    // their own tests.
    EXPECT_EQ(tester.MemoryTest(), DiagnosticVerdicts::MemoryVerdict(TotalPhysicalMemoryMB()));
    EXPECT_EQ(tester.VideoMemory(), VideoMemoryMB());  // -1 under software rendering
    EXPECT_EQ(tester.VideoMemoryTest(), DiagnosticVerdicts::VideoMemoryVerdict(VideoMemoryMB()));

    EXPECT_EQ(tester.OSTest(), 0);
    EXPECT_EQ(tester.OSName(), L"Linux");
    EXPECT_EQ(tester.OSVersion(), OSVersionText());

    const std::wstring vendor = tester.VendorName();
    const std::wstring renderer = tester.Renderer();
    // Without a driver the checks below would fail for that one reason, so the test ends here with
    // a message.
    ASSERT_FALSE(vendor.empty()) << "no GL driver could be reached";
    EXPECT_FALSE(renderer.empty());
    // The code follows the driver: a vendor of Mesa with an llvmpipe renderer gives 3, while an
    // NVIDIA board gives 0.
    EXPECT_EQ(tester.DriverTest(), DiagnosticVerdicts::DriverVerdict(vendor, renderer, {L"ATI", L"NVIDIA"}));
    EXPECT_EQ(tester.OGLVersionTest(), 0);
    EXPECT_FALSE(tester.OGLVersion().empty());

    // Mesa's software rasteriser offers everything the engine needs.
    EXPECT_GE(tester.NumTexUnits(), 4);
    EXPECT_EQ(tester.TextureUnitsTest(), 0);
    EXPECT_EQ(tester.MultitexturingSupportTest(), 0);
    EXPECT_EQ(tester.ShaderSupportTest(), 0);
    EXPECT_EQ(tester.CubeMappingSupportTest(), 0);
    EXPECT_EQ(tester.SupportTest(), 0);
    EXPECT_EQ(tester.FeatureTest(), tester.AntialiasingSupportTest());

    EXPECT_EQ(tester.NumSupportedChipsets(), 2);
    EXPECT_EQ(tester.SupportedChipset(0), L"ATI");
    EXPECT_EQ(tester.SupportedChipset(1), L"NVIDIA");
    // Both sides of the range 0 to 1 give an empty name instead of failing.
    EXPECT_EQ(tester.SupportedChipset(2), L"");
    EXPECT_EQ(tester.SupportedChipset(-1), L"");
}

TEST(DiagnosticTesterThreads, OneTesterFromTwoThreads)
{
    DiagnosticTester tester;
    // Read before the threads start, so they share a finished string and compare each later answer
    // with it.
    const std::wstring vendor = tester.VendorName();
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&tester, &vendor] {
            for (int i = 0; i < 5; ++i) {
                // The results are dropped on purpose: these calls are here to overlap with those
                // of the other thread.
                tester.DriverTest();
                tester.OGLVersionTest();
                tester.OSTest();
                EXPECT_EQ(tester.VendorName(), vendor);
                EXPECT_FALSE(tester.OGLVersion().empty());
            }
        });
    // The threads hold references to tester and vendor, so they must end before this scope does.
    for (std::thread& thread : threads)
        thread.join();
}
