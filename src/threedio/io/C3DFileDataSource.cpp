/*
 * Reads a regular file through a descriptor and one private buffer. ReadLine takes its bytes from
 * that buffer and calls Refill when it runs out, while Read drains what is buffered and then reads
 * straight into the caller's memory. Both keep m_fileOffset at the descriptor's position, which
 * lets Tell and mixed calls agree. Files named by the model inherit the root folder of the source
 * that opened them.
 */
#include "threedio/io/C3DFileDataSource.h"

#include "threedio/import/C3DImportFactory.h"
#include "threedio/io/FileSystemUtilities.h"
#include "threedio/io/LineReading.h"
#include "threedio/io/PathUtilities.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvalisSDK {

namespace {

constexpr std::size_t kBufferBytes = 256 * 1024;

}  // namespace

C3DFileDataSource::C3DFileDataSource(const char* path, C3DCommonFactory* factory) : m_factory(factory)
{
    if (!path)
        return;
    m_path = path;
    m_hasPath = true;
    // The literal path goes first, so a file really named "a%20b.obj" wins over "a b.obj". The
    // decoded form is tried only if it differs.
    if (!OpenFile(m_path)) {
        const std::string decoded = DecodePercentEscapes(m_path);
        if (decoded == m_path || !OpenFile(decoded))
            return;
        // The path that opened must be stored before the root folder is derived from it.
        m_path = decoded;
    }
    m_rootFolder = m_path;
    FolderOfPath(m_rootFolder);
}

C3DFileDataSource::C3DFileDataSource(const std::string& resolvedPath, const std::string& rootFolder,
                                     C3DCommonFactory* factory)
    : m_path(resolvedPath), m_hasPath(true), m_rootFolder(rootFolder), m_factory(factory)
{
    OpenFile(m_path);
}

C3DFileDataSource::~C3DFileDataSource()
{
    Close();
}

bool C3DFileDataSource::OpenFile(const std::string& path)
{
    const int fd = OpenRegularFile(path);
    if (fd < 0) {
        // errno has to be read before another system call can change it.
        m_openFailure = UnopenedFileReason(path, errno);
        return false;
    }
    m_openFailure.clear();
    struct stat status {};
    m_fd = fd;
    // The size is taken once at opening; later growth of the file does not move the limit that
    // Seek checks.
    m_size = fstat(fd, &status) == 0 ? std::uint64_t(status.st_size) : 0;
    m_buffer.resize(kBufferBytes);
    m_bufferPos = m_bufferEnd = 0;
    m_fileOffset = 0;
    m_readError = false;
    return true;
}

const char* C3DFileDataSource::GetPath() const
{
    return m_hasPath ? m_path.c_str() : nullptr;
}

void C3DFileDataSource::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_bufferPos = m_bufferEnd = 0;
    // Swapping with an empty vector gives the memory back, which clear would not do.
    std::vector<char>().swap(m_buffer);
}

C3DDataSource* C3DFileDataSource::OpenRelative(const char* name)
{
    if (!m_hasPath)
        return nullptr;
    std::string folder = m_path;
    FolderOfPath(folder);
    std::string resolved;
    if (!ResolveContainedPath(m_rootFolder, folder, name, resolved))
        return nullptr;
    // The root is passed on unchanged, so a file in a subfolder may name files elsewhere under the
    // model's root.
    return new C3DFileDataSource(resolved, m_rootFolder, m_factory);
}

void C3DFileDataSource::ReleaseRelative(C3DDataSource* source)
{
    if (m_factory)
        m_factory->DestroyFileDataSource(static_cast<C3DFileDataSource*>(source));
    else
        delete source;
}

bool C3DFileDataSource::Seek(std::uint64_t offset)
{
    // Valid offsets are 0 to m_size - 1, so an empty file refuses even Seek(0).
    if (m_fd < 0 || offset >= m_size)
        return false;
    if (lseek(m_fd, off_t(offset), SEEK_SET) < 0)
        return false;
    m_fileOffset = offset;
    // Buffered bytes belong to the old position and must be dropped.
    m_bufferPos = m_bufferEnd = 0;
    return true;
}

std::uint64_t C3DFileDataSource::Tell() const
{
    if (m_fd < 0)
        return 0;
    // The descriptor is ahead by the unread bytes: with 262144 read and 100 consumed, this gives
    // 262144 - 262044 = 100.
    return m_fileOffset - (m_bufferEnd - m_bufferPos);
}

// Discards whatever is buffered, so it may run only once the buffer is used up. End of file and
// failure both return false; m_readError tells them apart.
bool C3DFileDataSource::Refill()
{
    m_bufferPos = m_bufferEnd = 0;
    for (;;) {
        const ssize_t got = ::read(m_fd, m_buffer.data(), m_buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            m_readError = true;
            return false;
        }
        m_bufferEnd = std::size_t(got);
        m_fileOffset += std::uint64_t(got);
        return got > 0;
    }
}

std::int32_t C3DFileDataSource::ReadLine(char* buffer, std::int32_t bufferSize)
{
    if (m_fd < 0 || !buffer || bufferSize < 2)
        return -1;
    m_readError = false;
    CLineWindow window{m_buffer.data(), m_bufferPos, m_bufferEnd};
    const std::int32_t consumed = ReadLineFromWindow(
        window,
        [this](CLineWindow& w) {
            // Refill changes the members, not the window, so the new positions must be copied
            // across. The data pointer stays valid because Refill does not resize the buffer.
            const bool more = Refill();
            w.pos = m_bufferPos;
            w.end = m_bufferEnd;
            return more;
        },
        buffer, bufferSize);
    m_bufferPos = window.pos;
    m_bufferEnd = window.end;
    if (consumed == 0)
        return m_readError ? -1 : 0;
    return consumed;
}

std::int64_t C3DFileDataSource::Read(void* buffer, std::uint64_t count)
{
    if (m_fd < 0)
        return -1;
    char* out = static_cast<char*>(buffer);
    std::uint64_t done = 0;
    const std::size_t buffered = std::min<std::uint64_t>(count, m_bufferEnd - m_bufferPos);
    std::memcpy(out, m_buffer.data() + m_bufferPos, buffered);
    m_bufferPos += buffered;
    done += buffered;
    while (done < count) {
        // One request is capped at 1 GiB, so a larger count takes several rounds.
        const std::size_t ask = std::size_t(std::min<std::uint64_t>(count - done, 1u << 30));
        const ssize_t got = ::read(m_fd, out + done, ask);
        if (got < 0 && errno == EINTR)
            continue;
        // Bytes already delivered are reported first; -1 means that nothing was read.
        if (got < 0)
            return done > 0 ? std::int64_t(done) : -1;
        if (got == 0)
            break;
        done += std::uint64_t(got);
        m_fileOffset += std::uint64_t(got);
    }
    return std::int64_t(done);
}

}  // namespace OrvalisSDK
