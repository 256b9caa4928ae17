#include "platform/SystemInfo.h"

#include <sys/mman.h>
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

void AdviseLargePages(void* block, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    const long page = sysconf(_SC_PAGESIZE);
    if (!block || page <= 0)
        return;
    const std::uintptr_t mask = static_cast<std::uintptr_t>(page) - 1;
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(block) + mask) & ~mask;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~mask;
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

}  // namespace Platform
}  // namespace OrvalisSDK
