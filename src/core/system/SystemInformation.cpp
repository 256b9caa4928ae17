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
    Platform::SetErrorNumber(Platform::NotADirectoryError());
    return std::wstring();
}

int TotalPhysicalMemoryMB()
{
    const std::uint64_t megabytes = Platform::PhysicalMemoryBytes() >> 20;
    return megabytes > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(megabytes);
}

int VideoMemoryMB()
{
    return -1;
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
        if (at >= release.size() || release[at] != '.')
            break;
        ++at;
    }
    return OS_CODE_LINUX;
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
