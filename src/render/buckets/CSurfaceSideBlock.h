#pragma once
// One side of one surface turned into indexed bucket vertices on its own: its corners welded
// by position index, exact normal and texture coordinate, exactly as a bucket fills them after
// clearing its weld map. A bucket spanning many surfaces welds each of them separately, so the
// blocks of its surfaces can be made on different threads and then placed one after another.

#include <cstdint>
#include <vector>

namespace OrvalisSDK {

class CSurface;

class CSurfaceSideBlock {
public:
    // Welds every triangle of the side, in triangle order (the back side with its corners,
    // normals, tangents and, when reverseTextures, u as a bucket's back side has them).
    void Fill(const CSurface& surface, bool front, bool reverseTextures);

    std::uint32_t NumVertices() const;
    std::uint32_t NumCorners() const { return static_cast<std::uint32_t>(m_indices.size()); }

    // Writes the block's vertex floats to vertices and its indices, each plus firstVertex (the
    // bucket slot of the block's first vertex), to indices; the block is empty afterwards.
    void MoveInto(float* vertices, std::uint32_t* indices, std::uint32_t firstVertex);

private:
    std::vector<float> m_vertices;
    std::vector<std::uint32_t> m_indices;
};

}  // namespace OrvalisSDK
