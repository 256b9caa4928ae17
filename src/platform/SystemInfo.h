#pragma once
// The operating-system facts that the core's system-information helpers report.
// Plain std types only: the core turns these into its own results and units.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OrvalisSDK {
namespace Platform {

// The value of the first of TMPDIR, TMP, TEMP and TEMPDIR that is set (even when it is
// set to the empty text), else "/tmp". Nothing is checked or created.
std::string TempFolderCandidate();

// Whether the environment variable is set (even to the empty text), and its value ("" when
// unset).
bool HasEnvironmentValue(const char* name);
std::string EnvironmentValue(const char* name);

// The root of the working directory's path ("/").
std::string WorkingPathRoot();

// A graphics board the kernel's display drivers publish.
struct GraphicsBoard {
    bool accelerated = true;             // a hardware device
    std::uint64_t videoMemoryBytes = 0;  // 0 when its driver does not say
};
// The boards in the order of their device numbers; empty when there are none (or no
// access to the driver's records).
std::vector<GraphicsBoard> GraphicsBoards();

// True when the path names an existing directory (symbolic links followed).
bool IsDirectory(const std::string& path);
// True when the path itself is a directory (a symbolic link is not followed) that belongs to the
// user this process runs as.
bool IsOwnDirectory(const std::string& path);

// Sets the calling thread's system error number.
void SetErrorNumber(int value);

// The error number that means "not a directory".
int NotADirectoryError();

// Installed physical memory in bytes; 0 when the system does not say.
std::uint64_t PhysicalMemoryBytes();

// The most memory this process has held resident at once so far, in bytes; 0 when the
// system does not say.
std::uint64_t PeakResidentBytes();

// The kernel's name and release text (for example "Linux" and "6.1.0-18-amd64");
// empty when the system does not say.
std::string KernelName();
std::string KernelRelease();

// The processors this process may run on: those of its CPU affinity, fewer where its control
// group's CPU quota (cgroup v2 "cpu.max" or v1 "cpu.cfs_quota_us") allows less time than that
// (a quota of 1.5 processors counts as 2). At least 1.
unsigned UsableProcessorCount();

// The processors a control group's "cpu.max" text ("<quota> <period>" or "max <period>")
// allows, rounded up; 0 when it sets no limit or cannot be read.
unsigned ProcessorsOfCpuMax(const std::string& text);

// Asks the system to back the whole pages inside [block, block + bytes) with large pages where
// it can, so that first writes to a large block fault far fewer times. Only advice: nothing
// changes where the system does not take it.
void AdviseLargePages(void* block, std::size_t bytes);

}  // namespace Platform
}  // namespace OrvalisSDK
