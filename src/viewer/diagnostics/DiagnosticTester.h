#pragma once
// Measures the machine against the engine's requirements for the host before it opens a
// viewer: memory, video memory, the GL driver's capabilities (probed once through a
// temporary context), the operating system and the driver's identification. Works on the
// calling thread and needs no engine. Texts and numbers are kept and refreshed whenever a
// test runs again. One tester may be used from several host threads: its tests run one at
// a time.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace OrvalisSDK {

class CRenderSupport;

class DiagnosticTester {
public:
    // Runs every probe now.
    DiagnosticTester();
    ~DiagnosticTester();
    DiagnosticTester(const DiagnosticTester&) = delete;
    DiagnosticTester& operator=(const DiagnosticTester&) = delete;

    // Verdicts (DiagnosticVerdicts codes).
    int32_t MemoryTest();
    int32_t VideoMemoryTest();
    int32_t TextureUnitsTest();
    int32_t MultitexturingSupportTest();
    int32_t ShaderSupportTest();
    int32_t CubeMappingSupportTest();
    int32_t AntialiasingSupportTest();
    int32_t SupportTest();
    int32_t FeatureTest();
    int32_t OSTest();
    int32_t DriverTest();
    int32_t OGLVersionTest();

    // Stored values; a value not yet known is measured first.
    int32_t Memory();
    int32_t VideoMemory();  // -1: unknown
    int32_t NumTexUnits();
    std::wstring OSName();
    std::wstring OSVersion();
    std::wstring VendorName();
    std::wstring Renderer();
    std::wstring OGLVersion();

    int32_t NumSupportedChipsets();
    // The chipset name at index 0 or 1; empty for any other index.
    std::wstring SupportedChipset(int32_t index);

private:
    int32_t MemoryTestLocked();
    int32_t VideoMemoryTestLocked();
    int32_t TextureUnitsTestLocked();
    int32_t OSTestLocked();
    int32_t DriverTestLocked();
    int32_t OGLVersionTestLocked();

    std::mutex m_lock;
    std::unique_ptr<CRenderSupport> m_support;
    std::vector<std::wstring> m_chipsets;
    std::wstring m_osName;
    std::wstring m_osVersion;
    std::wstring m_glVendor;
    std::wstring m_glRenderer;
    std::wstring m_glVersion;
    int32_t m_memoryMB = 0;
    int32_t m_videoMemoryMB = 0;
    int32_t m_textureUnits = 0;
};

}  // namespace OrvalisSDK
