#include "sceneio/import/CStagedPositions.h"

namespace OrvalisSDK {

bool CStagedPositions::Add(const CVector3& position)
{
    if (m_size >= kMaxEntries)
        return false;
    if (!m_chunks)
        m_chunks.reset(new std::unique_ptr<CVector3[]>[kMaxChunks]);
    std::unique_ptr<CVector3[]>& chunk = m_chunks[m_size >> kChunkBits];
    if (!chunk)
        chunk.reset(new CVector3[kChunkMask + 1]);
    chunk[m_size & kChunkMask] = position;
    ++m_size;
    return true;
}

CStagedPositions::CView CStagedPositions::View() const
{
    CView view;
    view.m_chunks = m_chunks.get();
    view.m_size = m_size;
    return view;
}

void CStagedPositions::Clear()
{
    m_chunks.reset();
    m_size = 0;
}

}  // namespace OrvalisSDK
