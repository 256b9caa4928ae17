/*
 * Opens ICC profiles from memory, files, the display or built-in bytes and wraps the platform
 * handle in an object that can be copied, compared and archived. The buffer and file openers end
 * in OpenProfileFromMemory, which gives out a handle only after a length check and a validity
 * check. CColourProfile caches description, space and channels beside its handle, so code that
 * replaces the handle must run ReadFacts afterwards. Loading from an archive goes through Open,
 * which empties the object before it looks at the new bytes.
 */
#include "imaging/colour/CColourProfile.h"

#include "core/archive/CTgxArchive.h"
#include "core/archive/CTgxBinaryArchive.h"
#include "core/colour/Colour.h"
#include "core/colour/ColourSpaceTable.h"
#include "core/text/Strings.h"
#include "imaging/colour/EmbeddedCMYKProfile.h"
#include "imaging/colour/ProfileDescriptionTag.h"
#include "platform/DisplayColourProfile.h"
#include "platform/LcmsColour.h"

#include <fstream>

namespace OrvalisSDK {

namespace {

constexpr std::uint32_t kProfileRecordVersion = 1;
constexpr std::size_t kIccHeaderBytes = 128;
// Largest description tag read: ample for every language record of a real profile.
constexpr std::size_t kMaxDescriptionTagBytes = 64 * 1024;

// Whether length more bytes can still be read, where the archive knows its size.
bool ArchiveHolds(CTgxArchive& archive, std::uint32_t length)
{
    auto* binary = dynamic_cast<CTgxBinaryArchive*>(&archive);
    if (!binary)
        return true;
    const std::int64_t size = binary->DeviceSize();
    const int position = binary->Tell();
    // A negative size or position counts as unknown, so the length passes and the read itself has
    // to fail.
    if (size < 0 || position < 0)
        return true;
    // The position test comes first: past the end, the difference would be negative and turn into
    // a huge unsigned number. With size 1000 and position 900, a span of 100 passes and 101 does
    // not.
    return std::int64_t(position) <= size && binary->DeviceSpan(length) <= std::uint64_t(size - position);
}

// A failed conversion becomes an empty string, which OpenSystemProfile answers with null instead
// of letting the exception out.
std::string NarrowPath(const std::wstring& path)
{
    try {
        return WideToUtf8(path);
    } catch (...) {
        return std::string();
    }
}

}  // namespace

int ColourSpaceFromName(const std::wstring& name, int& channels)
{
    for (const ColourSpaceFacts* facts = ColourSpaceFactsBegin(); facts != ColourSpaceFactsEnd(); ++facts) {
        if (facts->iccName && name == facts->iccName) {
            channels = static_cast<int>(facts->channels);
            return facts->space;
        }
    }
    // Signatures the table lacks can still match "2CLR" to "8CLR": "5CLR" gives 5 channels, while
    // "9CLR" drops through to 0. The size test must precede name[0].
    if (name.size() == 4 && name[0] >= L'2' && name[0] <= L'8' && name.compare(1, 3, L"CLR") == 0) {
        channels = name[0] - L'0';
        return CLR_NCOLOUR;
    }
    channels = 0;
    return 0;
}

// ---------------------------------------------------------------- platform openers

ColourProfileHandle OpenProfileFromMemory(const void* bytes, std::size_t length)
{
    if (!bytes || length < kIccHeaderBytes || length > kMaxColourProfileBytes)
        return nullptr;
    ColourProfileHandle handle = Platform::IccOpenProfile(bytes, length);
    // A non-null handle can still fail this test. It is closed here because the caller receives
    // null and could not release it.
    if (handle && !Platform::IccIsValidProfile(handle)) {
        Platform::IccCloseProfile(handle);
        handle = nullptr;
    }
    return handle;
}

ColourProfileHandle OpenProfileFromBuffer(const void* buffer, std::size_t available)
{
    if (!buffer || available < 4)
        return nullptr;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    // Each byte is widened before its shift, as a promoted int could overflow at 24 bits. Bytes 00
    // 02 00 00 give 131072; anything in the buffer beyond that size is ignored.
    const std::size_t size = (std::size_t(bytes[0]) << 24) | (std::size_t(bytes[1]) << 16) |
                             (std::size_t(bytes[2]) << 8) | std::size_t(bytes[3]);
    // The size field is the profile's own claim: it must not reach past the buffer.
    if (size > available)
        return nullptr;
    return OpenProfileFromMemory(buffer, size);
}

ColourProfileHandle OpenSystemProfile(const std::wstring& name)
{
    if (name.empty())
        return nullptr;
    std::string path = NarrowPath(name);
    if (path.empty())
        return nullptr;
    if (name.find_first_of(L"/\\") == std::wstring::npos)
        path = Platform::SystemColourProfileFolder() + "/" + path;
    // Opening at the end lets tellg report the size before any byte is read or allocated.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return nullptr;
    const std::streamoff size = file.tellg();
    // A failed tellg returns -1, which the lower bound also rejects.
    if (size < std::streamoff(kIccHeaderBytes) || size > std::streamoff(kMaxColourProfileBytes))
        return nullptr;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
        return nullptr;
    return OpenProfileFromMemory(bytes.data(), bytes.size());
}

ColourProfileHandle OpenSRGBProfile()
{
    ColourProfileHandle handle = Platform::IccCreateSRGBProfile();
    if (handle && !Platform::IccIsValidProfile(handle)) {
        Platform::IccCloseProfile(handle);
        handle = nullptr;
    }
    return handle;
}

ColourProfileHandle OpenMonitorProfile()
{
    // An empty result needs no test of its own: length 0 fails the header minimum in
    // OpenProfileFromMemory, and the sRGB fallback follows, as it does for bytes that do not
    // validate.
    const std::vector<std::uint8_t> bytes = Platform::DisplayIccProfileBytes(nullptr, kMaxColourProfileBytes);
    if (ColourProfileHandle handle = OpenProfileFromMemory(bytes.data(), bytes.size()))
        return handle;
    return OpenSRGBProfile();
}

std::wstring ProfileColourSpaceName(ColourProfileHandle handle)
{
    // Byte by byte: a forged signature need not be text.
    const std::string signature = Platform::IccColourSpaceSignature(handle);
    // Going through unsigned char keeps high bytes positive: 0xE9 becomes 0x00E9, not a
    // sign-extended value where char is signed.
    std::wstring name;
    for (char c : signature)
        name += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return name;
}

std::wstring ProfileDescription(ColourProfileHandle handle)
{
    const std::vector<std::uint8_t> tag = Platform::IccReadRawTag(handle, "desc", kMaxDescriptionTagBytes);
    return DescriptionFromTag(tag.data(), tag.size(), kMaxProfileDescription);
}

std::uint32_t ProfileSize(ColourProfileHandle handle)
{
    return Platform::IccProfileSize(handle);
}

// ---------------------------------------------------------------- CColourProfile

CColourProfile::CColourProfile() = default;

CColourProfile::CColourProfile(ColourProfileHandle handle) : m_handle(handle)
{
    ReadFacts();
}

// The facts are copied, but the handle is reopened from serialised bytes, since two objects
// sharing one pointer would both close it.
CColourProfile::CColourProfile(const CColourProfile& other)
    : m_description(other.m_description), m_space(other.m_space), m_channels(other.m_channels)
{
    if (other.m_handle) {
        const std::vector<std::uint8_t> bytes = other.Bytes();
        m_handle = Platform::IccOpenProfile(bytes.data(), bytes.size());
    }
}

CColourProfile::~CColourProfile()
{
    Close();
}

// Leaves the cached facts alone, so Open follows it with ReadFacts.
void CColourProfile::Close()
{
    Platform::IccCloseProfile(m_handle);
    m_handle = nullptr;
}

void CColourProfile::ReadFacts()
{
    m_description.clear();
    m_space = 0;
    m_channels = 0;
    if (!m_handle)
        return;
    m_description = ProfileDescription(m_handle);
    m_space = ColourSpaceFromName(ProfileColourSpaceName(m_handle), m_channels);
}

bool CColourProfile::Open(const void* bytes, std::size_t length)
{
    // With the handle now null, ReadFacts clears the facts, so a rejected length leaves an empty
    // profile rather than the old one.
    Close();
    ReadFacts();
    if (!bytes || length < kIccHeaderBytes || length > kMaxColourProfileBytes)
        return false;
    m_handle = Platform::IccOpenProfile(bytes, length);
    ReadFacts();
    // Unlike OpenProfileFromMemory, a handle that fails the test is not closed here; it stays in
    // m_handle until the next Close.
    return Platform::IccIsValidProfile(m_handle);
}

bool CColourProfile::IsValid() const
{
    return Platform::IccIsValidProfile(m_handle);
}

std::vector<std::uint8_t> CColourProfile::Bytes() const
{
    return Platform::IccSaveProfile(m_handle);
}

void CColourProfile::Save(CTgxArchive& archive) const
{
    const std::vector<std::uint8_t> bytes = Bytes();
    archive.WriteUInt(kProfileRecordVersion);
    archive.WriteUInt(static_cast<std::uint32_t>(bytes.size()));
    if (!bytes.empty())
        archive.WriteRaw(bytes.data(), static_cast<unsigned>(bytes.size()));
}

bool CColourProfile::Load(CTgxArchive& archive)
{
    std::uint32_t version = 0;
    std::uint32_t length = 0;
    archive.ReadUInt(version);  // any version is read the same way
    archive.ReadUInt(length);
    // Checked before the vector is sized, so a corrupt length cannot force a huge allocation.
    // Lengths 1 to 127 pass here and are refused by Open after their bytes have been consumed.
    if (length == 0 || length > kMaxColourProfileBytes || !ArchiveHolds(archive, length)) {
        Open(nullptr, 0);
        return false;
    }
    std::vector<std::uint8_t> bytes(length);
    // If this read throws, Open has not run yet and the previous profile is still intact.
    archive.ReadRaw(bytes.data(), length);
    return Open(bytes.data(), bytes.size());
}

bool CColourProfile::operator==(const CColourProfile& other) const
{
    // Compares cached facts only, so different profile bytes can count as equal, and two empty
    // profiles do.
    return m_description == other.m_description && m_space == other.m_space;
}

// ---------------------------------------------------------------- profile sources

std::unique_ptr<CColourProfile> NewSRGBProfile()
{
    return std::make_unique<CColourProfile>(OpenSRGBProfile());
}

std::unique_ptr<CColourProfile> NewMonitorProfile()
{
    return std::make_unique<CColourProfile>(OpenMonitorProfile());
}

std::unique_ptr<CColourProfile> NewEmbeddedCMYKProfile()
{
    auto profile = std::make_unique<CColourProfile>();
    // The first call in the process builds the whole profile, including its table searches; later
    // calls only copy the stored bytes.
    const std::vector<std::uint8_t> bytes = CopyEmbeddedCMYKProfile();
    profile->Open(bytes.data(), bytes.size());
    return profile;
}

}  // namespace OrvalisSDK
