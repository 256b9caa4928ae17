/*
 * Delivers bytes from a vector range, cutting each request to what is left, so the caller's
 * position never passes the end.
 */
#include "imaging/codecs/ImagexxSource.h"

#include <algorithm>
#include <cstring>

namespace OrvalisSDK {
namespace imagexx {

source::~source() = default;

std::size_t source::remaining() const
{
    // The JPEG loader's read_header skips its file-length check on this value.
    return SIZE_MAX;
}

iterator_source::iterator_source(iterator& position, iterator end) : m_position(&position), m_end(end) {}

std::size_t iterator_source::read(char* buffer, std::size_t n)
{
    // With 3 bytes left, a request for 8 gives 3.
    const std::size_t count = std::min(n, static_cast<std::size_t>(m_end - *m_position));
    // An end iterator must not be dereferenced.
    if (count != 0)
        std::memcpy(buffer, &**m_position, count);
    *m_position += static_cast<std::ptrdiff_t>(count);
    return count;
}

std::size_t iterator_source::skip(std::size_t n)
{
    const std::size_t count = std::min(n, static_cast<std::size_t>(m_end - *m_position));
    *m_position += static_cast<std::ptrdiff_t>(count);
    return count;
}

std::size_t iterator_source::remaining() const
{
    return static_cast<std::size_t>(m_end - *m_position);
}

}  // namespace imagexx
}  // namespace OrvalisSDK
