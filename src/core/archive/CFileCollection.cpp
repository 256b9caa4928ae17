#include "core/archive/CFileCollection.h"

#include "core/memory/CLoadAllowance.h"
#include "core/memory/CompressedBlock.h"
#include "core/reporting/CLogging.h"
#include "core/text/Strings.h"

#include <exception>

namespace OrvalisSDK {

const char* const kCryptNotACryptFile = "Not a crypt file";
const char* const kCryptInvalidVersion = "Invalid crypt version";
const char* const kCryptHeaderError = "Header error";
const char* const kCryptUnpackRefused = "Unpack limit reached";

namespace {

constexpr std::int32_t kNewestCollectionVersion = 2;

}  // namespace

CFileCollection::CFileCollection(CTgxBinaryArchive* source) : m_source(source), m_creating(false)
{
    if (QUEN_ASSERT(m_source))
        ReadHeader(*m_source);
}

CFileCollection::~CFileCollection() = default;

void CFileCollection::ReadHeader(CTgxBinaryArchive& archive)
{
    std::string signature;
    archive.ReadString(signature);
    std::wstring wideSignature;
    try {
        wideSignature = Utf8ToWide(signature);
    } catch (const std::exception&) {
        throw kCryptNotACryptFile;  // not even text: not ours
    }
    if (wideSignature != kCryptSignature)
        throw kCryptNotACryptFile;

    std::int32_t version = 0;
    archive.ReadInt(version);
    if (version > kNewestCollectionVersion)
        throw kCryptInvalidVersion;

    std::int32_t count = 0;
    archive.ReadInt(count);
    // No room is reserved from the count: entries are appended as they are read, so a
    // false count ends in a reading error rather than a large allocation.
    for (std::int32_t index = 0; index < count; ++index) {
        std::int32_t entryVersion = 0;
        archive.ReadInt(entryVersion);
        if (entryVersion < 1)
            throw kCryptHeaderError;
        CFileCollectionEntry entry;
        std::string name;
        archive.ReadString(name);
        try {
            entry.name = Utf8ToWide(name);
        } catch (const std::exception&) {
            throw kCryptHeaderError;
        }
        if (entryVersion >= 2) {
            archive.ReadBool(entry.compressed);
            archive.ReadUInt(entry.size);
        }
        archive.ReadUInt(entry.offset);
        archive.ReadUInt(entry.storedSize);
        if (!entry.compressed)
            entry.size = entry.storedSize;
        m_entries.push_back(std::move(entry));
    }
}

bool CFileCollection::Extract(const std::wstring& name, std::vector<unsigned char>& output)
{
    QUEN_ASSERT(!m_creating);
    const CFileCollectionEntry* found = nullptr;
    for (const CFileCollectionEntry& entry : m_entries) {
        if (entry.name == name) {
            found = &entry;
            break;
        }
    }
    if (found == nullptr)
        return false;
    if (!QUEN_ASSERT(m_source))
        return false;

    // An empty member needs nothing from the source (its offset may well be the source's
    // end, where no seek succeeds); as a compressed block it lacks even its length field.
    if (found->storedSize == 0) {
        if (found->compressed)
            DecompressBlock({}, output, found->size);
        output.clear();
        return true;
    }
    // Check the member against the source before anything is allocated for it (a source that
    // cannot tell its size cannot vouch for the member). A member cut short by the end of the
    // collection fails as its read would, with the archive's reading error, so the package's
    // loader sees a damaged package rather than a missing member.
    const std::int64_t sourceSize = m_source->DeviceSize();
    if (sourceSize < 0)
        return false;
    if (std::uint64_t(found->offset) + m_source->DeviceSpan(found->storedSize) > std::uint64_t(sourceSize) ||
        found->offset > static_cast<std::uint32_t>(INT32_MAX) ||
        !m_source->Seek(static_cast<int>(found->offset)))
        throw kArchiveReadingError;
    // A small compressed member may inflate to gigabytes: its recorded length is charged to the
    // load before anything is allocated for it.
    if (!CLoadAllowance::ChargeCurrent(CLoadAllowance::Kind::unpack, found->size,
                                       "the packages would unpack"))
        throw kCryptUnpackRefused;

    if (found->compressed) {
        std::vector<unsigned char> block(found->storedSize);
        m_source->ReadRaw(block.data(), found->storedSize);
        // The member's recorded length bounds the inflated bytes.
        DecompressBlock(block, output, found->size);
    } else {
        output.resize(found->size);
        m_source->ReadRaw(output.data(), found->storedSize);
    }
    return true;
}

}  // namespace OrvalisSDK
