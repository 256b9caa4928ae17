#pragma once
// The unit the renderer draws: one shader, one world matrix and a batch of
// triangles flattened into an interleaved vertex array (texture coordinate,
// normal, tangent, binormal, position: 14 floats, 56 bytes a vertex),
// optionally indexed and optionally uploaded into a vertex buffer object,
// with the flags that tell the renderer which list it belongs to.
//
// Filled on the engine side by the bucket builders, then handed to the
// renderer inside a render command, which owns it from then on, uploads it,
// draws it and deletes it at the end of the pass (GL only there, with the
// context current). A bucket owns its vertex buffer only when told so.

#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include "core/memory/CDefaultInitAllocator.h"
#include "core/memory/CPtr.h"
#include "render/buckets/CWeldTable.h"
#include "render/gl/CVertexBufferObject.h"
#include "scene/maths/CMatrix.h"
#include "scene/model/CTriangle.h"
#include "scene/shading/CShader.h"

namespace OrvalisSDK {

class CRenderSupport;

class CRenderBucket {
public:
    static constexpr int kFloatsPerVertex = 14;
    static constexpr int kStride = kFloatsPerVertex * 4;
    // Sized before being written whole, so growing them never fills them with zeros first.
    using VertexArray = UninitialisedVector<float>;
    using IndexArray = UninitialisedVector<uint32_t>;
    enum EOffset : int {
        TEXCOORD_OFFSET = 0,
        NORMAL_OFFSET = 2,
        TANGENT_OFFSET = 5,
        BINORMAL_OFFSET = 8,
        POSITION_OFFSET = 11
    };

    CRenderBucket(const CPtr<CShader>& shader, bool opaque, int32_t groupId, bool mirror, bool deferredDepth,
                  const CMatrix& matrix, uint32_t initialCapacity, bool indexed,
                  const CPtr<CVertexBufferObject>& vbo, bool ownsVbo);
    // Deletes an owned buffer's GL names with the support given to BuildVBO
    // (so only after a BuildVBO, on the render side).
    virtual ~CRenderBucket();
    CRenderBucket(const CRenderBucket&) = delete;
    CRenderBucket& operator=(const CRenderBucket&) = delete;

    const CMatrix& Matrix() const { return m_matrix; }
    const CPtr<CShader>& Shader() const { return m_shader; }
    bool IsOpaque() const { return m_opaque; }
    bool IsMirror() const { return m_mirror; }
    int32_t GroupId() const { return m_groupId; }
    bool DeferredDepth() const { return m_deferredDepth; }
    bool IsIndexed() const { return m_indexed; }
    // The buffer's draw count when loaded, else the corners added.
    uint32_t NumVertices() const;
    uint32_t NumWrittenVertices() const { return m_vertexCount; }
    uint32_t Capacity() const { return m_capacity; }
    bool IsLoaded() const;
    const CPtr<CVertexBufferObject>& VBO() const { return m_vbo; }
    bool OwnsVBO() const { return m_ownsVbo; }

    // Client memory while not loaded: the vertex floats and the indices.
    const float* ClientVertices() const { return m_vertices.empty() ? nullptr : m_vertices.data(); }
    const uint32_t* ClientIndices() const { return m_indices.empty() ? nullptr : m_indices.data(); }

    void Reserve(uint32_t n);
    void AddTriangle(const CTriangle& triangle);
    void AddBackTriangle(const CTriangle& triangle, bool reverseTextures);
    void ClearWeldMap() { m_weld.Clear(); }

    // Bulk filling of an indexed bucket by blocks welded elsewhere (CSurfaceSideBlock): room for
    // `vertices` more vertices and `corners` more indices, left unwritten, which count as added
    // and must all be written by the caller at *vertexOut and *indexOut before the bucket is used;
    // firstVertex is the slot of the first of them. Indices and vertices may be asked for in two
    // calls (the indices first, while the vertex count is still unknown). False, and nothing
    // changes, when the bucket is loaded or not indexed.
    bool AppendBlock(uint32_t vertices, uint32_t corners, float*& vertexOut, uint32_t*& indexOut,
                     uint32_t& firstVertex);

    // The kernel every filling path shares. The 14 floats a bucket stores for the k-th corner of
    // one side of triangle (front: corners 0, 1, 2; back: 0, 2, 1 with normal and tangent negated
    // and, when reverseTextures, u replaced by 1 - u), and its position index; false when that
    // position lies outside the model's vertex list (written as the origin, never welded).
    static bool SideCornerValues(const CTriangle& triangle, int k, bool back, bool reverseTextures,
                                 float* values, uint32_t& positionIndex);
    // Adds one corner's values to vertices unless the slot weld holds for its position has exactly
    // the same normal and texture coordinate (NaN never equal); the slot the corner uses.
    static uint32_t WeldCorner(CWeldTable& weld, VertexArray& vertices, uint32_t positionIndex, bool weldable,
                               const float* values);

    // Render side: uploads the arrays when the support has vertex buffer
    // objects; a failed upload leaves the bucket on client memory.
    void BuildVBO(CRenderSupport& support);
    // An owned attached buffer is handed over (the bucket keeps none);
    // otherwise null.
    CPtr<CVertexBufferObject> TakeVBO();

    bool BindArrays(CRenderSupport& support, CShader* shader);
    void Draw(CRenderSupport& support);
    void UnbindArrays(CRenderSupport& support, CShader* shader);
    // Triangle index alone, from the bound arrays (through the indices when
    // indexed); nothing for an index past the last triangle.
    void DrawTriangle(uint32_t index);

    // One vertex's floats (client memory only; null when loaded or beyond
    // the written vertices). The debug lines read positions and frames here.
    const float* VertexAt(uint32_t slot) const;

private:
    // weldable: the position index names a real vertex of the model (only those are welded).
    void AddCorner(uint32_t positionIndex, bool weldable, const float* values);
    void AddSide(const CTriangle& triangle, bool back, bool reverseTextures);
    const void* Pointer(int floatOffset) const;

    CMatrix m_matrix;
    bool m_opaque;
    bool m_mirror;
    int32_t m_groupId;
    bool m_deferredDepth;
    bool m_indexed;
    CPtr<CShader> m_shader;
    VertexArray m_vertices;
    IndexArray m_indices;
    uint32_t m_capacity = 0;
    uint32_t m_elementCount = 0;
    uint32_t m_vertexCount = 0;
    CWeldTable m_weld;
    CPtr<CVertexBufferObject> m_vbo;
    bool m_ownsVbo;
    CRenderSupport* m_support = nullptr;
};

// Inline: they run for every corner of every bucket.
inline bool CRenderBucket::SideCornerValues(const CTriangle& triangle, int k, bool back, bool reverseTextures,
                                            float* v, uint32_t& positionIndex)
{
    static const int kFront[3] = {0, 1, 2};
    static const int kBack[3] = {0, 2, 1};
    const CTriangleVertex& corner = triangle.Corner(back ? kBack[k] : kFront[k]);
    positionIndex = corner.m_positionIndex;
    const CVector2 tc = corner.m_texCoords.empty() ? CVector2() : corner.m_texCoords[0];
    v[0] = tc[0];
    v[1] = tc[1];
    const float sign = back ? -1.0f : 1.0f;
    for (int i = 0; i < 3; ++i) {
        v[NORMAL_OFFSET + i] = sign * corner.m_normal[i];
        v[TANGENT_OFFSET + i] = sign * corner.m_tangent[i];
        v[BINORMAL_OFFSET + i] = corner.m_binormal[i];
    }
    if (back && reverseTextures)
        v[0] = 1.0f - v[0];
    const CVertexList* positions = triangle.VertexList();
    CVector3 p;
    const bool known = positions != nullptr && corner.m_positionIndex < positions->size();
    if (known)
        p = (*positions)[corner.m_positionIndex];
    for (int i = 0; i < 3; ++i)
        v[POSITION_OFFSET + i] = p[i];
    return known;
}

inline uint32_t CRenderBucket::WeldCorner(CWeldTable& weld, VertexArray& vertices, uint32_t positionIndex,
                                          bool weldable, const float* values)
{
    const uint32_t next = static_cast<uint32_t>(vertices.size() / kFloatsPerVertex);
    bool added = true;
    // Texture coordinate and normal lead the vertex: they are the weld key.
    static_assert(TEXCOORD_OFFSET == 0 && NORMAL_OFFSET == 2 && CWeldTable::kKeyFloats == 5, "key layout");
    const uint32_t slot = weldable ? weld.Weld(positionIndex, values, next, added) : next;
    if (added)
        vertices.insert(vertices.end(), values, values + kFloatsPerVertex);
    return slot;
}

}  // namespace OrvalisSDK
