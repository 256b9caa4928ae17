/*
 * Turns raw platform readings into the engine's units and text: byte counts become whole
 * megabytes, UTF-8 strings become wide strings, and the kernel release becomes version numbers.
 * Text that does not decode is caught here and replaced by a fallback, so the caller sees a plain
 * result. The home folder and video memory lookups are split in two: one function gathers the
 * facts from the platform, and another applies the rule to the values it is given.
 */
#include "core/system/SystemInformation.h"

#include "core/text/Strings.h"
#include "platform/SystemInfo.h"

#include <climits>
#include <cstdint>

namespace OrvalisSDK {

std::wstring TempFolderPath()
{
    const std::string folder = Platform::TempFolderCandidate();
    if (Platform::IsDirectory(folder)) {
        try {
            std::wstring result = Utf8ToWide(folder);
            if (result.back() != L'/')
                result += L'/';
            return result;
        } catch (...) {
            // A folder name that is not UTF-8 cannot be carried as engine text.
        }
    }
    // A missing directory and an undecodable name both end here, so callers get the same error
    // number for either.
    Platform::SetErrorNumber(Platform::NotADirectoryError());
    return std::wstring();
}

int TotalPhysicalMemoryMB()
{
    const std::uint64_t megabytes = Platform::PhysicalMemoryBytes() >> 20;
    // The comparison is made in 64 bits before the cast, because narrowing a huge count first
    // could give a negative or small number.
    return megabytes > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(megabytes);
}

std::uint64_t PeakResidentMB()
{
    return Platform::PeakResidentBytes() >> 20;
}

std::wstring HomeFolderFrom(const char* home, const std::string& root)
{
    if (home) {
        try {
            return Utf8ToWide(home);
        } catch (...) {
            // A home folder that is not UTF-8 cannot be carried as engine text: the root serves.
        }
    }
    try {
        return Utf8ToWide(root);
    } catch (...) {
        return L"/";
    }
}

std::wstring HomeFolderPath()
{
    const std::string home = Platform::EnvironmentValue("HOME");
    // The separate presence test keeps a HOME that is set but empty apart from an unset one: only
    // the unset one becomes null and falls back to the root.
    return HomeFolderFrom(Platform::HasEnvironmentValue("HOME") ? home.c_str() : nullptr,
                          Platform::WorkingPathRoot());
}

std::uint64_t ChooseVideoMemoryBytes(const std::vector<std::vector<VideoRendererFacts>>& displays)
{
    std::uint64_t result = 0;
    for (const std::vector<VideoRendererFacts>& renderers : displays) {
        for (const VideoRendererFacts& renderer : renderers) {
            if (!renderer.accelerated)
                continue;
            if (renderer.videoMemoryBytes > 0)
                result = renderer.videoMemoryBytes;
            // Stands outside the size test, so an accelerated renderer that reports 0 bytes still
            // ends the search of its display, and the answer from an earlier display stays.
            break;
        }
    }
    return result;
}

int VideoMemoryMBFromBytes(std::uint64_t bytes)
{
    // Only an exact 0 gives -1; a size under one megabyte is shifted down to 0.
    if (bytes == 0)
        return -1;
    const std::uint64_t megabytes = bytes >> 20;
    return megabytes > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(megabytes);
}

int VideoMemoryMB()
{
    std::vector<std::vector<VideoRendererFacts>> displays;
    // Each board is entered as a display with a single renderer, so the last accelerated board
    // that reports memory gives the answer.
    for (const Platform::GraphicsBoard& board : Platform::GraphicsBoards())
        displays.push_back({VideoRendererFacts{board.accelerated, board.videoMemoryBytes}});
    return VideoMemoryMBFromBytes(ChooseVideoMemoryBytes(displays));
}

bool IsIntelProcessor()
{
    return false;
}

namespace {
// Reads the leading decimal number at text[at], moving at past it; 0 when there is none.
int ReadNumber(const std::string& text, std::string::size_type& at)
{
    long value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // The largest value that passes is 214748363, giving at most 214748363 * 10 + 9 =
        // 2147483639, which fits an int. Later digits are dropped but still stepped over, so at
        // ends up behind the whole number.
        if (value < INT_MAX / 10)
            value = value * 10 + (text[at] - '0');
        ++at;
    }
    return static_cast<int>(value);
}
}  // namespace

int GetOSVersionCode(int& major, int& minor, int* third)
{
    major = 0;
    minor = 0;
    if (third)
        *third = 0;
    const std::string release = Platform::KernelRelease();
    int* const outputs[] = {&major, &minor, third};
    std::string::size_type at = 0;
    for (int* output : outputs) {
        const int value = ReadNumber(release, at);
        if (output)
            *output = value;
        // Parts that are not reached keep the 0 set above: "6.1-rc2" stops at the dash with major
        // 6, minor 1 and third 0.
        if (at >= release.size() || release[at] != '.')
            break;
        ++at;
    }
    return OS_CODE_LINUX;
}

int MacOSVersionCode(int major)
{
    if (major <= 8)
        return 10;
    if (major == 9)
        return 11;
    return major == 10 ? 12 : 13;
}

std::wstring OSName()
{
    return L"Linux";
}

std::wstring OSVersionText()
{
    try {
        return Utf8ToWide(Platform::KernelRelease());
    } catch (...) {
        return std::wstring();
    }
}

}  // namespace OrvalisSDK
