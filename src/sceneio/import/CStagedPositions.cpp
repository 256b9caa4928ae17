/*
 * Appends positions to chunks that stay where they are, so a view keeps reading its entries while
 * more are added. Clear ends the use of every view taken before it.
 */
#include "sceneio/import/CStagedPositions.h"

#include <type_traits>

namespace OrvalisSDK {

static_assert(std::is_trivially_destructible<CVector3>::value, "chunks are freed without destroying entries");

bool CStagedPositions::Add(const CVector3& position)
{
    if (m_room == 0) {
        if (m_size >= kMaxEntries)
            return false;
        // The chunks so far are full, so m_size is the first index of the next one: at 1024
        // entries this gives chunk 1, with room for 2048.
        const unsigned chunk = ChunkOf(m_size);
        const std::size_t entries = std::size_t(1) << (kFirstChunkBits + chunk);
        m_chunks[chunk] = static_cast<CVector3*>(::operator new(entries * sizeof(CVector3)));
        m_next = m_chunks[chunk];
        m_room = entries;
    }
    new (m_next) CVector3(position);
    ++m_next;
    --m_room;
    ++m_size;
    return true;
}

CStagedPositions::CView CStagedPositions::View() const
{
    CView view;
    view.m_chunks = m_chunks;
    view.m_size = m_size;
    return view;
}

void CStagedPositions::Clear()
{
    for (CVector3*& chunk : m_chunks) {
        ::operator delete(chunk);
        chunk = nullptr;
    }
    m_size = 0;
    m_next = nullptr;
    m_room = 0;
}

}  // namespace OrvalisSDK
