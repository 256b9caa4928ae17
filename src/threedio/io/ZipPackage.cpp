#include "threedio/io/ZipPackage.h"

#include "core/memory/CLoadAllowance.h"
#include "core/system/CTempFolders.h"
#include "threedio/io/FileSystemUtilities.h"
#include "threedio/io/PathUtilities.h"
#include "threedio/io/TextUtilities.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <unzip.h>

namespace OrvalisSDK {

namespace {

std::atomic<std::uint64_t> g_maxEntries{100000};

constexpr std::size_t kCopyChunk = 262144;
// The smallest local header: an entry's stored bytes start at least this far past its header's.
constexpr std::uint64_t kLocalHeaderBytes = 30;
// Folders cost the depth of their path to make (the system walks it) and again to remove: a
// package may make folders of this much depth in all, room for one chain 2 000 folders deep.
constexpr std::uint64_t kMaxFolderDepths = std::uint64_t(1) << 22;
const char kUnpacking[] = "the packages would unpack";

bool HasParentComponent(const std::vector<std::string>& parts)
{
    for (const std::string& part : parts)
        if (part == "..")
            return true;
    return false;
}

// One entry's name in parts; folder entries have none.
struct CZipEntryName {
    std::string relative;              // the parts joined with "/"
    std::vector<std::size_t> folders;  // where each folder of the path ends in relative
};

// What the survey of the central directory decided for each entry, in the directory's order.
struct CZipPlan {
    std::vector<CZipEntryName> names;
    std::vector<bool> unpack;
    std::uint64_t declaredBytes = 0;
};

// Where an entry's header and stored bytes lie in the package.
struct CZipSpan {
    std::uint64_t begin;
    std::uint64_t end;
    bool operator<(const CZipSpan& other) const { return begin < other.begin; }
};

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Reads every central record before anything is written: names, where the stored bytes lie,
// what the entries say they unpack to. A failure is said through fail.
template <class Fail>
bool SurveyZip(unzFile zip, const CZipExtractLimits& limits, CZipPlan& plan, Fail fail)
{
    if (unzGoToFirstFile(zip) != UNZ_OK)
        return fail("it holds no entries");
    std::vector<CZipSpan> spans;
    std::unordered_set<std::string> seen;
    std::uint64_t entries = 0;
    int status = UNZ_OK;
    for (; status == UNZ_OK; status = unzGoToNextFile(zip)) {
        if (++entries > limits.maxEntries)
            return fail("it holds more entries than allowed");
        unz_file_info64 info{};
        char name[4096];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return fail("an entry is damaged");
        if (info.size_filename >= sizeof name)
            return fail("an entry's name is too long");
        name[info.size_filename] = 0;
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            return fail("an entry is damaged");
        const std::uint64_t data = unzGetCurrentFileZStreamPos64(zip);
        unzCloseCurrentFile(zip);
        spans.push_back({data >= kLocalHeaderBytes ? data - kLocalHeaderBytes : 0,
                         SaturatingAdd(data, info.compressed_size)});
        plan.names.emplace_back();
        plan.unpack.push_back(false);
        const std::size_t length = std::strlen(name);
        if (length == 0 || name[length - 1] == '/' || name[length - 1] == '\\')
            continue;  // a folder entry
        std::vector<std::string> parts;
        SplitString(name, "/\\", false, parts);
        if (!IsRelativePath(name) || HasParentComponent(parts) || parts.empty())
            return fail("an entry's name is absolute or leads out of the package");
        CZipEntryName& entry = plan.names.back();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i > 0) {
                entry.folders.push_back(entry.relative.size());
                entry.relative += '/';
            }
            entry.relative += parts[i];
        }
        // Of entries naming one file the first counts: a repeat would only write it again.
        if (!seen.insert(entry.relative).second)
            continue;
        plan.unpack.back() = true;
        plan.declaredBytes = SaturatingAdd(plan.declaredBytes, info.uncompressed_size);
    }
    if (status != UNZ_END_OF_LIST_OF_FILE)
        return fail("an entry is damaged");
    // Entries whose stored bytes overlap would unpack the same bytes once per name: a package
    // written by a zip tool never has them.
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i)
        if (spans[i].begin < spans[i - 1].end)
            return fail("two of its entries share stored bytes");
    return true;
}

}  // namespace

CZipExtractLimits GetZipExtractLimits()
{
    return {g_maxEntries.load()};
}

void SetZipExtractLimits(const CZipExtractLimits& limits)
{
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
    CZipPlan plan;
    bool ok = SurveyZip(zip, limits, plan, fail);
    // A package that says it unpacks past what the load has left is refused before it writes.
    CLoadAllowance* allowance = CLoadAllowance::Current();
    if (ok && allowance && plan.declaredBytes > allowance->Left(CLoadAllowance::Kind::unpack)) {
        allowance->Charge(CLoadAllowance::Kind::unpack, plan.declaredBytes, kUnpacking);
        ok = fail("it unpacks to more bytes than allowed");
    }
    const std::size_t firstWritten = writtenFiles.size();
    const std::size_t firstCreated = createdFolders.size();
    std::vector<char> chunk(kCopyChunk);
    // Folders of the package's names known to exist, by their names within folder: each is
    // looked at or made once, whatever the number of entries inside it.
    std::unordered_set<std::string> knownFolders;
    std::uint64_t folderDepths = 0;
    std::size_t index = 0;
    for (int status = ok ? unzGoToFirstFile(zip) : UNZ_END_OF_LIST_OF_FILE; ok && status == UNZ_OK;
         status = unzGoToNextFile(zip), ++index) {
        if (index >= plan.unpack.size() || !plan.unpack[index])
            continue;
        const CZipEntryName& name = plan.names[index];
        // The deepest folder already known, then those below it made in turn.
        std::size_t known = name.folders.size();
        while (known > 0 && knownFolders.count(name.relative.substr(0, name.folders[known - 1])) == 0)
            --known;
        for (std::size_t i = known; ok && i < name.folders.size(); ++i) {
            folderDepths += i + 1;
            if (folderDepths > kMaxFolderDepths) {
                ok = fail("its folders nest too deep");
                break;
            }
            const std::string relative = name.relative.substr(0, name.folders[i]);
            const std::string path = folder + "/" + relative;
            bool isFolder = false;
            if (GetPathStatus(path, isFolder)) {
                if (!isFolder)
                    ok = fail("an entry's folder clashes with a file");
            } else if (MakeFolder(path)) {
                createdFolders.push_back(path);
            } else {
                ok = fail("an entry could not be written");
            }
            knownFolders.insert(relative);
        }
        if (!ok)
            break;
        if (unzOpenCurrentFile(zip) != UNZ_OK) {
            ok = fail("an entry is damaged");
            break;
        }
        const std::string path = folder + "/" + name.relative;
        std::FILE* out = nullptr;
        {
            const CTempFolders::Pass pass;
            out = std::fopen(path.c_str(), "wb");
        }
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
                // Charged as written, whatever the entry's header claims.
                if (!CLoadAllowance::ChargeCurrent(CLoadAllowance::Kind::unpack, std::uint64_t(got),
                                                   kUnpacking)) {
                    ok = fail("it unpacks to more bytes than allowed");
                    break;
                }
                const CTempFolders::Pass pass;
                if (std::fwrite(chunk.data(), 1, std::size_t(got), out) != std::size_t(got)) {
                    ok = fail("an entry could not be written");
                    break;
                }
            }
            if (std::fclose(out) != 0)
                ok = fail("an entry could not be written");
        } else {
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
