/*
 * Wraps the system calls for making, inspecting, reading and removing files and folders. Failures
 * come back as false or an empty string, and UnopenedFileReason turns a failed open into words for
 * the user.
 */
#include "threedio/io/FileSystemUtilities.h"

#include "core/system/CTempFolders.h"
#include "threedio/io/C3DDataSource.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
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
    // lstat does not follow links, so a link to a folder reports isFolder as false. On failure
    // isFolder is left untouched.
    if (path.empty() || lstat(path.c_str(), &status) != 0)
        return false;
    isFolder = S_ISDIR(status.st_mode);
    return true;
}

std::string UnopenedFileReason(const std::string& path, int openError)
{
    // Told inside the parentheses of a warning: after a colon, in the system's words.
    const auto inWords = [](int error) {
        if (error == EACCES || error == EPERM)
            return std::string(": permission denied");
        std::string text = error != 0 ? std::strerror(error) : "";
        // Lowercased to continue a sentence: "Too many open files" becomes ": too many open
        // files".
        if (!text.empty())
            text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
        return text.empty() ? text : ": " + text;
    };
    struct stat status {};
    // stat follows links, unlike GetPathStatus, so the reason describes the target. The caller's
    // openError matters only when the target is a regular file.
    if (path.empty() || stat(path.c_str(), &status) != 0) {
        const int error = path.empty() ? ENOENT : errno;
        // A link that leads nowhere names no file either.
        if (error == ENOENT || error == ENOTDIR)
            return C3DDataSource::kNoSuchFile;
        return "it cannot be opened" + inWords(error);
    }
    if (S_ISDIR(status.st_mode))
        return "it is a folder, not a file";
    if (!S_ISREG(status.st_mode))
        return "it is not a regular file";
    return "it cannot be opened" + inWords(openError);
}

bool RemoveFile(const std::string& path)
{
    return !path.empty() && unlink(path.c_str()) == 0;
}

bool RemoveFolder(const std::string& path)
{
    // rmdir removes only an empty folder, so its contents must go first.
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
        // Checked before appending, so bytes gains at most maxBytes. With a limit of 1500 and a
        // 3000-byte file, the first 1024 bytes are kept, the second chunk makes 2048 and the call
        // fails. Earlier contents of bytes are not cleared.
        if (total > maxBytes) {
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // fread returns 0 both at the end and on an error, so the stream must be asked which it was.
    if (std::ferror(file))
        ok = false;
    std::fclose(file);
    return ok;
}

std::string MakePrivateTempFolder(const std::string& parent, const char* prefix)
{
    std::string pattern = parent + "/" + (prefix ? prefix : "") + "XXXXXX";
    const CTempFolders::Pass pass;
    // mkdtemp overwrites the six X characters in place, so pattern then holds the real name. The
    // parent must already exist.
    if (!mkdtemp(pattern.data()))
        return std::string();
    return pattern;  // mkdtemp creates it with mode 0700
}

}  // namespace OrvalisSDK
