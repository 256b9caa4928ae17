#include "core/archive/CTgxEncryptedArchive.h"

#include <algorithm>
#include <cstdint>

namespace OrvalisSDK {

CTgxEncryptedArchive::CTgxEncryptedArchive(const std::wstring& path, bool write, const unsigned char* key,
                                           unsigned keyLength)
    : m_write(write)
{
    OpenFile(path, write);
    m_cipher.Initialise(key, keyLength);
}

CTgxEncryptedArchive::~CTgxEncryptedArchive() = default;

void CTgxEncryptedArchive::DeviceWrite(const void* data, unsigned length)
{
    // A call whose padded length no longer fits 32 bits has no place in the format.
    if (m_file == nullptr || DeviceSpan(length) > UINT32_MAX)
        throw kArchiveWritingError;
    const unsigned char* source = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    // Slices are whole blocks, so padding only ever falls into the last one and the
    // stored bytes are exactly those of one padded call.
    while (done < length) {
        const std::size_t slice = std::min<std::size_t>(length - done, sizeof(m_block));
        const std::size_t stored = m_cipher.Encode(source + done, m_block, slice);
        if (std::fwrite(m_block, 1, stored, m_file) != stored)
            throw kArchiveWritingError;
        done += slice;
    }
}

void CTgxEncryptedArchive::DeviceRead(void* buffer, unsigned length)
{
    if (m_file == nullptr || DeviceSpan(length) > UINT32_MAX)
        throw kArchiveReadingError;
    unsigned char* target = static_cast<unsigned char*>(buffer);
    // Whole blocks are read and deciphered in the caller's buffer; only a ragged last
    // block passes through the archive's own buffer, so no read allocates.
    const std::size_t whole = length & ~7u;
    if (whole > 0) {
        if (std::fread(target, 1, whole, m_file) != whole)
            throw kArchiveReadingError;
        m_cipher.Decode(target, target, whole);
    }
    if (whole < length) {
        if (std::fread(m_block, 1, 8, m_file) != 8)
            throw kArchiveReadingError;
        m_cipher.DecodeTo(m_block, target + whole, length - whole);
    }
}

}  // namespace OrvalisSDK
