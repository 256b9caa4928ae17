#pragma once
// Zip packages: extraction into a folder and the lookup of a package's root document.

#include <cstdint>
#include <string>
#include <vector>

namespace OrvalisSDK {

// Bounds of one extraction besides the bytes it writes, which are the load's to bound: each one
// is charged to the load's allowance (kind unpack) as it is written, nested packages included.
struct CZipExtractLimits {
    std::uint64_t maxEntries;
};

// The limits extraction uses when none are given: 100 000 entries unless changed.
CZipExtractLimits GetZipExtractLimits();
void SetZipExtractLimits(const CZipExtractLimits& limits);

// The open function handed to the zip reader (minizip's 64-bit file functions): "rb" to read,
// "r+b" for an existing file, "wb" to create; null for any other request or a null path.
void* ZipOpenFile(void* opaque, const void* path, int mode);

// Unpacks every file entry into folder. Entry names that are absolute or hold a ".."
// component are refused; a file's path is built from the name's parts split at "/" and "\".
// Of entries that name one file the first counts; a package whose entries share stored bytes
// (one entry's data listed under several names, or inside another's) is refused whole, before
// anything is written, and so is one that says it unpacks to more than the load has left.
// Lists the files written and the folders created. On any failure everything written or
// created is removed again and the answer is false, with the first cause in words in reason
// when one is given and still empty (the load's allowance holds the line of a refusal).
bool ExtractZipToFolder(const std::string& zipPath, const std::string& folder,
                        std::vector<std::string>& writtenFiles, std::vector<std::string>& createdFolders);
bool ExtractZipToFolder(const std::string& zipPath, const std::string& folder,
                        std::vector<std::string>& writtenFiles, std::vector<std::string>& createdFolders,
                        const CZipExtractLimits& limits, std::string* reason = nullptr);

// The shortest listed path named "manifest.xml" in any case (the first on a tie), as listed.
bool FindManifest(const std::vector<std::string>& files, std::string& manifestPath);
// The text between the first "<dae_root>" and the "</dae_root>" after it.
bool ReadPackageRoot(const std::string& manifestPath, std::string& root);

}  // namespace OrvalisSDK
