#pragma once

#include "core/archive/CTgxArchive.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace OrvalisSDK {

// The typed encoding of CTgxArchive over two raw device calls, with a buffered file as
// its own device. Every typed value is exactly one device call (a string: one for its
// count and one per byte); the enciphered devices pad each call on its own, so the typed
// layer must never batch calls. The archive owns its file and closes it when destroyed.
class CTgxBinaryArchive : public CTgxArchive {
public:
    // No device: Tell is -1, Seek fails and every transfer throws.
    CTgxBinaryArchive();
    // Opens path (UTF-8 on this platform) for binary writing or reading; throws
    // kArchiveError when the file cannot be opened.
    CTgxBinaryArchive(const std::wstring& path, bool write);
    ~CTgxBinaryArchive() override;

    int Tell() override;
    bool Seek(int position) override;

    void WriteString(const std::string& text) override;
    void ReadString(std::string& text) override;

    void WriteBool(const bool& value) override;
    void WriteChar(const char& value) override;
    void WriteUChar(const unsigned char& value) override;
    void WriteShort(const std::int16_t& value) override;
    void WriteUShort(const std::uint16_t& value) override;
    void WriteInt(const std::int32_t& value) override;
    void WriteUInt(const std::uint32_t& value) override;
    void WriteLong(const std::int32_t& value) override;
    void WriteULong(const std::uint32_t& value) override;
    void WriteFloat(const float& value) override;
    void WriteDouble(const double& value) override;
    void WriteColour(const Colour& value) override;
    void WriteRaw(const void* data, unsigned length) override;

    bool ReadBool(bool& value) override;
    void ReadChar(char& value) override;
    void ReadUChar(unsigned char& value) override;
    void ReadShort(std::int16_t& value) override;
    void ReadUShort(std::uint16_t& value) override;
    void ReadInt(std::int32_t& value) override;
    void ReadUInt(std::uint32_t& value) override;
    void ReadLong(std::int32_t& value) override;
    void ReadULong(std::uint32_t& value) override;
    void ReadFloat(float& value) override;
    void ReadDouble(double& value) override;
    void ReadColour(Colour& value) override;
    void ReadRaw(void* buffer, unsigned length) override;

    // Hand exactly length bytes to the device / take exactly length bytes from it;
    // kArchiveWritingError / kArchiveReadingError otherwise.
    virtual void DeviceWrite(const void* data, unsigned length);
    virtual void DeviceRead(void* buffer, unsigned length);

    // Stored bytes the device holds in all, or -1 when unknown. Lets a reader check a
    // size it found in the stream before it allocates for it.
    virtual std::int64_t DeviceSize();
    // Stored bytes one device call of length bytes occupies.
    virtual std::uint64_t DeviceSpan(unsigned length) { return length; }

protected:
    // Opens m_file and records the file name; throws kArchiveError on failure.
    void OpenFile(const std::wstring& path, bool write);

    std::FILE* m_file = nullptr;

private:
    template <class T>
    void WriteValue(const T& value);
    template <class T>
    void ReadValue(T& value);
};

}  // namespace OrvalisSDK
