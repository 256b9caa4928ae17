/*
 * Grades the machine by passing measured values to the static functions of DiagnosticVerdicts and
 * keeps the measurements, so the getters can answer without probing again. The constructor builds
 * the capability record m_support once; the capability tests only read its fields, while the
 * memory, system and driver tests measure afresh on each call. Public methods that touch members
 * take m_lock and then work directly or through a helper ending in Locked, which expects the lock
 * to be held. The mutex is not recursive, so such a helper must not call a public method.
 */
#include "viewer/diagnostics/DiagnosticTester.h"

#include "core/system/SystemInformation.h"
#include "render/gl/CDummyGLContext.h"
#include "render/gl/CRenderInitOptions.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CRenderTestResults.h"
#include "render/gl/GLDriverText.h"
#include "scene/shading/CGfxOverrides.h"
#include "viewer/diagnostics/DiagnosticVerdicts.h"

namespace OrvalisSDK {

using Verdicts = DiagnosticVerdicts;

DiagnosticTester::DiagnosticTester()
{
    const CRenderInitOptions options;
    const CGfxOverrides overrides = CGfxOverrides::Create();
    const CRenderTestResults results;
    {
        // The capability record is built while this temporary context exists. The inner block ends
        // the context's life before the driver and version tests below create contexts of their
        // own.
        CDummyGLContext context;
        m_support.reset(new CRenderSupport(options, overrides, results));
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // The verdicts of these three calls are dropped; they run here for the texts they store. That
    // is why the driver test can come before m_chipsets is filled, as the list affects only its
    // verdict.
    OSTestLocked();
    DriverTestLocked();
    OGLVersionTestLocked();
    m_memoryMB = TotalPhysicalMemoryMB();
    m_videoMemoryMB = VideoMemoryMB();
    m_textureUnits = m_support->NUM_TEXTURE_UNITS;
    m_chipsets = Verdicts::SupportedChipsets();
}

DiagnosticTester::~DiagnosticTester() = default;

int32_t DiagnosticTester::MemoryTestLocked()
{
    m_memoryMB = TotalPhysicalMemoryMB();
    return Verdicts::MemoryVerdict(m_memoryMB);
}

int32_t DiagnosticTester::VideoMemoryTestLocked()
{
    m_videoMemoryMB = VideoMemoryMB();
    return Verdicts::VideoMemoryVerdict(m_videoMemoryMB);
}

int32_t DiagnosticTester::TextureUnitsTestLocked()
{
    m_textureUnits = m_support->NUM_TEXTURE_UNITS;
    return Verdicts::TextureUnitVerdict(m_textureUnits);
}

int32_t DiagnosticTester::OSTestLocked()
{
    int major = 0, minor = 0;
    // The code selects both name and verdict, while major and minor serve only the version text:
    // 10 and 5 become "10.5".
    const int32_t code = GetOSVersionCode(major, minor);
    m_osName = Verdicts::OSName(code);
    // This platform reports its kernel release; the others their major.minor number.
    m_osVersion =
        code == OS_CODE_LINUX ? OSVersionText() : std::to_wstring(major) + L"." + std::to_wstring(minor);
    return Verdicts::OSVerdict(code);
}

int32_t DiagnosticTester::DriverTestLocked()
{
    // Needs its own context because the vendor and renderer texts are read from the current one.
    // The vendor is cleared first, so without a valid context it stays empty and a vendor left
    // from an earlier run cannot earn a pass.
    CDummyGLContext context;
    m_glVendor.clear();
    if (context.IsValid()) {
        m_support->Vendor();
        CurrentGLVendorText(m_glVendor);
        CurrentGLRendererText(m_glRenderer);
    }
    return Verdicts::DriverVerdict(m_glVendor, m_glRenderer, m_chipsets);
}

int32_t DiagnosticTester::OGLVersionTestLocked()
{
    CDummyGLContext context;
    // Without a context there is no version to read: the stored text is emptied and major version
    // 0 is graded, which fails.
    if (!context.IsValid()) {
        m_glVersion.clear();
        return Verdicts::OGLVersionVerdict(0);
    }
    int32_t major = 0, minor = 0, release = 0;
    m_glVersion = m_support->Version(major, minor, release);
    return Verdicts::OGLVersionVerdict(major);
}

int32_t DiagnosticTester::MemoryTest()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return MemoryTestLocked();
}

int32_t DiagnosticTester::VideoMemoryTest()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return VideoMemoryTestLocked();
}

int32_t DiagnosticTester::TextureUnitsTest()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return TextureUnitsTestLocked();
}

int32_t DiagnosticTester::MultitexturingSupportTest()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Reads a flag recorded at construction, so repeated calls give the same answer without
    // creating a context. The shader, cube map and antialiasing tests work the same way.
    return Verdicts::CapabilityVerdict(m_support->MULTITEXTURE);
}

int32_t DiagnosticTester::ShaderSupportTest()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return Verdicts::CapabilityVerdict(m_support->PROGRAMS);
}

int32_t DiagnosticTester::CubeMappingSupportTest()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return Verdicts::CapabilityVerdict(m_support->CUBEMAP);
}

int32_t DiagnosticTester::AntialiasingSupportTest()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return Verdicts::CapabilityVerdict(m_support->MULTISAMPLE);
}

int32_t DiagnosticTester::SupportTest()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_textureUnits = m_support->NUM_TEXTURE_UNITS;
    // Combines the three hard requirements; one that is missing fails the whole test. Cube maps
    // and multisampling are left to FeatureTest.
    return Verdicts::SupportVerdict(m_textureUnits, m_support->MULTITEXTURE, m_support->PROGRAMS);
}

int32_t DiagnosticTester::FeatureTest()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return Verdicts::FeatureVerdict(m_support->MULTISAMPLE, m_support->CUBEMAP);
}

int32_t DiagnosticTester::OSTest()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return OSTestLocked();
}

int32_t DiagnosticTester::DriverTest()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return DriverTestLocked();
}

int32_t DiagnosticTester::OGLVersionTest()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return OGLVersionTestLocked();
}

int32_t DiagnosticTester::Memory()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Zero marks a value not yet measured, so a measurement that itself yields 0 is repeated on
    // the next call.
    if (m_memoryMB == 0)
        m_memoryMB = TotalPhysicalMemoryMB();
    return m_memoryMB;
}

int32_t DiagnosticTester::VideoMemory()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Only 0 triggers a new measurement. The unknown amount, -1, counts as an answer and is
    // returned as stored.
    if (m_videoMemoryMB == 0)
        m_videoMemoryMB = VideoMemoryMB();
    return m_videoMemoryMB;
}

int32_t DiagnosticTester::NumTexUnits()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_textureUnits == 0)
        m_textureUnits = m_support->NUM_TEXTURE_UNITS;
    return m_textureUnits;
}

std::wstring DiagnosticTester::OSName()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // An unrecognised system is stored as "Unknown", which is not empty, so it does not cause
    // another probe.
    if (m_osName.empty())
        OSTestLocked();
    return m_osName;
}

std::wstring DiagnosticTester::OSVersion()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_osVersion.empty())
        OSTestLocked();
    return m_osVersion;
}

std::wstring DiagnosticTester::VendorName()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // An empty vendor means no text was obtained, for instance because no context could be made.
    // Each call then tries again with a new context, and the result may still be empty.
    if (m_glVendor.empty())
        DriverTestLocked();
    return m_glVendor;
}

std::wstring DiagnosticTester::Renderer()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_glRenderer.empty())
        DriverTestLocked();
    return m_glRenderer;
}

std::wstring DiagnosticTester::OGLVersion()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A failed version test leaves the text empty, so the next call probes again.
    if (m_glVersion.empty())
        OGLVersionTestLocked();
    return m_glVersion;
}

int32_t DiagnosticTester::NumSupportedChipsets()
{
    // Takes no lock because it counts a freshly built list and touches no member.
    return static_cast<int32_t>(DiagnosticVerdicts::SupportedChipsets().size());
}

std::wstring DiagnosticTester::SupportedChipset(int32_t index)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The sign is checked before the cast, since a negative index would turn into a huge unsigned
    // number.
    if (index < 0 || static_cast<size_t>(index) >= m_chipsets.size())
        return std::wstring();
    return m_chipsets[static_cast<size_t>(index)];
}

}  // namespace OrvalisSDK
