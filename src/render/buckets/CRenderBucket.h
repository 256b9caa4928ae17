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

#include "core/memory/CPtr.h"
#include "render/buckets/CWeldTable.h"
#include "render/gl/CVertexBufferObject.h"
#include "scene/maths/CMatrix.h"
#include "scene/shading/CShader.h"

namespace OrvalisSDK {

class CRenderSupport;
class CTriangle;

class CRenderBucket {
public:
    static constexpr int kFloatsPerVertex = 14;
    static constexpr int kStride = kFloatsPerVertex * 4;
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
    std::vector<float> m_vertices;
    std::vector<uint32_t> m_indices;
    uint32_t m_capacity = 0;
    uint32_t m_elementCount = 0;
    uint32_t m_vertexCount = 0;
    CWeldTable m_weld;
    CPtr<CVertexBufferObject> m_vbo;
    bool m_ownsVbo;
    CRenderSupport* m_support = nullptr;
};

}  // namespace OrvalisSDK
