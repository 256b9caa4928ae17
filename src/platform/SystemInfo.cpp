#include "platform/SystemInfo.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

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

bool HasEnvironmentValue(const char* name)
{
    return name != nullptr && std::getenv(name) != nullptr;
}

std::string EnvironmentValue(const char* name)
{
    const char* value = name != nullptr ? std::getenv(name) : nullptr;
    return value != nullptr ? std::string(value) : std::string();
}

std::string WorkingPathRoot()
{
    std::error_code error;
    const std::filesystem::path working = std::filesystem::current_path(error);
    const std::string root = error ? std::string() : working.root_path().string();
    return root.empty() ? std::string("/") : root;
}

namespace {
// The number of a DRM device entry "cardN"; -1 for other entries (connectors, render nodes).
long CardNumber(const std::string& name)
{
    if (name.size() < 5 || name.compare(0, 4, "card") != 0)
        return -1;
    long number = 0;
    for (std::size_t i = 4; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || number > 1000000)
            return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

// A decimal byte count from a driver record; 0 when it cannot be read.
std::uint64_t ReadByteCount(const std::filesystem::path& path)
{
    std::ifstream in(path);
    unsigned long long value = 0;
    if (!(in >> value))
        return 0;
    return value;
}
}  // namespace

std::vector<GraphicsBoard> GraphicsBoards()
{
    std::vector<std::pair<long, GraphicsBoard>> found;
    std::error_code error;
    std::filesystem::directory_iterator entries("/sys/class/drm", error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const long number = CardNumber(entries->path().filename().string());
        if (number < 0)
            continue;
        GraphicsBoard board;
        // Drivers that publish their memory size do so in bytes under this name.
        board.videoMemoryBytes = ReadByteCount(entries->path() / "device" / "mem_info_vram_total");
        found.emplace_back(number, board);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<GraphicsBoard> boards;
    for (const auto& entry : found)
        boards.push_back(entry.second);
    return boards;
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
