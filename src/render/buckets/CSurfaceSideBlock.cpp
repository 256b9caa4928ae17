#include "render/buckets/CSurfaceSideBlock.h"

#include <algorithm>

#include "render/buckets/CRenderBucket.h"
#include "render/buckets/CWeldTable.h"
#include "scene/model/CSurface.h"

namespace OrvalisSDK {

namespace {

// One table a thread, reused: clearing it costs nothing, making it costs a page or more.
CWeldTable& ThreadWeldTable()
{
    thread_local CWeldTable weld;
    return weld;
}

// The weld loop of one side kind, so the corner order, the signs and the u flip are constants.
template <bool kBack, bool kFlipU>
std::uint32_t WeldSide(const std::vector<CTriangle>& triangles, std::uint32_t* indices, float* vertices,
                       bool& cornersShareAPosition)
{
    bool shared = false;
    CWeldTable& weld = ThreadWeldTable();
    weld.Clear();
    constexpr int kOrder[3] = {0, kBack ? 2 : 1, kBack ? 1 : 2};
    constexpr float kSign = kBack ? -1.0f : 1.0f;
    // A surface's triangles are read once, in order, from memory: ask for them a little ahead.
    constexpr std::size_t kAhead = 4;
    std::uint32_t next = 0;
    const std::size_t count = triangles.size();
    for (std::size_t t = 0; t < count; ++t) {
        const CTriangle& triangle = triangles[t];
        if (t + kAhead < count) {
            const char* ahead = reinterpret_cast<const char*>(&triangles[t + kAhead]);
            for (std::size_t line = 0; line < sizeof(CTriangle); line += 64)
                __builtin_prefetch(ahead + line);
        }
        const CVertexList* positions = triangle.VertexList();
        const std::size_t known = positions != nullptr ? positions->size() : 0;
        shared |= triangle.Corner(1).m_positionIndex == triangle.Corner(2).m_positionIndex;
        for (int k = 0; k < 3; ++k) {
            const CTriangleVertex& c = triangle.Corner(kOrder[k]);
            // The weld key as the side's vertex holds it (see CRenderBucket::SideCornerValues);
            // the whole vertex is made only when the corner does not weld.
            float key[CWeldTable::kKeyFloats] = {0, 0, kSign * c.m_normal[0], kSign * c.m_normal[1],
                                                 kSign * c.m_normal[2]};
            if (!c.m_texCoords.empty()) {
                key[0] = c.m_texCoords[0][0];
                key[1] = c.m_texCoords[0][1];
            }
            if (kFlipU)
                key[0] = 1.0f - key[0];
            bool added = true;
            const std::uint32_t slot =
                c.m_positionIndex < known ? weld.Weld(c.m_positionIndex, key, next, added) : next;
            if (added) {
                std::uint32_t position = 0;
                CRenderBucket::SideCornerValues(
                    triangle, k, kBack, kFlipU,
                    vertices + std::size_t(next) * CRenderBucket::kFloatsPerVertex, position);
                ++next;
            }
            *indices++ = slot;
        }
    }
    cornersShareAPosition = shared;
    return next;
}

}  // namespace

void CSurfaceSideBlock::Weld(const CSurface& surface, bool front, bool reverseTextures,
                             std::uint32_t* indices, float* vertices)
{
    const std::vector<CTriangle>& triangles = surface.Triangles();
    m_vertices = vertices;
    m_indices = indices;
    m_cornerCount = static_cast<std::uint32_t>(3 * triangles.size());
    if (front)
        m_vertexCount = WeldSide<false, false>(triangles, indices, vertices, m_cornersShareAPosition);
    else if (!reverseTextures)
        m_vertexCount = WeldSide<true, false>(triangles, indices, vertices, m_cornersShareAPosition);
    else
        m_vertexCount = WeldSide<true, true>(triangles, indices, vertices, m_cornersShareAPosition);
}

bool CSurfaceSideBlock::DeriveBack(const CSurface& surface, const CSurfaceSideBlock& front,
                                   std::uint32_t* indices, float* vertices)
{
    const std::vector<CTriangle>& triangles = surface.Triangles();
    if (front.m_cornerCount != 3 * triangles.size() || front.m_cornersShareAPosition)
        return false;
    m_vertices = vertices;
    m_indices = indices;
    m_cornerCount = front.m_cornerCount;
    m_cornersShareAPosition = false;
    // The back slot of each front slot, once the back meets it; one array a thread, reused.
    thread_local UninitialisedVector<std::uint32_t> backSlot;
    if (backSlot.size() < front.m_vertexCount)
        backSlot.resize(front.m_vertexCount);
    constexpr int kFloats = CRenderBucket::kFloatsPerVertex;
    constexpr int kBackOrder[3] = {0, 2, 1};
    const std::uint32_t* frontIndices = front.m_indices;
    std::uint32_t frontNext = 0, next = 0;
    for (std::size_t t = 0; t < triangles.size(); ++t, frontIndices += 3) {
        // A front corner made a vertex exactly when its slot is the next one.
        bool made[3];
        for (int k = 0; k < 3; ++k) {
            made[k] = frontIndices[k] == frontNext;
            frontNext += made[k] ? 1 : 0;
        }
        for (const int k : kBackOrder) {
            const std::uint32_t frontSlot = frontIndices[k];
            if (made[k]) {
                const float* in = front.m_vertices + std::size_t(frontSlot) * kFloats;
                float* out = vertices + std::size_t(next) * kFloats;
                // As CRenderBucket::SideCornerValues makes the back: normal and tangent times -1.
                for (int i = 0; i < kFloats; ++i)
                    out[i] = i >= CRenderBucket::NORMAL_OFFSET && i < CRenderBucket::BINORMAL_OFFSET
                                 ? -1.0f * in[i]
                                 : in[i];
                backSlot[frontSlot] = next++;
            }
            *indices++ = backSlot[frontSlot];
        }
    }
    m_vertexCount = next;
    return true;
}

void CSurfaceSideBlock::MoveInto(float* vertices, std::uint32_t* indices, std::uint32_t firstVertex) const
{
    std::copy(m_vertices, m_vertices + std::size_t(m_vertexCount) * CRenderBucket::kFloatsPerVertex,
              vertices);
    for (std::uint32_t i = 0; i < m_cornerCount; ++i)
        indices[i] = m_indices[i] + firstVertex;
}

}  // namespace OrvalisSDK
