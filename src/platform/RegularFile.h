#pragma once
// Opening files for reading only when they are regular files: a FIFO, device or folder is
// refused at once, never waited on (the open does not block, and the type is taken from the
// opened file itself). Paths are UTF-8.

#include <cstdio>
#include <string>

namespace OrvalisSDK {
namespace Platform {

// A descriptor for reading (the caller closes it), or -1. irregular (when given) tells whether
// something other than a regular file was found there.
int OpenRegularFile(const std::string& path, bool* irregular = nullptr);
// OpenRegularFile as a binary C stream (the caller closes it); null on refusal.
std::FILE* OpenRegularFileStream(const std::string& path, bool* irregular = nullptr);

}  // namespace Platform
}  // namespace OrvalisSDK
