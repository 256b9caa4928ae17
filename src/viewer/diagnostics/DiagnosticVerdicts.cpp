/*
 * Turns measured values into verdict codes without keeping any state. Systems are looked up in a
 * constant table, amounts and capabilities are compared with fixed limits, and driver names are
 * matched as whole words after conversion to upper case. Combined verdicts take the maximum of
 * their parts, which works only while a higher code means a worse result.
 */
#include "viewer/diagnostics/DiagnosticVerdicts.h"

#include <algorithm>
#include <cwctype>

#include "core/system/SystemInformation.h"

namespace OrvalisSDK {

namespace {

// One table row, tying a system code to its display name and verdict so that the two cannot drift
// apart.
struct OSEntry {
    int32_t code;
    const wchar_t* name;
    int32_t verdict;
};

// Searched by code and not by position, so gaps in the numbering do no harm. The two rows for
// unidentified versions answer VERDICT_UNKNOWN, whereas a code with no row at all fails.
const OSEntry kOSTable[] = {
    {0, L"Windows 2000", DiagnosticVerdicts::VERDICT_PASS},
    {1, L"Windows XP", DiagnosticVerdicts::VERDICT_PASS},
    {2, L"Windows Server 2003", DiagnosticVerdicts::VERDICT_PASS},
    {4, L"Windows 98", DiagnosticVerdicts::VERDICT_FAIL},
    {5, L"Windows Me", DiagnosticVerdicts::VERDICT_FAIL},
    {6, L"Windows NT", DiagnosticVerdicts::VERDICT_FAIL},
    {7, L"Windows Vista", DiagnosticVerdicts::VERDICT_PASS},
    {8, L"Windows 7", DiagnosticVerdicts::VERDICT_PASS},
    {9, L"Windows Unknown", DiagnosticVerdicts::VERDICT_UNKNOWN},
    {10, L"Mac OS Old", DiagnosticVerdicts::VERDICT_FAIL},
    {11, L"Mac OS9", DiagnosticVerdicts::VERDICT_FAIL},
    {12, L"Mac OSX", DiagnosticVerdicts::VERDICT_PASS},
    {13, L"Mac OS Unknown", DiagnosticVerdicts::VERDICT_UNKNOWN},
    {OS_CODE_LINUX, L"Linux", DiagnosticVerdicts::VERDICT_PASS},
};

// The returned pointer refers to the constant table and stays valid for the whole run; null means
// the code has no row.
const OSEntry* FindOS(int32_t code)
{
    for (const OSEntry& entry : kOSTable)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

// Converts one character at a time, so the length is unchanged. The mapping follows the current C
// locale.
std::wstring Upper(const std::wstring& text)
{
    std::wstring upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); });
    return upper;
}

bool IsWordCharacter(wchar_t c)
{
    return std::iswalnum(static_cast<wint_t>(c)) != 0;
}

}  // namespace

std::vector<std::wstring> DiagnosticVerdicts::SupportedChipsets()
{
    return {L"ATI", L"NVIDIA"};
}

int32_t DiagnosticVerdicts::MemoryVerdict(int32_t megabytes)
{
    // As an unsigned number, -1 becomes 4294967295 and passes the limit of 1024, while 1023 gives
    // a warning.
    return static_cast<uint32_t>(megabytes) < uint32_t(kMemoryRequirementMB) ? VERDICT_WARNING : VERDICT_PASS;
}

int32_t DiagnosticVerdicts::VideoMemoryVerdict(int32_t megabytes)
{
    return static_cast<uint32_t>(megabytes) < uint32_t(kVideoMemoryRequirementMB) ? VERDICT_WARNING
                                                                                  : VERDICT_PASS;
}

int32_t DiagnosticVerdicts::TextureUnitVerdict(int32_t units)
{
    // Compared as signed numbers, unlike the memory amounts, so a negative count fails. Three
    // units fail and four pass.
    return units < kTextureUnitRequirement ? VERDICT_FAIL : VERDICT_PASS;
}

int32_t DiagnosticVerdicts::SupportVerdict(int32_t units, bool multitexture, bool programs)
{
    // Each part is either 0 or 4, so the result is 4 as soon as one requirement is missing, and 0
    // otherwise.
    return std::max(
        {TextureUnitVerdict(units), CapabilityVerdict(multitexture), CapabilityVerdict(programs)});
}

int32_t DiagnosticVerdicts::FeatureVerdict(bool multisample, bool cubeMaps)
{
    return std::max(CapabilityVerdict(multisample), CapabilityVerdict(cubeMaps));
}

std::wstring DiagnosticVerdicts::OSName(int32_t code)
{
    const OSEntry* entry = FindOS(code);
    return entry != nullptr ? entry->name : L"Unknown";
}

int32_t DiagnosticVerdicts::OSVerdict(int32_t code)
{
    const OSEntry* entry = FindOS(code);
    return entry != nullptr ? entry->verdict : VERDICT_FAIL;
}

bool DiagnosticVerdicts::ContainsWord(const std::wstring& text, const std::wstring& word)
{
    const std::wstring upperWord = Upper(word);
    // An empty word matches nothing.
    if (upperWord.empty())
        return false;
    const std::wstring upperText = Upper(text);
    size_t i = 0;
    while (i < upperText.size()) {
        // Each round skips separators, then measures one run of letters and digits from i to end.
        // For "ATI Technologies Inc." the first run is 0 to 3, which equals "ATI". Trailing
        // separators leave end equal to i, and the loop then stops.
        while (i < upperText.size() && !IsWordCharacter(upperText[i]))
            ++i;
        size_t end = i;
        while (end < upperText.size() && IsWordCharacter(upperText[end]))
            ++end;
        // The whole run is compared, so a longer run that merely contains the word does not match.
        // A word that itself holds a space or hyphen cannot match.
        if (end > i && upperText.compare(i, end - i, upperWord) == 0)
            return true;
        i = end;
    }
    return false;
}

int32_t DiagnosticVerdicts::DriverVerdict(const std::wstring& vendor, const std::wstring& renderer,
                                          const std::vector<std::wstring>& chipsets)
{
    // The other system's stand-in driver offers OpenGL 1.1 alone: the engine cannot run on it.
    if (ContainsWord(vendor, L"MICROSOFT") || Upper(renderer) == L"GDI GENERIC")
        return VERDICT_FAIL;
    for (const std::wstring& chipset : chipsets)
        if (ContainsWord(vendor, chipset))
            return VERDICT_PASS;
    return VERDICT_UNKNOWN;
}

}  // namespace OrvalisSDK
