#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "scene/maths/CVector.h"

namespace OrvalisSDK {

// A copy of the positions of the object being received, while its model's list still grows and
// moves. An entry never moves once added, so workers finishing triangles read the entries their
// corners name while more are added on the receiving thread: an entry is read only after its
// addition was handed to the reader (as posting work to the pool does). Owns its entries.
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
            return m_chunks[index >> kChunkBits][index & kChunkMask];
        }

    private:
        friend class CStagedPositions;
        const std::unique_ptr<CVector3[]>* m_chunks = nullptr;
        std::size_t m_size = 0;
    };

    std::size_t Size() const { return m_size; }
    CView View() const;
    // False (nothing kept) once kMaxEntries are held.
    bool Add(const CVector3& position);
    void Clear();

private:
    static constexpr unsigned kChunkBits = 16;
    static constexpr std::size_t kChunkMask = (std::size_t(1) << kChunkBits) - 1;
    static constexpr std::size_t kMaxChunks = std::size_t(kMaxEntries >> kChunkBits);

    // A table of kMaxChunks slots made with the first entry, so it never moves under a reader.
    std::unique_ptr<std::unique_ptr<CVector3[]>[]> m_chunks;
    std::size_t m_size = 0;
};

}  // namespace OrvalisSDK
