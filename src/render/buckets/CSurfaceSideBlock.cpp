#include "render/buckets/CSurfaceSideBlock.h"

#include <algorithm>

#include "render/buckets/CRenderBucket.h"
#include "render/buckets/CWeldTable.h"
#include "scene/model/CSurface.h"

namespace OrvalisSDK {

void CSurfaceSideBlock::Fill(const CSurface& surface, bool front, bool reverseTextures)
{
    const std::vector<CTriangle>& triangles = surface.Triangles();
    // Every corner may need a vertex of its own: the reservation is the most the block can
    // take, and only what welding leaves is ever touched.
    m_vertices.clear();
    m_vertices.reserve(triangles.size() * 3 * CRenderBucket::kFloatsPerVertex);
    m_indices.resize(triangles.size() * 3);
    // One table a thread, reused: clearing it costs nothing, making it costs a page or more.
    thread_local CWeldTable weld;
    weld.Clear();
    std::uint32_t* index = m_indices.data();
    for (const CTriangle& triangle : triangles)
        for (int k = 0; k < 3; ++k) {
            float values[CRenderBucket::kFloatsPerVertex];
            std::uint32_t position = 0;
            const bool known =
                CRenderBucket::SideCornerValues(triangle, k, !front, reverseTextures, values, position);
            *index++ = CRenderBucket::WeldCorner(weld, m_vertices, position, known, values);
        }
}

std::uint32_t CSurfaceSideBlock::NumVertices() const
{
    return static_cast<std::uint32_t>(m_vertices.size() / CRenderBucket::kFloatsPerVertex);
}

void CSurfaceSideBlock::MoveInto(float* vertices, std::uint32_t* indices, std::uint32_t firstVertex)
{
    std::copy(m_vertices.begin(), m_vertices.end(), vertices);
    for (std::uint32_t index : m_indices)
        *indices++ = index + firstVertex;
    std::vector<float>().swap(m_vertices);
    std::vector<std::uint32_t>().swap(m_indices);
}

}  // namespace OrvalisSDK
