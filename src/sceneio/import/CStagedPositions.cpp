#include "sceneio/import/CStagedPositions.h"

#include "scene/model/CModelEditor.h"

#include <algorithm>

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

void CStagedPositions::MoveInto(CModelEditor& editor)
{
    editor.ReserveVertices(editor.NumVertices() + m_size);
    for (std::size_t first = 0; first < m_size; first += kChunkMask + 1)
        editor.AddVertices(m_chunks[first >> kChunkBits].get(), std::min(kChunkMask + 1, m_size - first));
    Clear();
}

void CStagedPositions::Clear()
{
    m_chunks.reset();
    m_size = 0;
}

}  // namespace OrvalisSDK
