#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace OrvalisSDK {

// OBJ statements parsed from text but not yet delivered: the numbers are read, while what
// depends on the import's state (index resolution, surfaces, materials) is left to the
// importer that plays them. Each record also counts the physical lines and bytes it covers.
class CObjStatementList {
public:
    enum Kind : std::uint8_t {
        OBJ_NOTHING = 0,     // comment, empty or ignored statement
        OBJ_POSITION = 1,    // three floats
        OBJ_NORMAL = 2,      // three floats, unit length already
        OBJ_TEXCOORD = 3,    // two floats
        OBJ_FACE = 4,        // corner count, then corners
        OBJ_GROUP = 5,       // "g" or "s": the next token, or none
        OBJ_MTLLIB = 6,      // the rest of the line
        OBJ_USEMTL = 7,      // the rest of the line
        OBJ_MALFORMED = 8,   // too few values
        OBJ_READ_ERROR = 9,  // a continuation line could not be read
    };

    // One face corner: fields as written; a field the token lacks or leaves empty is absent.
    struct CCorner {
        std::int32_t value[3];  // position, texture coordinate, normal
        std::uint8_t present;   // bit 0 position, 1 texture coordinate, 2 normal
    };

    struct CHeader {
        Kind kind;
        std::uint32_t lines;  // physical lines read for it
        std::uint64_t bytes;  // bytes consumed for it
    };

    void Clear()
    {
        m_size = 0;
        m_lastNothing = SIZE_MAX;
    }
    void Reserve(std::size_t bytes)
    {
        if (bytes > m_capacity)
            Grow(bytes);
    }
    bool Empty() const { return m_size == 0; }
    std::size_t ByteSize() const { return m_size; }

    void AddHeader(Kind kind, std::uint32_t lines, std::uint64_t bytes)
    {
        // Runs of lines that deliver nothing share one record.
        if (kind == OBJ_NOTHING && m_lastNothing != SIZE_MAX && m_lastNothing + sizeof(CHeader) == m_size) {
            CHeader header;
            std::memcpy(&header, &m_bytes[m_lastNothing], sizeof header);
            header.lines += lines;
            header.bytes += bytes;
            std::memcpy(&m_bytes[m_lastNothing], &header, sizeof header);
            return;
        }
        m_lastNothing = kind == OBJ_NOTHING ? m_size : SIZE_MAX;
        const CHeader header{kind, lines, bytes};
        Append(&header, sizeof header);
    }
    template <class T>
    void AddValue(const T& value)
    {
        Append(&value, sizeof value);
    }
    // Room for a value written later with Patch; answers its place.
    std::size_t AddPlaceholder(std::size_t size)
    {
        const std::size_t at = m_size;
        if (m_size + size > m_capacity)
            Grow(m_size + size);
        m_size += size;
        return at;
    }
    template <class T>
    void Patch(std::size_t at, const T& value)
    {
        std::memcpy(&m_bytes[at], &value, sizeof value);
    }
    void AddText(const char* text, std::size_t length)
    {
        const auto size = static_cast<std::uint32_t>(length);
        Append(&size, sizeof size);
        Append(text, length);
    }

    // Reading back, from the start.
    class CReader {
    public:
        explicit CReader(const CObjStatementList& list) : m_list(list) {}
        bool AtEnd() const { return m_at >= m_list.m_size; }
        template <class T>
        T Read()
        {
            T value;
            std::memcpy(&value, &m_list.m_bytes[m_at], sizeof value);
            m_at += sizeof value;
            return value;
        }
        std::string ReadText()
        {
            const auto size = Read<std::uint32_t>();
            std::string text(reinterpret_cast<const char*>(&m_list.m_bytes[m_at]), size);
            m_at += size;
            return text;
        }

    private:
        const CObjStatementList& m_list;
        std::size_t m_at = 0;
    };

private:
    void Append(const void* data, std::size_t size)
    {
        if (m_size + size > m_capacity)
            Grow(m_size + size);
        std::memcpy(&m_bytes[m_size], data, size);
        m_size += size;
    }
    void Grow(std::size_t atLeast)
    {
        std::size_t capacity = m_capacity ? m_capacity * 2 : 256;
        while (capacity < atLeast)
            capacity *= 2;
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[capacity]);
        if (m_size)
            std::memcpy(bytes.get(), m_bytes.get(), m_size);
        m_bytes = std::move(bytes);
        m_capacity = capacity;
    }

    // Grows without filling: records are written as they are appended.
    std::unique_ptr<unsigned char[]> m_bytes;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::size_t m_lastNothing = SIZE_MAX;
};

}  // namespace OrvalisSDK
