#pragma once
// One side of one surface welded into indexed bucket vertices on its own: its corners welded by
// position index, exact normal and texture coordinate, exactly as a bucket fills them after
// clearing its weld map. A bucket spanning many surfaces welds each of them separately, so the
// sides of its surfaces can be welded on different threads, each into staging room the caller
// keeps, and then placed one after another in their bucket.

#include <cstdint>

namespace OrvalisSDK {

class CSurface;

class CSurfaceSideBlock {
public:
    // Welds every triangle of the side, in triangle order (the back side with its corners,
    // normals, tangents and, when reverseTextures, u as a bucket's back side has them): the slot
    // of each corner, counted from the side's first vertex, goes to indices (three a triangle),
    // the vertices to vertices (room for one a corner); both must stay until MoveInto.
    void Weld(const CSurface& surface, bool front, bool reverseTextures, std::uint32_t* indices,
              float* vertices);

    // The back side of a surface whose front front has just welded, without welding again: a back
    // corner welds exactly when its front corner does (negation keeps float equality, and each
    // position meets its corners in the same order on both sides), so the back's slots are the
    // front's renumbered in back corner order and its vertices the front's with normal and
    // tangent negated. Written as Weld writes them. False, and nothing usable written, when that
    // does not hold: a triangle with corners 1 and 2 at one position (which the sides meet in
    // opposite orders). A back side with reversed textures must be welded (1 - u may make
    // different values equal).
    bool DeriveBack(const CSurface& surface, const CSurfaceSideBlock& front, std::uint32_t* indices,
                    float* vertices);

    std::uint32_t NumVertices() const { return m_vertexCount; }
    std::uint32_t NumCorners() const { return m_cornerCount; }

    // Copies the side's vertex floats to vertices and its indices, each plus firstVertex (the
    // bucket slot of the side's first vertex), to indices.
    void MoveInto(float* vertices, std::uint32_t* indices, std::uint32_t firstVertex) const;

private:
    const float* m_vertices = nullptr;
    const std::uint32_t* m_indices = nullptr;
    std::uint32_t m_vertexCount = 0;
    std::uint32_t m_cornerCount = 0;
    // Some triangle has corners 1 and 2 at one position index (Weld finds it on its way).
    bool m_cornersShareAPosition = false;
};

}  // namespace OrvalisSDK
