/*
 * Keeps an archive's bytes enciphered in the caller's vector. Reads and writes turn the plain
 * length into the cipher's padded length, check the end this gives, pass the bytes through the
 * cipher and advance by the padded length. Lengths must match between writing and reading: two
 * 5-byte writes are padded separately, so one 10-byte read does not return them joined.
 */
#include "core/archive/CArrayEncryptedArchive.h"

#include "core/reporting/CLogging.h"

#include <climits>

namespace OrvalisSDK {

CArrayEncryptedArchive::CArrayEncryptedArchive(std::vector<unsigned char>* data, bool write,
                                               const unsigned char* key, unsigned keyLength)
    : m_data(data), m_write(write)
{
    QUEN_ASSERT(data != nullptr);
    m_cipher.Initialise(key, keyLength);
}

CArrayEncryptedArchive::~CArrayEncryptedArchive() = default;

bool CArrayEncryptedArchive::Seek(int position)
{
    if (m_data == nullptr || position < 0 || static_cast<std::size_t>(position) >= m_data->size())
        return false;
    m_position = position;
    return true;
}

std::int64_t CArrayEncryptedArchive::DeviceSize()
{
    // -1 marks a missing vector; an empty one gives 0.
    return m_data == nullptr ? -1 : static_cast<std::int64_t>(m_data->size());
}

void CArrayEncryptedArchive::DeviceWrite(const void* data, unsigned length)
{
    const std::uint64_t stored = CBlowfishCipher::GetOutputLength(length);
    const std::uint64_t end = static_cast<std::uint64_t>(m_position) + stored;
    // The position is an int: a vector past that range could not be told or sought.
    if (m_data == nullptr || end > static_cast<std::uint64_t>(INT_MAX))
        throw kArchiveWritingError;
    if (m_data->size() < end)
        m_data->resize(static_cast<std::size_t>(end));
    // The storage address is taken after the resize, which may move it. The position changes last,
    // so a throw above leaves it alone.
    m_cipher.Encode(static_cast<const unsigned char*>(data), m_data->data() + m_position, length);
    m_position = static_cast<int>(end);
}

void CArrayEncryptedArchive::DeviceRead(void* buffer, unsigned length)
{
    const std::uint64_t stored = CBlowfishCipher::GetOutputLength(length);
    const std::uint64_t end = static_cast<std::uint64_t>(m_position) + stored;
    // The padded end is tested because the last block is read whole.
    if (m_data == nullptr || end > m_data->size())
        throw kArchiveReadingError;
    m_cipher.DecodeTo(m_data->data() + m_position, static_cast<unsigned char*>(buffer), length);
    m_position = static_cast<int>(end);
}

}  // namespace OrvalisSDK
