/*
 * Writes into a string at a movable position, overwriting existing text and growing the string
 * when needed.
 */
#include "threedio/io/C3DStringBufferSink.h"

namespace OrvalisSDK {

std::int64_t C3DStringBufferSink::Write(const char* text, std::uint64_t length)
{
    if (!text)
        return -1;
    // With 10 bytes held and the position at 8, writing 5 grows the text to 13 and replaces the
    // last 5.
    if (m_position + length > m_text.size())
        m_text.resize(std::size_t(m_position + length));
    m_text.replace(std::size_t(m_position), std::size_t(length), text, std::size_t(length));
    m_position += length;
    return std::int64_t(length);
}

bool C3DStringBufferSink::Seek(std::uint64_t offset)
{
    // The end itself is allowed, for appending.
    if (offset > m_text.size())
        return false;
    m_position = offset;
    return true;
}

const char* C3DStringBufferSink::GetBuffer(std::uint64_t* length) const
{
    if (length)
        *length = m_text.size();
    return m_text.c_str();
}

}  // namespace OrvalisSDK
