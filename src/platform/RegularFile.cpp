/*
 * Opens a path without blocking, asks the opened descriptor what it is, and hands it back only for
 * a regular file, as a raw descriptor or wrapped in a C stream.
 */
#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvalisSDK {
namespace Platform {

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
    // O_NONBLOCK was needed only for the open, so it is cleared and callers get a descriptor with
    // ordinary blocking reads.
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
    // fdopen takes the descriptor over only when it succeeds, so on failure it is still ours to
    // close.
    if (!file)
        ::close(fd);
    return file;
}

}  // namespace Platform
}  // namespace OrvalisSDK
