#pragma once
// Facts about the machine that the diagnostics, the start-up tests and the importers ask
// for. The operating-system calls sit in platform/SystemInfo; these give the engine's
// results and units.

#include <string>

namespace OrvalisSDK {

// The operating-system code that GetOSVersionCode returns on Linux (the codes 0 to 13
// name Windows and macOS versions).
constexpr int OS_CODE_LINUX = 14;

// The temporary folder with a trailing separator: the first of TMPDIR, TMP, TEMP and
// TEMPDIR that is set, else "/tmp". Empty, with the error number set to ENOTDIR, when that
// text is empty, is not UTF-8 or does not name an existing directory. Never throws.
std::wstring TempFolderPath();

// Total physical memory in megabytes (bytes shifted right by 20); 0 when unknown.
int TotalPhysicalMemoryMB();

// Always -1: the amount of video memory is not known.
int VideoMemoryMB();

// Always false, so the texture-format choices take their rows for other processors.
bool IsIntelProcessor();

// Sets every output to 0 (third only when not null), then fills major, minor and third
// from the kernel release (for example 6.1.0 from "6.1.0-18-amd64") and returns
// OS_CODE_LINUX.
int GetOSVersionCode(int& major, int& minor, int* third = nullptr);

// The operating system's name ("Linux") and version text (the kernel release).
std::wstring OSName();
std::wstring OSVersionText();

}  // namespace OrvalisSDK
