#pragma once

#include "core/archive/CBlowfishCipher.h"
#include "core/archive/CTgxBinaryArchive.h"

#include <vector>

namespace OrvalisSDK {

// Enciphered device over a caller-owned byte vector (which must outlive the archive),
// with the same stored layout as CTgxEncryptedArchive. Writing enlarges the vector as
// needed; reading never passes its end.
class CArrayEncryptedArchive : public CTgxBinaryArchive {
public:
    CArrayEncryptedArchive(std::vector<unsigned char>* data, bool write, const unsigned char* key,
                           unsigned keyLength);
    ~CArrayEncryptedArchive() override;

    int Tell() override { return m_position; }
    // 0 to size - 1 succeeds; anything else (the size itself included) fails and leaves
    // the position as it was.
    bool Seek(int position) override;

    void DeviceWrite(const void* data, unsigned length) override;
    void DeviceRead(void* buffer, unsigned length) override;
    std::int64_t DeviceSize() override;
    std::uint64_t DeviceSpan(unsigned length) override { return CBlowfishCipher::GetOutputLength(length); }

private:
    std::vector<unsigned char>* m_data;
    bool m_write;  // recorded only; reading and writing are both allowed
    CBlowfishCipher m_cipher;
    int m_position = 0;
};

}  // namespace OrvalisSDK
