/*
 * Turns typed values into bytes and passes them through DeviceWrite and DeviceRead, which here
 * work on a C file stream. Multi-byte numbers go through WriteValue and ReadValue, which handle
 * the byte order; single bytes and raw blocks go to the device as they are. Because the device
 * calls are virtual, a subclass can change how bytes are stored without touching the encoding.
 * Reads must follow the order of the writes, since the stream carries no type information.
 */
#include "core/archive/CTgxBinaryArchive.h"

#include "core/colour/Colour.h"
#include "core/text/Strings.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>

namespace OrvalisSDK {

namespace {

// Takes the place of the byte count to announce the 16-bit form; it lies far above
// kArchiveMaxStringLength, so it cannot clash with a count that ReadString accepts.
constexpr std::uint32_t kWideStringMark = 0xFFFFFFFFu;

}  // namespace

CTgxBinaryArchive::CTgxBinaryArchive() = default;

CTgxBinaryArchive::CTgxBinaryArchive(const std::wstring& path, bool write)
{
    OpenFile(path, write);
}

CTgxBinaryArchive::~CTgxBinaryArchive()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

void CTgxBinaryArchive::OpenFile(const std::wstring& path, bool write)
{
    std::string narrow;
    // A path that cannot be converted is reported like a file that cannot be opened, so callers
    // handle a single kind of failure.
    try {
        narrow = WideToUtf8(path);
    } catch (const std::exception&) {
        throw kArchiveError;
    }
    // A package is read only from a regular file: a pipe named as one would be waited on.
    m_file = write ? std::fopen(narrow.c_str(), "wb") : Platform::OpenRegularFileStream(narrow);
    if (m_file == nullptr)
        throw kArchiveError;
    m_fileName = path;
}

int CTgxBinaryArchive::Tell()
{
    if (m_file == nullptr)
        return -1;
    const long position = std::ftell(m_file);
    // Positions past the 32-bit range cannot be told truthfully.
    if (position < 0 || position > INT_MAX)
        return -1;
    return static_cast<int>(position);
}

bool CTgxBinaryArchive::Seek(int position)
{
    if (m_file == nullptr || position < 0)
        return false;
    // fseek may accept a position past the end of the file, so success does not prove that data is
    // there; the next read would throw.
    return std::fseek(m_file, position, SEEK_SET) == 0;
}

std::int64_t CTgxBinaryArchive::DeviceSize()
{
    if (m_file == nullptr)
        return -1;
    // Measuring moves the stream to its end, so the position is kept and restored for a caller in
    // the middle of reading.
    const long here = std::ftell(m_file);
    if (here < 0 || std::fseek(m_file, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(m_file);
    if (std::fseek(m_file, here, SEEK_SET) != 0)
        return -1;
    // If the second ftell failed, end is already -1, the value for an unknown size.
    return end;
}

void CTgxBinaryArchive::DeviceWrite(const void* data, unsigned length)
{
    if (m_file == nullptr || std::fwrite(data, 1, length, m_file) != length)
        throw kArchiveWritingError;
}

void CTgxBinaryArchive::DeviceRead(void* buffer, unsigned length)
{
    // A short read may already have filled part of buffer and moved the stream on.
    if (m_file == nullptr || std::fread(buffer, 1, length, m_file) != length)
        throw kArchiveReadingError;
}

// Multi-byte values: reversed on the way in and out unless host and archive agree; the
// caller's value is only ever changed by a read.
template <class T>
void CTgxBinaryArchive::WriteValue(const T& value)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    // With differing orders, 0x01020304 lies in memory as 01 02 03 04 and is stored as 04 03 02
    // 01.
    if (m_hostOrder != m_archiveOrder)
        std::reverse(bytes, bytes + sizeof(T));
    DeviceWrite(bytes, sizeof(T));
}

template <class T>
void CTgxBinaryArchive::ReadValue(T& value)
{
    // Reading into a local array leaves value unchanged when the device throws.
    unsigned char bytes[sizeof(T)];
    DeviceRead(bytes, sizeof(T));
    if (m_hostOrder != m_archiveOrder)
        std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(&value, bytes, sizeof(T));
}

void CTgxBinaryArchive::WriteString(const std::string& text)
{
    if (text.size() > UINT32_MAX)
        throw kArchiveWritingError;
    WriteValue(static_cast<std::uint32_t>(text.size()));
    // One device call per byte is part of the format. On the enciphered device "abc" takes 8 bytes
    // for the count and 8 for each character, 32 in all, where a single raw write would give 16.
    for (const char c : text)
        WriteChar(c);
}

void CTgxBinaryArchive::ReadString(std::string& text)
{
    std::uint32_t count = 0;
    ReadValue(count);
    // This test must precede the length limit, which the mark itself would exceed.
    if (count == kWideStringMark) {
        std::uint32_t units = 0;
        ReadValue(units);
        // Checked before the allocation, so a damaged count cannot claim more than 100000 units.
        if (units > kArchiveMaxStringLength)
            throw kArchiveReadingError;
        std::u16string wide(units, u'\0');
        for (char16_t& unit : wide) {
            std::uint16_t value = 0;
            ReadUShort(value);
            unit = static_cast<char16_t>(value);
        }
        try {
            text = Utf16ToUtf8(wide);
        } catch (const std::exception&) {
            throw kArchiveReadingError;  // broken surrogates: the stream is not what it claims
        }
        return;
    }
    if (count > kArchiveMaxStringLength)
        throw kArchiveReadingError;
    std::string bytes(count, '\0');
    for (char& c : bytes)
        ReadChar(c);
    // Only a completely read string replaces text; a failure part way leaves the old contents.
    text.swap(bytes);
}

void CTgxBinaryArchive::WriteBool(const bool& value)
{
    // Stored as one byte of 0 or 1, whatever size the compiler gives bool.
    const unsigned char byte = value ? 1 : 0;
    DeviceWrite(&byte, 1);
}

void CTgxBinaryArchive::WriteChar(const char& value)
{
    DeviceWrite(&value, 1);
}
void CTgxBinaryArchive::WriteUChar(const unsigned char& value)
{
    DeviceWrite(&value, 1);
}
void CTgxBinaryArchive::WriteShort(const std::int16_t& value)
{
    WriteValue(value);
}
void CTgxBinaryArchive::WriteUShort(const std::uint16_t& value)
{
    WriteValue(value);
}
void CTgxBinaryArchive::WriteInt(const std::int32_t& value)
{
    WriteValue(value);
}
void CTgxBinaryArchive::WriteUInt(const std::uint32_t& value)
{
    WriteValue(value);
}
void CTgxBinaryArchive::WriteLong(const std::int32_t& value)
{
    WriteValue(value);
}
void CTgxBinaryArchive::WriteULong(const std::uint32_t& value)
{
    WriteValue(value);
}
// The bit pattern is stored unconverted: 1.0f, or 0x3F800000, becomes 00 00 80 3F.
void CTgxBinaryArchive::WriteFloat(const float& value)
{
    WriteValue(value);
}
void CTgxBinaryArchive::WriteDouble(const double& value)
{
    WriteValue(value);
}
void CTgxBinaryArchive::WriteColour(const Colour& value)
{
    value.Write(*this);
}

void CTgxBinaryArchive::WriteRaw(const void* data, unsigned length)
{
    // An empty block makes no device call, so data may then be null and no open file is needed.
    if (length > 0)
        DeviceWrite(data, length);
}

bool CTgxBinaryArchive::ReadBool(bool& value)
{
    unsigned char byte = 0;
    DeviceRead(&byte, 1);
    // Any nonzero byte counts as true. The return value repeats the flag and does not signal
    // success; failure throws.
    value = byte != 0;
    return value;
}

void CTgxBinaryArchive::ReadChar(char& value)
{
    DeviceRead(&value, 1);
}
void CTgxBinaryArchive::ReadUChar(unsigned char& value)
{
    DeviceRead(&value, 1);
}
void CTgxBinaryArchive::ReadShort(std::int16_t& value)
{
    ReadValue(value);
}
void CTgxBinaryArchive::ReadUShort(std::uint16_t& value)
{
    ReadValue(value);
}
void CTgxBinaryArchive::ReadInt(std::int32_t& value)
{
    ReadValue(value);
}
void CTgxBinaryArchive::ReadUInt(std::uint32_t& value)
{
    ReadValue(value);
}
void CTgxBinaryArchive::ReadLong(std::int32_t& value)
{
    ReadValue(value);
}
void CTgxBinaryArchive::ReadULong(std::uint32_t& value)
{
    ReadValue(value);
}
void CTgxBinaryArchive::ReadFloat(float& value)
{
    ReadValue(value);
}
void CTgxBinaryArchive::ReadDouble(double& value)
{
    ReadValue(value);
}

void CTgxBinaryArchive::ReadColour(Colour& value)
{
    // A record that Colour rejects becomes an exception here, while a short device read throws
    // kArchiveReadingError from below.
    if (!value.Read(*this))
        throw kArchiveError;
}

void CTgxBinaryArchive::ReadRaw(void* buffer, unsigned length)
{
    if (length > 0)
        DeviceRead(buffer, length);
}

}  // namespace OrvalisSDK
