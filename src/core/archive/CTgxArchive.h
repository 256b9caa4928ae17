#pragma once

#include <cstdint>
#include <string>

namespace OrvalisSDK {

class Colour;

// Failures of every archive are thrown as the message text itself (const char*); docs/errors.md
// lists every type core throws.
extern const char* const kArchiveReadingError;  // "Reading error": short device, string count too large
extern const char* const kArchiveWritingError;  // "Writing error": the device took fewer bytes
extern const char* const kArchiveError;         // "Archive error": bad Colour record, file not opened

// Most bytes (8-bit form) or units (16-bit form) a stored string may claim.
constexpr std::uint32_t kArchiveMaxStringLength = 100000;

// The system's serialisation stream: a flat sequence of typed values, little-endian on
// every device, with no tags, names or alignment. A record is read back by issuing the
// same reads, in the same order, that wrote it. CTgxBinaryArchive implements the typed
// values over two device calls; subclasses change only the device.
//
// Long and ULong travel as 32 bits; they are declared as 32-bit types here, so nothing
// is cut off on a platform whose long is wider.
class CTgxArchive {
public:
    CTgxArchive();
    virtual ~CTgxArchive();
    CTgxArchive(const CTgxArchive&) = delete;
    CTgxArchive& operator=(const CTgxArchive&) = delete;

    virtual int Tell() = 0;
    virtual bool Seek(int position) = 0;

    // Always the 8-bit form: byte count, then the UTF-8 bytes, no terminator.
    virtual void WriteString(const std::string& text) = 0;
    // Accepts the 8-bit form and the 16-bit form (0xFFFFFFFF, unit count, UTF-16 units).
    virtual void ReadString(std::string& text) = 0;

    virtual void WriteBool(const bool& value) = 0;
    virtual void WriteChar(const char& value) = 0;
    virtual void WriteUChar(const unsigned char& value) = 0;
    virtual void WriteShort(const std::int16_t& value) = 0;
    virtual void WriteUShort(const std::uint16_t& value) = 0;
    virtual void WriteInt(const std::int32_t& value) = 0;
    virtual void WriteUInt(const std::uint32_t& value) = 0;
    virtual void WriteLong(const std::int32_t& value) = 0;
    virtual void WriteULong(const std::uint32_t& value) = 0;
    virtual void WriteFloat(const float& value) = 0;
    virtual void WriteDouble(const double& value) = 0;
    virtual void WriteColour(const Colour& value) = 0;
    virtual void WriteRaw(const void* data, unsigned length) = 0;

    virtual bool ReadBool(bool& value) = 0;
    virtual void ReadChar(char& value) = 0;
    virtual void ReadUChar(unsigned char& value) = 0;
    virtual void ReadShort(std::int16_t& value) = 0;
    virtual void ReadUShort(std::uint16_t& value) = 0;
    virtual void ReadInt(std::int32_t& value) = 0;
    virtual void ReadUInt(std::uint32_t& value) = 0;
    virtual void ReadLong(std::int32_t& value) = 0;
    virtual void ReadULong(std::uint32_t& value) = 0;
    virtual void ReadFloat(float& value) = 0;
    virtual void ReadDouble(double& value) = 0;
    virtual void ReadColour(Colour& value) = 0;
    virtual void ReadRaw(void* buffer, unsigned length) = 0;

    CTgxArchive& operator<<(bool value);
    CTgxArchive& operator<<(std::int32_t value);
    CTgxArchive& operator<<(std::uint32_t value);
    CTgxArchive& operator<<(float value);
    CTgxArchive& operator<<(const std::wstring& text);  // as UTF-8
    CTgxArchive& operator>>(bool& value);
    CTgxArchive& operator>>(std::int32_t& value);
    CTgxArchive& operator>>(std::uint32_t& value);
    CTgxArchive& operator>>(float& value);
    CTgxArchive& operator>>(std::wstring& text);  // from UTF-8

    CTgxArchive& Write(const void* data, unsigned length)
    {
        WriteRaw(data, length);
        return *this;
    }
    CTgxArchive& Read(void* buffer, unsigned length)
    {
        ReadRaw(buffer, length);
        return *this;
    }

    // The path the archive was opened on; empty for memory devices.
    const std::wstring& FileName() const { return m_fileName; }

protected:
    // 1 = little-endian, 0 = big-endian. The archive order is always 1.
    int m_hostOrder;
    int m_archiveOrder;
    std::wstring m_fileName;
};

}  // namespace OrvalisSDK
