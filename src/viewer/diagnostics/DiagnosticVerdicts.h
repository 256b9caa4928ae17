#pragma once
// The fixed requirements the diagnostics grade a machine against, and the grading itself:
// pure functions of the measured values, so every verdict can be checked without the
// machine in question.

#include <cstdint>
#include <string>
#include <vector>

namespace OrvalisSDK {

class DiagnosticVerdicts {
public:
    // Verdict codes, the higher the worse; a combined test answers the worst of its parts.
    enum EVerdict : int32_t {
        VERDICT_PASS = 0,
        VERDICT_WARNING = 2,  // below the recommended amount
        VERDICT_UNKNOWN = 3,  // the system could not be identified
        VERDICT_FAIL = 4
    };

    static constexpr int32_t kMemoryRequirementMB = 1024;
    static constexpr int32_t kVideoMemoryRequirementMB = 128;
    static constexpr int32_t kTextureUnitRequirement = 4;

    // "ATI", "NVIDIA", in this order.
    static std::vector<std::wstring> SupportedChipsets();

    // Amounts compare as unsigned numbers, so an unknown amount (-1) passes and 0 warns.
    static int32_t MemoryVerdict(int32_t megabytes);
    static int32_t VideoMemoryVerdict(int32_t megabytes);
    static int32_t TextureUnitVerdict(int32_t units);
    static int32_t SupportVerdict(int32_t units, bool multitexture, bool programs);
    static int32_t FeatureVerdict(bool multisample, bool cubeMaps);
    static int32_t CapabilityVerdict(bool present) { return present ? VERDICT_PASS : VERDICT_FAIL; }
    static int32_t OGLVersionVerdict(int32_t major) { return major <= 0 ? VERDICT_FAIL : VERDICT_PASS; }

    // The name and verdict of an operating-system code (Windows and macOS versions, and
    // Linux, which is supported); other codes are "Unknown" and fail.
    static std::wstring OSName(int32_t code);
    static int32_t OSVerdict(int32_t code);

    // Fails the stand-in driver of the other system (vendor Microsoft, renderer "GDI Generic");
    // passes a vendor naming a supported chipset; else unknown. Names match as whole words in any
    // case ("NVIDIA Corporation" names NVIDIA, "Intel Corporation" does not name ATI).
    static int32_t DriverVerdict(const std::wstring& vendor, const std::wstring& renderer,
                                 const std::vector<std::wstring>& chipsets);

    // Whether word occurs in text as a whole word (runs of letters and digits), ignoring case.
    static bool ContainsWord(const std::wstring& text, const std::wstring& word);
};

}  // namespace OrvalisSDK
