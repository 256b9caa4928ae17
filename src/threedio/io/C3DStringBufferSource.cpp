/*
 * Serves lines and raw bytes from a private copy, with one position shared by ReadLine, Read and
 * Seek. A zero byte stops ReadLine but is ordinary data to Read.
 */
#include "threedio/io/C3DStringBufferSource.h"

#include <algorithm>
#include <cstring>

namespace OrvalisSDK {

// Null data gives an empty source, whatever the length.
C3DStringBufferSource::C3DStringBufferSource(const void* data, std::uint64_t length)
    : m_bytes(data ? std::string(static_cast<const char*>(data), std::size_t(length)) : std::string())
{}

bool C3DStringBufferSource::Seek(std::uint64_t offset)
{
    if (offset >= m_bytes.size())
        return false;
    m_position = offset;
    return true;
}

std::int32_t C3DStringBufferSource::ReadLine(char* buffer, std::int32_t bufferSize)
{
    if (!buffer || bufferSize < 2)
        return -1;
    buffer[0] = 0;
    // The position stays on the zero byte, so further ReadLine calls also return 0 until Read or
    // Seek moves it.
    if (m_position >= m_bytes.size() || m_bytes[m_position] == 0)
        return 0;
    const std::size_t room = std::size_t(bufferSize) - 2;
    std::size_t copied = 0;
    while (m_position < m_bytes.size() && copied < room) {
        const char c = m_bytes[m_position];
        if (c == '\n') {
            ++m_position;
            break;
        }
        if (c == 0)
            break;
        buffer[copied++] = c;
        ++m_position;
    }
    // The added 1 keeps an empty line distinct from the end. It is computed before the carriage
    // return is dropped: "ab\r\n" gives 4 and the text "ab".
    const std::int32_t count = std::int32_t(copied) + 1;
    if (copied > 0 && buffer[copied - 1] == '\r')
        --copied;
    buffer[copied] = 0;
    return count;
}

std::int64_t C3DStringBufferSource::Read(void* buffer, std::uint64_t count)
{
    if (m_position >= m_bytes.size())
        return 0;
    const std::uint64_t n = std::min<std::uint64_t>(count, m_bytes.size() - m_position);
    std::memcpy(buffer, m_bytes.data() + m_position, std::size_t(n));
    m_position += n;
    return std::int64_t(n);
}

}  // namespace OrvalisSDK
