#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace OrvalisSDK {

// A list that grows by whole chunks and never moves what it holds, so a large mesh is cached
// without copying it on every growth step. The first chunks are small and double until they
// reach ChunkSize entries, so a list that stays short (a surface of a few triangles, a small
// object's vectors) does not take a large chunk's room.
template <class T, std::size_t ChunkSize>
class CChunkedList {
    static constexpr std::size_t kFirst = ChunkSize < 16 ? ChunkSize : 16;
    static_assert((ChunkSize & (ChunkSize - 1)) == 0 && (kFirst & (kFirst - 1)) == 0,
                  "chunk sizes are powers of two");
    static constexpr unsigned Log2(std::size_t n) { return n > 1 ? 1 + Log2(n / 2) : 0; }
    static constexpr unsigned kFirstBits = Log2(kFirst);
    static constexpr unsigned kChunkBits = Log2(ChunkSize);
    // Chunks of kFirst, 2 kFirst, ... ChunkSize / 2 entries come before the full-size ones.
    static constexpr unsigned kGrowing = kChunkBits - kFirstBits;

public:
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](std::size_t index) { return At(index); }
    const T& operator[](std::size_t index) const { return const_cast<CChunkedList*>(this)->At(index); }
    T& push_back(const T& value)
    {
        if (m_size == m_capacity)
            Grow();
        T& slot = At(m_size++);
        slot = value;
        return slot;
    }
    T& back() { return At(m_size - 1); }
    // Entries the list has room for without growing.
    std::size_t capacity() const { return m_capacity; }
    // Empties the list, keeping its chunks for the entries that come next.
    void reuse() { m_size = 0; }
    void clear()
    {
        m_chunks.clear();
        m_size = 0;
        m_capacity = 0;
    }

private:
    static unsigned ChunkOf(std::size_t index)
    {
        if (index >= ChunkSize - kFirst)
            return kGrowing + unsigned((index - (ChunkSize - kFirst)) / ChunkSize);
        const std::uint64_t block = (std::uint64_t(index) >> kFirstBits) + 1;
        return 63u - static_cast<unsigned>(__builtin_clzll(block));
    }
    static std::size_t ChunkStart(unsigned chunk)
    {
        if (chunk >= kGrowing)
            return (ChunkSize - kFirst) + std::size_t(chunk - kGrowing) * ChunkSize;
        return ((std::size_t(1) << chunk) - 1) << kFirstBits;
    }
    static std::size_t ChunkEntries(unsigned chunk)
    {
        return chunk >= kGrowing ? ChunkSize : kFirst << chunk;
    }
    T& At(std::size_t index)
    {
        const unsigned chunk = ChunkOf(index);
        return m_chunks[chunk][index - ChunkStart(chunk)];
    }
    void Grow()
    {
        const auto chunk = static_cast<unsigned>(m_chunks.size());
        m_chunks.emplace_back(new T[ChunkEntries(chunk)]);
        m_capacity += ChunkEntries(chunk);
    }

    std::vector<std::unique_ptr<T[]>> m_chunks;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

}  // namespace OrvalisSDK
