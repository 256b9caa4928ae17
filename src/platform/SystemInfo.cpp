/*
 * Answers questions about the machine and the process from the environment, sysfs, procfs and
 * system calls, keeping no state between calls. Where a source says nothing, the usual answer is
 * zero or an empty text, so callers must read those as unknown. The processor count joins two
 * sources: the affinity mask gives the upper bound, and the quotas of the control groups above the
 * process may lower it.
 */
#include "platform/SystemInfo.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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
    // Five characters is the shortest match, "card" and one digit.
    if (name.size() < 5 || name.compare(0, 4, "card") != 0)
        return -1;
    long number = 0;
    for (std::size_t i = 4; i < name.size(); ++i) {
        // Checked before the multiplication, so the number never passes 10000009 and cannot
        // overflow a long. In "card1-DP-1" the dash ends the scan with -1, while "card12" gives 1
        // and then 12.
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
    // When increment fails it sets the error, which ends the loop; the boards found so far are
    // still returned.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const long number = CardNumber(entries->path().filename().string());
        if (number < 0)
            continue;
        GraphicsBoard board;
        // Drivers that publish their memory size do so in bytes under this name.
        board.videoMemoryBytes = ReadByteCount(entries->path() / "device" / "mem_info_vram_total");
        found.emplace_back(number, board);
    }
    // Directory order is unspecified, and sorting by name would put card10 before card2, so the
    // parsed numbers are compared.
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

bool IsOwnDirectory(const std::string& path)
{
    // lstat describes a link itself, so a link to a directory fails the S_ISDIR test here, whereas
    // stat in IsDirectory follows it.
    struct stat info {};
    return !path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid();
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
    // sysconf reports failure as -1, which must not reach the unsigned product below.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::uint64_t PeakResidentBytes()
{
    struct rusage usage {};
    if (::getrusage(RUSAGE_SELF, &usage) != 0 || usage.ru_maxrss <= 0)
        return 0;
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // the kernel counts kilobytes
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

unsigned ProcessorsOfCpuMax(const std::string& text)
{
    std::istringstream fields(text);
    std::string quotaText;
    double period = 0;
    if (!(fields >> quotaText >> period) || quotaText == "max" || period <= 0)
        return 0;
    // The quota is read as text first because it may be the word "max". The whole field must then
    // parse as a positive number, so "12x" and the v1 value -1 for no limit both give 0.
    char* end = nullptr;
    const double quota = std::strtod(quotaText.c_str(), &end);
    if (end == quotaText.c_str() || *end != 0 || !(quota > 0))
        return 0;
    // "150000 100000" is 1.5 and rounds up to 2; "5000 100000" is 0.05 and gives 1. The cap is
    // applied before the cast, because converting a double too large for unsigned is undefined.
    const double processors = std::ceil(quota / period);
    return processors >= 65536.0 ? 65536u : static_cast<unsigned>(std::max(1.0, processors));
}

namespace {

std::string FirstLineOf(const std::filesystem::path& path)
{
    // A file that cannot be opened leaves the line empty, which ProcessorsOfCpuMax reads as no
    // limit.
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The smallest CPU quota on the way from the process's control group up to the hierarchy's root
// (a parent's quota bounds its children); 0 when none is set.
unsigned ControlGroupProcessors()
{
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    unsigned least = 0;
    // Zero means no limit and must not win as the smallest value, so it is skipped, and a least of
    // 0 means nothing has been taken yet.
    auto take = [&least](unsigned processors) {
        if (processors != 0 && (least == 0 || processors < least))
            least = processors;
    };
    while (std::getline(groups, line)) {
        // "<id>:<controllers>:<path>"; v2 has the id 0 and no controllers.
        const std::size_t first = line.find(':');
        // Only the first two colons separate fields, since the path after them may itself contain
        // colons.
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::filesystem::path group = line.substr(second + 1);
        const bool v2 = controllers.empty();
        bool v1 = false;
        // Compares whole names between commas: "cpu,cpuacct" matches on its first name, while
        // "cpuset" or "cpuacct" alone does not. The minimum turns a missing comma into the end of
        // the text, and the step past it ends the loop.
        for (std::size_t at = 0; !v2 && at <= controllers.size();) {
            const std::size_t comma = std::min(controllers.find(',', at), controllers.size());
            v1 = v1 || controllers.compare(at, comma - at, "cpu") == 0;
            at = comma + 1;
        }
        if (!v2 && !v1)
            continue;
        const std::filesystem::path root = v2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/cpu";
        for (;;) {
            // The group path starts with a slash, and joining an absolute path would replace the
            // root, so only its relative part is appended.
            const std::filesystem::path folder = root / group.relative_path();
            if (v2) {
                take(ProcessorsOfCpuMax(FirstLineOf(folder / "cpu.max")));
            } else {
                // The two v1 files are joined into the "quota period" form of cpu.max, so one
                // parser serves both versions.
                take(ProcessorsOfCpuMax(FirstLineOf(folder / "cpu.cfs_quota_us") + " " +
                                        FirstLineOf(folder / "cpu.cfs_period_us")));
            }
            // Tested after the folder was read, so the hierarchy's root is included: "/a/b" reads
            // a/b, then a, then the root itself.
            if (!group.has_relative_path())
                break;
            group = group.parent_path();
        }
    }
    return least;
}

}  // namespace

unsigned UsableProcessorCount()
{
    unsigned count = 0;
    // The process's own set (its main thread's), whichever thread asks.
    for (int size = CPU_SETSIZE; size <= (1 << 16) && count == 0; size *= 2) {
        // The set is allocated by size because a fixed cpu_set_t holds only CPU_SETSIZE
        // processors, and the call fails with EINVAL when the kernel's mask is larger. The size
        // doubles up to 65536.
        cpu_set_t* set = CPU_ALLOC(size);
        if (!set)
            break;
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        CPU_ZERO_S(bytes, set);
        const int got = ::sched_getaffinity(::getpid(), bytes, set);
        if (got == 0)
            count = static_cast<unsigned>(CPU_COUNT_S(bytes, set));
        // The kernel's set is larger than this one: ask again with a larger one.
        const bool tooSmall = got != 0 && errno == EINVAL;
        // Freed only after errno has been read, since freeing may change it.
        CPU_FREE(set);
        if (!tooSmall)
            break;
    }
    // Without a readable affinity mask, the processors online stand in for it, or one if that is
    // unknown too.
    if (count == 0) {
        const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
        count = online > 0 ? static_cast<unsigned>(online) : 1u;
    }
    const unsigned quota = ControlGroupProcessors();
    if (quota != 0 && quota < count)
        count = quota;
    return std::max(1u, count);
}

void AdviseLargePages(void* block, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    const long page = sysconf(_SC_PAGESIZE);
    if (!block || page <= 0)
        return;
    // The start is rounded up and the end down, so memory outside the block is not touched by the
    // advice. With 4096-byte pages, a block at 0x1100 of 0x3000 bytes ends at 0x4100 and gives
    // 0x2000 to 0x4000, two pages. A block holding no whole page gives an end not above the start
    // and is skipped.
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
