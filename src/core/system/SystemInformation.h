#pragma once
// Facts about the machine that the diagnostics, the start-up tests and the importers ask
// for. The operating-system calls sit in platform/SystemInfo; these give the engine's
// results and units.

#include <cstdint>
#include <string>
#include <vector>

namespace OrvalisSDK {

// The operating-system code that GetOSVersionCode returns on Linux (the codes 0 to 13
// name Windows and macOS versions).
constexpr int OS_CODE_LINUX = 14;

// The temporary folder with a trailing separator: the first of TMPDIR, TMP, TEMP and
// TEMPDIR that is set, else "/tmp". Empty, with the error number set to ENOTDIR, when that
// text is empty, is not UTF-8 or does not name an existing directory. Never throws.
std::wstring TempFolderPath();

// The user's home folder: HOME decoded from UTF-8, else (HOME unset or not UTF-8) the root
// of the working directory's path, "/". Not checked to exist. Never throws.
std::wstring HomeFolderPath();
// The rule of HomeFolderPath over a given HOME value (null: unset) and root folder.
std::wstring HomeFolderFrom(const char* home, const std::string& root);

// Total physical memory in megabytes (bytes shifted right by 20); 0 when unknown.
int TotalPhysicalMemoryMB();
// The most memory the process has held resident at once so far, in whole megabytes; 0 when
// unknown.
std::uint64_t PeakResidentMB();

// One renderer of a display as the window system describes it.
struct VideoRendererFacts {
    bool accelerated = false;
    std::uint64_t videoMemoryBytes = 0;
};
// The video memory the diagnostics report: for each display in order, its first accelerated
// renderer; the last display whose first accelerated renderer reports more than 0 bytes
// gives the answer. 0 when none does. Counted in 64 bits: boards of 2 GiB and more are common.
std::uint64_t ChooseVideoMemoryBytes(const std::vector<std::vector<VideoRendererFacts>>& displays);
// Bytes in whole megabytes (capped at INT_MAX); -1 when bytes is 0 (nothing known).
int VideoMemoryMBFromBytes(std::uint64_t bytes);
// The video memory of the machine's graphics boards in megabytes, -1 when no board reports
// any (software rendering, or a driver that does not publish its memory size).
int VideoMemoryMB();

// Always false, so the texture-format choices take their rows for other processors.
bool IsIntelProcessor();

// Sets every output to 0 (third only when not null), then fills major, minor and third
// from the kernel release (for example 6.1.0 from "6.1.0-18-amd64") and returns
// OS_CODE_LINUX.
int GetOSVersionCode(int& major, int& minor, int* third = nullptr);

// The code the other desktop system's build reports for its major version number: 10 for
// 8 and below, 11 for 9, 12 for 10, 13 for anything later (the diagnostics name them).
int MacOSVersionCode(int major);

// The operating system's name ("Linux") and version text (the kernel release).
std::wstring OSName();
std::wstring OSVersionText();

}  // namespace OrvalisSDK
