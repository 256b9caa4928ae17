#pragma once

#include "core/archive/CBlowfishCipher.h"
#include "core/archive/CTgxBinaryArchive.h"

#include <string>

namespace OrvalisSDK {

// Enciphered file device: every device call of L bytes is zero-padded to P (L rounded up
// to 8) and stored as P bytes of Blowfish ECB ciphertext, so positions count stored bytes
// and stay multiples of 8. Tell and Seek are the file's, as in the base.
class CTgxEncryptedArchive : public CTgxBinaryArchive {
public:
    // Opens path for binary writing or reading (kArchiveError on failure) and keys the
    // cipher with keyLength bytes of key.
    CTgxEncryptedArchive(const std::wstring& path, bool write, const unsigned char* key, unsigned keyLength);
    ~CTgxEncryptedArchive() override;

    void DeviceWrite(const void* data, unsigned length) override;
    void DeviceRead(void* buffer, unsigned length) override;
    std::uint64_t DeviceSpan(unsigned length) override { return CBlowfishCipher::GetOutputLength(length); }

private:
    bool m_write;
    CBlowfishCipher m_cipher;
    // Enciphering goes through this buffer in slices, so no call ever allocates.
    unsigned char m_block[1024];
};

}  // namespace OrvalisSDK
