#include "threedio/io/FileSystemUtilities.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvalisSDK {

bool MakeFolder(const std::string& path)
{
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

int OpenRegularFile(const std::string& path, bool* irregular)
{
    if (irregular)
        *irregular = false;
    if (path.empty())
        return -1;
    // Without O_NONBLOCK opening a FIFO waits for a writer, and a device may wait on hardware.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat status {};
    const bool known = fstat(fd, &status) == 0;
    if (!known || !S_ISREG(status.st_mode)) {
        if (irregular)
            *irregular = known;
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::FILE* OpenRegularFileStream(const std::string& path, bool* irregular)
{
    const int fd = OpenRegularFile(path, irregular);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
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
    if (!mkdtemp(pattern.data()))
        return std::string();
    return pattern;  // mkdtemp creates it with mode 0700
}

}  // namespace OrvalisSDK
