#include "threedio/io/FileSystemUtilities.h"

#include "core/system/CTempFolders.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvalisSDK {

bool MakeFolder(const std::string& path)
{
    const CTempFolders::Pass pass;
    return !path.empty() && mkdir(path.c_str(), 0775) == 0;
}

bool GetPathStatus(const std::string& path, bool& isFolder)
{
    struct stat status {};
    if (path.empty() || lstat(path.c_str(), &status) != 0)
        return false;
    isFolder = S_ISDIR(status.st_mode);
    return true;
}

bool RemoveFile(const std::string& path)
{
    return !path.empty() && unlink(path.c_str()) == 0;
}

bool RemoveFolder(const std::string& path)
{
    return !path.empty() && rmdir(path.c_str()) == 0;
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::uint64_t maxBytes)
{
    std::FILE* file = OpenRegularFileStream(path);
    if (!file)
        return false;
    unsigned char chunk[1024];
    std::uint64_t total = 0;
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got == 0)
            break;
        total += got;
        if (total > maxBytes) {
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (std::ferror(file))
        ok = false;
    std::fclose(file);
    return ok;
}

std::string MakePrivateTempFolder(const std::string& parent, const char* prefix)
{
    std::string pattern = parent + "/" + (prefix ? prefix : "") + "XXXXXX";
    const CTempFolders::Pass pass;
    if (!mkdtemp(pattern.data()))
        return std::string();
    return pattern;  // mkdtemp creates it with mode 0700
}

}  // namespace OrvalisSDK
