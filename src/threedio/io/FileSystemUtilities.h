#pragma once
// File and folder operations of the import layer (UTF-8 paths).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/RegularFile.h"

namespace OrvalisSDK {

// One folder, permissions 0775; true on success.
bool MakeFolder(const std::string& path);
// True when the path exists; isFolder tells whether it is a folder. A symbolic link is
// reported as what it is (not followed), so callers never step through one.
bool GetPathStatus(const std::string& path, bool& isFolder);
// Why a file a model names cannot be opened for reading, in a few words: what is at path now
// ("there is no such file", "it is a folder, not a file", "it is not a regular file") or, for a
// regular file, openError (the errno its open left, 0 when not known) in words.
std::string UnopenedFileReason(const std::string& path, int openError);
bool RemoveFile(const std::string& path);
// Removes an empty folder.
bool RemoveFolder(const std::string& path);
// Files a model names open only when they are regular files.
using Platform::OpenRegularFile;
using Platform::OpenRegularFileStream;
// Appends the file's bytes; false when it cannot be opened or is larger than maxBytes.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes,
                   std::uint64_t maxBytes = UINT64_MAX);
// A new private folder (mode 0700) with a unique name inside parent; empty on failure.
std::string MakePrivateTempFolder(const std::string& parent, const char* prefix);

}  // namespace OrvalisSDK
