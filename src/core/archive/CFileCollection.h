#pragma once

#include "core/archive/CTgxBinaryArchive.h"
#include "core/memory/CPtr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvalisSDK {

// Failures of the directory, thrown as the message text itself (const char*).
extern const char* const kCryptNotACryptFile;   // "Not a crypt file"
extern const char* const kCryptInvalidVersion;  // "Invalid crypt version"
extern const char* const kCryptHeaderError;     // "Header error"
// A member past what the current load may still unpack (CLoadAllowance, kind unpack).
extern const char* const kCryptUnpackRefused;  // "Unpack limit reached"

// The signature the collection starts with.
inline constexpr wchar_t kCryptSignature[] = L"Vendrik Crypt";

// One member of the directory. offset is a device position of the source archive;
// storedSize counts the bytes handed to one raw write; size is the member's own length
// (equal to storedSize unless the member is a compressed block).
struct CFileCollectionEntry {
    std::wstring name;
    std::uint32_t offset = 0;
    std::uint32_t storedSize = 0;
    bool compressed = false;
    std::uint32_t size = 0;
};

// A crypt file collection: named files packed into one archive stream (an environment
// package). The directory is read when the collection is built; members are extracted by
// name on request. The collection owns its source archive.
class CFileCollection {
public:
    // Takes ownership of source and reads the directory from its current position;
    // directory failures propagate as exceptions (the archive is then released).
    explicit CFileCollection(CTgxBinaryArchive* source);
    ~CFileCollection();
    CFileCollection(const CFileCollection&) = delete;
    CFileCollection& operator=(const CFileCollection&) = delete;

    // The first member named exactly name, into output. False, output untouched, when no
    // member has that name or the source cannot tell its size. A member that lies (partly)
    // beyond the end of the source throws kArchiveReadingError before anything is allocated
    // for it, and one whose length the current load may no longer unpack throws
    // kCryptUnpackRefused; damaged data throws the archive's or the compressed block's exception.
    bool Extract(const std::wstring& name, std::vector<unsigned char>& output);

    const std::vector<CFileCollectionEntry>& Entries() const { return m_entries; }

private:
    void ReadHeader(CTgxBinaryArchive& archive);

    CPtr<CTgxBinaryArchive> m_source;
    bool m_creating;  // writing collections is not supported; always false
    std::vector<CFileCollectionEntry> m_entries;
};

}  // namespace OrvalisSDK
