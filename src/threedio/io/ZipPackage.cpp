#include "threedio/io/ZipPackage.h"

#include "threedio/io/FileSystemUtilities.h"
#include "threedio/io/PathUtilities.h"
#include "threedio/io/TextUtilities.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <unzip.h>

namespace OrvalisSDK {

namespace {

std::atomic<std::uint64_t> g_maxTotalBytes{std::uint64_t(4) << 30};
std::atomic<std::uint64_t> g_maxEntries{100000};

constexpr std::size_t kCopyChunk = 262144;

bool HasParentComponent(const std::vector<std::string>& parts)
{
    for (const std::string& part : parts)
        if (part == "..")
            return true;
    return false;
}

}  // namespace

CZipExtractLimits GetZipExtractLimits()
{
    return {g_maxTotalBytes.load(), g_maxEntries.load()};
}

void SetZipExtractLimits(const CZipExtractLimits& limits)
{
    g_maxTotalBytes = limits.maxTotalBytes;
    g_maxEntries = limits.maxEntries;
}

void* ZipOpenFile(void*, const void* path, int mode)
{
    if (!path)
        return nullptr;
    const char* fileMode = nullptr;
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ)
        fileMode = "rb";
    else if (mode & ZLIB_FILEFUNC_MODE_EXISTING)
        fileMode = "r+b";
    else if (mode & ZLIB_FILEFUNC_MODE_CREATE)
        fileMode = "wb";
    if (!fileMode)
        return nullptr;
    // A package is read only from a regular file: a FIFO or device named as one is not waited on.
    if (fileMode[0] == 'r' && fileMode[1] == 'b')
        return OpenRegularFileStream(static_cast<const char*>(path));
    return std::fopen(static_cast<const char*>(path), fileMode);
}

bool ExtractZipToFolder(const std::string& zipPath, const std::string& folder,
                        std::vector<std::string>& writtenFiles, std::vector<std::string>& createdFolders)
{
    return ExtractZipToFolder(zipPath, folder, writtenFiles, createdFolders, GetZipExtractLimits());
}

bool ExtractZipToFolder(const std::string& zipPath, const std::string& folder,
                        std::vector<std::string>& writtenFiles, std::vector<std::string>& createdFolders,
                        const CZipExtractLimits& limits, std::string* reason)
{
    // The first thing that went wrong is the one worth telling.
    const auto fail = [reason](const char* why) {
        if (reason && reason->empty())
            *reason = why;
        return false;
    };
    zlib_filefunc64_def functions;
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = ZipOpenFile;
    unzFile zip = unzOpen2_64(zipPath.c_str(), &functions);
    if (!zip)
        return fail("it is not a zip archive, or it is cut short");
    const std::size_t firstWritten = writtenFiles.size();
    const std::size_t firstCreated = createdFolders.size();
    bool ok = unzGoToFirstFile(zip) == UNZ_OK || fail("it holds no entries");
    std::vector<char> chunk(kCopyChunk);
    std::uint64_t total = 0;
    std::uint64_t entries = 0;
    for (int status = ok ? UNZ_OK : UNZ_END_OF_LIST_OF_FILE; ok && status == UNZ_OK;
         status = unzGoToNextFile(zip)) {
        if (++entries > limits.maxEntries) {
            ok = fail("it holds more entries than allowed");
            break;
        }
        unz_file_info64 info{};
        char name[4096];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            ok = fail("an entry is damaged");
            break;
        }
        name[sizeof name - 1] = 0;
        const std::size_t length = std::strlen(name);
        if (length == 0 || name[length - 1] == '/' || name[length - 1] == '\\')
            continue;  // a folder entry
        std::vector<std::string> parts;
        SplitString(name, "/\\", false, parts);
        if (!IsRelativePath(name) || HasParentComponent(parts) || parts.empty()) {
            ok = fail("an entry's name is absolute or leads out of the package");
            continue;
        }
        if (info.uncompressed_size > limits.maxTotalBytes - std::min(total, limits.maxTotalBytes)) {
            ok = fail("it unpacks to more bytes than allowed");
            break;
        }
        if (unzOpenCurrentFile(zip) != UNZ_OK) {
            ok = fail("an entry is damaged");
            continue;
        }
        std::string path = folder;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            path += "/" + parts[i];
            bool isFolder = false;
            if (GetPathStatus(path, isFolder)) {
                if (!isFolder)
                    ok = fail("an entry's folder clashes with a file");
            } else if (MakeFolder(path)) {
                createdFolders.push_back(path);
            } else {
                ok = fail("an entry could not be written");
            }
        }
        path += "/" + parts.back();
        std::FILE* out = ok ? std::fopen(path.c_str(), "wb") : nullptr;
        if (out) {
            writtenFiles.push_back(path);
            for (;;) {
                const int got = unzReadCurrentFile(zip, chunk.data(), unsigned(chunk.size()));
                if (got < 0) {
                    ok = fail("an entry is damaged");
                    break;
                }
                if (got == 0)
                    break;
                total += std::uint64_t(got);
                // Counted as written, whatever the entry's header claims.
                if (total > limits.maxTotalBytes) {
                    ok = fail("it unpacks to more bytes than allowed");
                    break;
                }
                if (std::fwrite(chunk.data(), 1, std::size_t(got), out) != std::size_t(got)) {
                    ok = fail("an entry could not be written");
                    break;
                }
            }
            if (std::fclose(out) != 0)
                ok = fail("an entry could not be written");
        } else if (ok) {
            ok = fail("an entry could not be written");
        }
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    if (ok)
        return true;
    for (std::size_t i = writtenFiles.size(); i > firstWritten; --i)
        RemoveFile(writtenFiles[i - 1]);
    writtenFiles.resize(firstWritten);
    for (std::size_t i = createdFolders.size(); i > firstCreated; --i)
        RemoveFolder(createdFolders[i - 1]);
    createdFolders.resize(firstCreated);
    return false;
}

bool FindManifest(const std::vector<std::string>& files, std::string& manifestPath)
{
    const std::string* best = nullptr;
    for (const std::string& file : files) {
        const std::string lower = ToLowerCase(CollapsePathString(file).c_str());
        const bool match = lower == "manifest.xml" || EndsWith(lower.c_str(), "/manifest.xml");
        if (match && (!best || file.size() < best->size()))
            best = &file;
    }
    if (!best)
        return false;
    manifestPath = *best;
    return true;
}

bool ReadPackageRoot(const std::string& manifestPath, std::string& root)
{
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(manifestPath, bytes, std::uint64_t(16) << 20))
        return false;
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t open = text.find("<dae_root>");
    if (open == std::string::npos)
        return false;
    const std::size_t begin = open + std::strlen("<dae_root>");
    const std::size_t close = text.find("</dae_root>", begin);
    if (close == std::string::npos)
        return false;
    root = text.substr(begin, close - begin);
    return true;
}

}  // namespace OrvalisSDK
