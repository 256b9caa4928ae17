#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace OrvalisSDK {

// A list that grows by whole chunks of ChunkSize entries and never moves what it holds, so a
// large mesh is cached without copying it on every growth step.
template <class T, std::size_t ChunkSize>
class CChunkedList {
public:
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](std::size_t index) { return m_chunks[index / ChunkSize][index % ChunkSize]; }
    const T& operator[](std::size_t index) const { return m_chunks[index / ChunkSize][index % ChunkSize]; }
    T& push_back(const T& value)
    {
        if (m_size == m_chunks.size() * ChunkSize)
            m_chunks.emplace_back(new T[ChunkSize]);
        T& slot = (*this)[m_size++];
        slot = value;
        return slot;
    }
    T& back() { return (*this)[m_size - 1]; }
    std::size_t chunks() const { return m_chunks.size(); }
    // Empties the list, keeping its chunks for the entries that come next.
    void reuse() { m_size = 0; }
    void clear()
    {
        m_chunks.clear();
        m_size = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> m_chunks;
    std::size_t m_size = 0;
};

}  // namespace OrvalisSDK
