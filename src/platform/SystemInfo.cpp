#include "platform/SystemInfo.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace OrvalisSDK {
namespace Platform {

std::string TempFolderCandidate()
{
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        if (const char* value = std::getenv(name))
            return value;
    }
    return "/tmp";
}

bool IsDirectory(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void SetErrorNumber(int value)
{
    errno = value;
}

int NotADirectoryError()
{
    return ENOTDIR;
}

std::uint64_t PhysicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

namespace {
bool Uname(struct utsname& info)
{
    return ::uname(&info) == 0;
}
}  // namespace

std::string KernelName()
{
    struct utsname info {};
    return Uname(info) ? std::string(info.sysname) : std::string();
}

std::string KernelRelease()
{
    struct utsname info {};
    return Uname(info) ? std::string(info.release) : std::string();
}

}  // namespace Platform
}  // namespace OrvalisSDK
