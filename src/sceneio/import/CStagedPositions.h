#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "scene/maths/CVector.h"

namespace OrvalisSDK {

// A copy of the positions of the object being received, while its model's list still grows and
// moves. An entry never moves once added, so workers finishing triangles read the entries their
// corners name while more are added on the receiving thread: an entry is read only after its
// addition was handed to the reader (as posting work to the pool does). Owns its entries.
//
// Entries live in chunks that double in size, the first one small: a file of many small objects
// pays for what each object holds, not for room a large one would need. A chunk's room is taken
// without filling it, so the unused tail of the last chunk costs address space only.
class CStagedPositions {
public:
    // Entries are numbered by 32-bit corner indices: no more than this many are kept.
    static constexpr std::uint64_t kMaxEntries = std::uint64_t(1) << 32;

    // The entries added so far, for a reader on another thread: it reads nothing of this object
    // itself, whose count changes with every entry added.
    class CView {
    public:
        CView() = default;
        std::size_t Size() const { return m_size; }
        const CVector3& operator[](std::size_t index) const
        {
            const unsigned chunk = ChunkOf(index);
            return m_chunks[chunk][index - ChunkStart(chunk)];
        }

    private:
        friend class CStagedPositions;
        CVector3* const* m_chunks = nullptr;
        std::size_t m_size = 0;
    };

    CStagedPositions() = default;
    ~CStagedPositions() { Clear(); }
    CStagedPositions(const CStagedPositions&) = delete;
    CStagedPositions& operator=(const CStagedPositions&) = delete;

    std::size_t Size() const { return m_size; }
    CView View() const;
    // False (nothing kept) once kMaxEntries are held.
    bool Add(const CVector3& position);
    void Clear();

private:
    static constexpr unsigned kFirstChunkBits = 10;
    // Chunk c holds 2^(kFirstChunkBits + c) entries: enough chunks for kMaxEntries.
    static constexpr unsigned kChunks = 32 - kFirstChunkBits + 1;

    static unsigned ChunkOf(std::size_t index)
    {
        const std::uint64_t block = (std::uint64_t(index) >> kFirstChunkBits) + 1;
        return 63u - static_cast<unsigned>(__builtin_clzll(block));
    }
    static std::size_t ChunkStart(unsigned chunk)
    {
        return ((std::size_t(1) << chunk) - 1) << kFirstChunkBits;
    }
    // Fixed in place, so a reader's view of the table stays valid while chunks are added. Each
    // chunk is raw room (owned here) whose entries are made as they are added.
    CVector3* m_chunks[kChunks] = {};
    std::size_t m_size = 0;
    CVector3* m_next = nullptr;  // where the next entry goes while the last chunk has room
    std::size_t m_room = 0;      // entries the last chunk still has room for
};

}  // namespace OrvalisSDK
