/*
 * Checks the verdict functions with tables of inputs and expected codes, without probing a
 * machine. Code 0 is a pass, and 2, 3 and 4 are the other outcomes. The cases sit on both sides of
 * each limit, and each table loop streams its input so that a failure names the row.
 */
#include "viewer/diagnostics/DiagnosticVerdicts.h"

#include <gtest/gtest.h>

#include "core/system/SystemInformation.h"

using namespace OrvalisSDK;
using V = DiagnosticVerdicts;

// Each value goes through all three amount checks, so one row holds three expected codes.
TEST(DiagnosticVerdicts, AmountsAgainstRequirements)
{
    struct Case {
        int32_t value, memory, video, units;
    };
    // The rows step over the limits: 3 to 4 for texture units, 127 to 128 for video memory and
    // 1023 to 1024 for memory. As unsigned, -1 is 4294967295 and passes both memory checks, yet it
    // still fails as a number of units.
    const Case cases[] = {
        {-1, 0, 0, 4},  // unknown amounts pass (compared unsigned)
        {0, 2, 2, 4},   {3, 2, 2, 4},    {4, 2, 2, 0},    {127, 2, 2, 0},
        {128, 2, 0, 0}, {1023, 2, 0, 0}, {1024, 0, 0, 0}, {65536, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(V::MemoryVerdict(c.value), c.memory) << c.value;
        EXPECT_EQ(V::VideoMemoryVerdict(c.value), c.video) << c.value;
        EXPECT_EQ(V::TextureUnitVerdict(c.value), c.units) << c.value;
    }
    // Four units and both flags are needed together; eight units do not make up for a false flag.
    EXPECT_EQ(V::SupportVerdict(4, true, true), 0);
    EXPECT_EQ(V::SupportVerdict(3, true, true), 4);
    EXPECT_EQ(V::SupportVerdict(8, false, true), 4);
    EXPECT_EQ(V::SupportVerdict(8, true, false), 4);
    EXPECT_EQ(V::FeatureVerdict(true, true), 0);
    EXPECT_EQ(V::FeatureVerdict(false, true), 4);
    EXPECT_EQ(V::FeatureVerdict(true, false), 4);
    // Zero and negative values fail, and 1 is already enough.
    EXPECT_EQ(V::OGLVersionVerdict(0), 4);
    EXPECT_EQ(V::OGLVersionVerdict(-1), 4);
    EXPECT_EQ(V::OGLVersionVerdict(1), 0);
}

TEST(DiagnosticVerdicts, OperatingSystemCodes)
{
    struct Case {
        int32_t code;
        const wchar_t* name;
        int32_t verdict;
    };
    // An unknown release of a known family gives 3, but a wholly unknown system gives 4. Codes
    // outside the table, such as -1 and 15, are treated like code 3.
    const Case cases[] = {
        {0, L"Windows 2000", 0},    {1, L"Windows XP", 0},      {2, L"Windows Server 2003", 0},
        {3, L"Unknown", 4},         {4, L"Windows 98", 4},      {5, L"Windows Me", 4},
        {6, L"Windows NT", 4},      {7, L"Windows Vista", 0},   {8, L"Windows 7", 0},
        {9, L"Windows Unknown", 3}, {10, L"Mac OS Old", 4},     {11, L"Mac OS9", 4},
        {12, L"Mac OSX", 0},        {13, L"Mac OS Unknown", 3}, {OS_CODE_LINUX, L"Linux", 0},
        {-1, L"Unknown", 4},        {15, L"Unknown", 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(V::OSName(c.code), c.name) << c.code;
        EXPECT_EQ(V::OSVerdict(c.code), c.verdict) << c.code;
    }
}

TEST(DiagnosticVerdicts, DriverVendorsAsWholeWordsInAnyCase)
{
    const std::vector<std::wstring> chipsets = V::SupportedChipsets();
    // The driver cases below use this list, so a wrong one stops the test before it causes
    // misleading failures.
    ASSERT_EQ(chipsets, (std::vector<std::wstring>{L"ATI", L"NVIDIA"}));
    struct Case {
        const wchar_t* vendor;
        const wchar_t* renderer;
        int32_t verdict;
    };
    // A Microsoft vendor or the exact renderer "GDI Generic" gives 4 even when the vendor is
    // NVIDIA, so these are decided ahead of the chipset match. A vendor that matches nothing gives
    // 3, and so does "MicrosoftX", which is not the whole word.
    const Case cases[] = {
        {L"NVIDIA Corporation", L"GeForce GTX 1080/PCIe/SSE2", 0},
        {L"nvidia corporation", L"", 0},
        {L"ATI Technologies Inc.", L"Radeon", 0},
        {L"Intel", L"Intel(R) HD Graphics", 3},
        {L"Intel Corporation", L"", 3},
        {L"CORPORATION", L"", 3},  // holds the letters "ATI" inside a word
        {L"Mesa", L"llvmpipe (LLVM 15.0.6, 256 bits)", 3},
        {L"", L"", 3},
        {L"Microsoft Corporation", L"GDI Generic", 4},
        {L"MICROSOFT CORPORATION", L"", 4},
        {L"NVIDIA Corporation", L"GDI Generic", 4},
        {L"NVIDIA Corporation", L"gdi generic", 4},
        {L"NVIDIA Corporation", L"GDI Generic Plus", 0},  // equality, not containment
        {L"MicrosoftX", L"", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(V::DriverVerdict(c.vendor, c.renderer, chipsets), c.verdict)
            << c.vendor << " / " << c.renderer;
    // Before the chipset names are filled in (during construction) nothing can pass.
    EXPECT_EQ(V::DriverVerdict(L"NVIDIA Corporation", L"", {}), 3);
}
