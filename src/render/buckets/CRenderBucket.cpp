/*
 * Collects triangle corners as interleaved floats, uploads them to buffer objects when it can, and
 * draws from whichever copy exists. IsLoaded() is the switch: before the upload the CPU arrays are
 * the source and can grow; after it they are released and further additions are ignored. The
 * expected order is adding triangles or blocks, BuildVBO, then BindArrays, the draw calls and
 * UnbindArrays. Indexed buckets share welded vertices between corners, while the others store one
 * vertex per corner.
 */
#include "render/buckets/CRenderBucket.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "render/gl/CRenderSupport.h"
#include "scene/model/CTriangle.h"

namespace OrvalisSDK {

namespace {

// Generic attribute numbers the generated vertex programs read.
constexpr GLuint kTexCoordAttrib = 8, kNormalAttrib = 9, kTangentAttrib = 10, kBinormalAttrib = 11;

}  // namespace

CRenderBucket::CRenderBucket(const CPtr<CShader>& shader, bool opaque, int32_t groupId, bool mirror,
                             bool deferredDepth, const CMatrix& matrix, uint32_t initialCapacity,
                             bool indexed, const CPtr<CVertexBufferObject>& vbo, bool ownsVbo)
    : m_matrix(matrix),
      m_opaque(opaque),
      m_mirror(mirror),
      m_groupId(groupId),
      m_deferredDepth(deferredDepth),
      m_indexed(indexed),
      m_shader(shader),
      m_vbo(vbo),
      m_ownsVbo(ownsVbo)
{
    // With a ready-loaded buffer this allocates nothing, as Reserve returns early; otherwise there
    // is room for at least two triangles.
    Reserve(std::max<uint32_t>(initialCapacity, 6));
}

CRenderBucket::~CRenderBucket()
{
    // A borrowed buffer is left to its owner. Deleting an owned one needs the support that
    // BuildVBO stored.
    if (m_vbo && m_ownsVbo) {
        if (m_support != nullptr)
            m_vbo->Delete(*m_support);
        else
            m_vbo->AbandonNames();  // never reached the render side: no names to free
    }
}

bool CRenderBucket::IsLoaded() const
{
    // A generated name alone is not enough: the count is set only once the data has been uploaded,
    // so a failed upload keeps the bucket on its CPU arrays.
    return m_vbo && m_vbo->m_VBOID != 0 && m_vbo->m_indexCount != 0;
}

uint32_t CRenderBucket::NumVertices() const
{
    // Counts corners, not distinct vertices: two triangles welded along a shared edge give 6 here
    // with only 4 vertices stored. Unindexed buckets keep their corner count in m_indexCount too.
    return IsLoaded() ? m_vbo->m_indexCount : m_elementCount;
}

void CRenderBucket::Reserve(uint32_t n)
{
    if (IsLoaded() || m_capacity >= n)
        return;
    // Capacity is in corners and at least doubles, so adding triangles one by one rarely
    // reallocates: from 6, a request for 9 gives 12 and a request for 20 gives 20.
    m_capacity = std::max(2 * m_capacity, n);
    // Reserved, not filled: welding usually leaves most of it unused, and untouched memory
    // costs nothing.
    m_vertices.reserve(static_cast<size_t>(m_capacity) * kFloatsPerVertex);
    if (m_indexed)
        m_indices.reserve(m_capacity);
}

void CRenderBucket::AddTriangle(const CTriangle& triangle)
{
    AddSide(triangle, false, false);
}

void CRenderBucket::AddBackTriangle(const CTriangle& triangle, bool reverseTextures)
{
    AddSide(triangle, true, reverseTextures);
}

void CRenderBucket::AddSide(const CTriangle& triangle, bool back, bool reverseTextures)
{
    if (IsLoaded())
        return;
    Reserve(m_elementCount + 3);
    for (int k = 0; k < 3; ++k) {
        float v[kFloatsPerVertex];
        uint32_t position = 0;
        // A corner without a known position index cannot be matched to earlier ones, so it is
        // passed on as not weldable.
        const bool known = SideCornerValues(triangle, k, back, reverseTextures, v, position);
        AddCorner(position, known, v);
    }
}

void CRenderBucket::AddCorner(uint32_t positionIndex, bool weldable, const float* values)
{
    // Unindexed buckets never weld, because glDrawArrays needs every corner present in sequence.
    const uint32_t slot = WeldCorner(m_weld, m_vertices, positionIndex, m_indexed && weldable, values);
    if (m_indexed)
        m_indices.push_back(slot);
    // Recomputed from the array, since a welded corner adds an index but no vertex.
    m_vertexCount = static_cast<uint32_t>(m_vertices.size() / kFloatsPerVertex);
    ++m_elementCount;
}

// Opens space for a block the caller fills itself, bypassing the weld table. Indices must be
// written relative to the whole bucket: with firstVertex 4, the block's local vertex 1 is index 5.
// Both pointers hold only until the next addition, which may reallocate the arrays. On false the
// outputs are left unset.
bool CRenderBucket::AppendBlock(uint32_t vertices, uint32_t corners, float*& vertexOut, uint32_t*& indexOut,
                                uint32_t& firstVertex)
{
    if (IsLoaded() || !m_indexed)
        return false;
    Reserve(m_elementCount + corners);
    firstVertex = m_vertexCount;
    m_vertices.resize(m_vertices.size() + static_cast<size_t>(vertices) * kFloatsPerVertex);
    m_indices.resize(m_indices.size() + corners);
    vertexOut = m_vertices.data() + static_cast<size_t>(firstVertex) * kFloatsPerVertex;
    // m_elementCount still has its old value here, so this is the start of the new indices; the
    // counters must advance afterwards.
    indexOut = m_indices.data() + m_elementCount;
    m_vertexCount += vertices;
    m_elementCount += corners;
    return true;
}

void CRenderBucket::BuildVBO(CRenderSupport& support)
{
    // Stored before the early return, so the destructor has it even when nothing is uploaded.
    m_support = &support;
    m_weld.Release();  // nothing is added any more
    if (!support.VERTEX_BUFFER_OBJECT || support.glBindBufferARB == nullptr || IsLoaded() ||
        m_vertices.empty() || m_elementCount == 0)
        return;
    if (!m_vbo) {
        m_vbo.Reset(new CVertexBufferObject);
        m_ownsVbo = true;
    }
    m_vbo->Generate(support);
    const GLenum usage = m_indexed ? GL_STATIC_DRAW_ARB : GL_STREAM_DRAW_ARB;
    // Clears an error left by earlier calls, which the check below would otherwise blame on this
    // upload.
    glGetError();
    support.glBindBufferARB(GL_ARRAY_BUFFER_ARB, m_vbo->m_VBOID);
    const size_t vertexBytes = static_cast<size_t>(m_vertexCount) * kStride;
    support.glBufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(vertexBytes), m_vertices.data(),
                            usage);
    if (glGetError() != GL_NO_ERROR) {
        // The CPU arrays are kept, so the bucket can still be drawn from client memory.
        m_vbo->Delete(support);
    } else {
        const uint64_t offsets[CVertexBufferObject::ARRAY_COUNT] = {TEXCOORD_OFFSET * 4, NORMAL_OFFSET * 4,
                                                                    TANGENT_OFFSET * 4, BINORMAL_OFFSET * 4,
                                                                    POSITION_OFFSET * 4};
        const int32_t strides[CVertexBufferObject::ARRAY_COUNT] = {kStride, kStride, kStride, kStride,
                                                                   kStride};
        m_vbo->SetLayout(m_vertexCount, offsets, strides);
        // GL has its own copy now. Swapping with an empty array frees the memory, which clear()
        // would keep as capacity.
        VertexArray().swap(m_vertices);
        size_t indexBytes = 0;
        if (m_indexed) {
            indexBytes = static_cast<size_t>(m_elementCount) * 4;
            support.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, m_vbo->m_indexBufferID);
            support.glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(indexBytes),
                                    m_indices.data(), usage);
            IndexArray().swap(m_indices);
        }
        // Set only after both uploads, because this is what turns IsLoaded() true.
        m_vbo->m_indexCount = m_elementCount;
        m_vbo->m_memory = static_cast<uint32_t>(vertexBytes + indexBytes);
    }
    // While a buffer is bound, GL reads array pointers as offsets into it, which would break later
    // draws from client memory.
    support.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    support.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

// Hands an owned buffer to the caller, who must then delete it; a borrowed or absent one gives
// null. Take it after the last draw, as a loaded bucket has no CPU arrays to fall back on.
CPtr<CVertexBufferObject> CRenderBucket::TakeVBO()
{
    if (!m_vbo || !m_ownsVbo)
        return CPtr<CVertexBufferObject>();
    CPtr<CVertexBufferObject> taken = m_vbo;
    m_vbo.ResetNull();
    m_ownsVbo = false;
    return taken;
}

const void* CRenderBucket::Pointer(int floatOffset) const
{
    // With the buffer bound, GL expects a byte offset in place of an address: float offset 2
    // becomes 8.
    if (IsLoaded())
        return reinterpret_cast<const void*>(static_cast<uintptr_t>(floatOffset) * 4);
    return m_vertices.empty() ? nullptr : m_vertices.data() + floatOffset;
}

const float* CRenderBucket::VertexAt(uint32_t slot) const
{
    // Null once loaded, since the floats have left the CPU. The slot is a vertex number, not a
    // corner number.
    if (IsLoaded() || slot >= m_vertexCount || m_vertices.empty())
        return nullptr;
    return &m_vertices[static_cast<size_t>(slot) * kFloatsPerVertex];
}

bool CRenderBucket::BindArrays(CRenderSupport& support, CShader* shader)
{
    const bool loaded = IsLoaded() && support.glBindBufferARB != nullptr;
    if (loaded) {
        support.glBindBufferARB(GL_ARRAY_BUFFER_ARB, m_vbo->m_VBOID);
        if (m_indexed)
            support.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, m_vbo->m_indexBufferID);
    }
    // Tangents and binormals are supplied only on the attribute path; positions go through
    // glVertexPointer on both.
    const bool attributes =
        shader != nullptr && shader->UsesVertexAttributes() && support.glVertexAttribPointerARB != nullptr;
    if (attributes) {
        for (GLuint a : {kTexCoordAttrib, kNormalAttrib, kTangentAttrib, kBinormalAttrib})
            support.glEnableVertexAttribArrayARB(a);
        glEnableClientState(GL_VERTEX_ARRAY);
        support.glVertexAttribPointerARB(kTexCoordAttrib, 2, GL_FLOAT, GL_FALSE, kStride,
                                         Pointer(TEXCOORD_OFFSET));
        support.glVertexAttribPointerARB(kNormalAttrib, 3, GL_FLOAT, GL_FALSE, kStride,
                                         Pointer(NORMAL_OFFSET));
        support.glVertexAttribPointerARB(kTangentAttrib, 3, GL_FLOAT, GL_FALSE, kStride,
                                         Pointer(TANGENT_OFFSET));
        support.glVertexAttribPointerARB(kBinormalAttrib, 3, GL_FLOAT, GL_FALSE, kStride,
                                         Pointer(BINORMAL_OFFSET));
    } else {
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, kStride, Pointer(TEXCOORD_OFFSET));
        glNormalPointer(GL_FLOAT, kStride, Pointer(NORMAL_OFFSET));
    }
    glVertexPointer(3, GL_FLOAT, kStride, Pointer(POSITION_OFFSET));
    return loaded;
}

void CRenderBucket::Draw(CRenderSupport&)
{
    const GLsizei count = static_cast<GLsizei>(NumVertices());
    if (count == 0)
        return;
    // A null index pointer means the start of the bound index buffer.
    if (m_indexed)
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, IsLoaded() ? nullptr : m_indices.data());
    else
        glDrawArrays(GL_TRIANGLES, 0, count);
}

void CRenderBucket::DrawTriangle(uint32_t index)
{
    if (index >= NumVertices() / 3)
        return;
    // Triangle 2 starts at corner 6, which is byte 24 in a loaded index buffer.
    const size_t first = 3 * static_cast<size_t>(index);
    if (!m_indexed) {
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), 3);
        return;
    }
    const void* indices = IsLoaded() ? reinterpret_cast<const void*>(first * sizeof(uint32_t))
                                     : static_cast<const void*>(m_indices.data() + first);
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, indices);
}

void CRenderBucket::UnbindArrays(CRenderSupport& support, CShader* shader)
{
    // Pass the shader given to BindArrays, so that the arrays disabled are the ones it enabled.
    if (shader != nullptr && shader->UsesVertexAttributes() &&
        support.glDisableVertexAttribArrayARB != nullptr) {
        for (GLuint a : {kTexCoordAttrib, kNormalAttrib, kTangentAttrib, kBinormalAttrib})
            support.glDisableVertexAttribArrayARB(a);
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    if (IsLoaded() && support.glBindBufferARB != nullptr) {
        support.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        if (m_indexed)
            support.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    }
}

}  // namespace OrvalisSDK
