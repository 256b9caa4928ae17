#pragma once
// One side of one surface welded into indexed bucket vertices on its own: its corners welded by
// position index, exact normal and texture coordinate, exactly as a bucket fills them after
// clearing its weld map. A bucket spanning many surfaces welds each of them separately, so the
// sides of its surfaces can be welded on different threads and then placed one after another.
//
// Weld writes every corner's side-local slot straight into the bucket's index array (whose place
// for the side is known before welding) and each vertex it makes, while the corner is in cache,
// into staging room the caller keeps; once every side's vertex count is known, MoveInto copies the
// vertices into the bucket and shifts the side's indices to the bucket's slots.

#include <cstdint>

namespace OrvalisSDK {

class CSurface;

class CSurfaceSideBlock {
public:
    // Welds every triangle of the side, in triangle order (the back side with its corners,
    // normals, tangents and, when reverseTextures, u as a bucket's back side has them): the slot
    // of each corner, counted from the side's first vertex, goes to indices (three a triangle),
    // the vertices to staging, which has room for one vertex a corner and must stay until
    // MoveInto.
    void Weld(const CSurface& surface, bool front, bool reverseTextures, std::uint32_t* indices,
              float* staging);

    // The back side of a surface whose front was just welded by front (its indices, before
    // MoveInto, at frontIndices), without welding again: a back corner welds exactly when its front
    // corner does (negation keeps float equality, and each position meets its corners in the same
    // order on both sides), so the back's slots are the front's renumbered in back corner order and
    // its vertices the front's with normal and tangent negated. False, and nothing usable written,
    // when that does not hold: a triangle with two corners at one position (their order differs
    // between the sides); a back side with reversed textures is not derived (1 - u may make
    // different values equal).
    bool DeriveBack(const CSurface& surface, const CSurfaceSideBlock& front,
                    const std::uint32_t* frontIndices, std::uint32_t* indices, float* staging);

    std::uint32_t NumVertices() const { return m_vertexCount; }

    // Copies the side's vertex floats to vertices and adds firstVertex (the bucket slot of the
    // side's first vertex) to the side's indices written by Weld.
    void MoveInto(float* vertices, std::uint32_t* indices, std::uint32_t firstVertex) const;

private:
    const float* m_staging = nullptr;
    std::uint32_t m_vertexCount = 0;
    std::uint32_t m_cornerCount = 0;
};

}  // namespace OrvalisSDK
