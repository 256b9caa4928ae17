#pragma once
// One pair of ARB buffer objects (vertices and indices) of a render bucket,
// with the layout of its interleaved vertex data. Pooled and cached by the
// GL resource manager between frames; its GL names must be deleted (Delete)
// on the render thread before the object dies.

#include <cstdint>
#include <vector>

namespace OrvalisSDK {

class CRenderSupport;

// The cache key of a bucket's buffer: the serial numbers of the surfaces it
// was built from and the side. Ordered by the side first (false before
// true), then by the length of the list, then element by element.
struct CVertexBufferKey {
    std::vector<uint32_t> serials;
    bool side = false;

    bool operator<(const CVertexBufferKey& other) const;
};

class CVertexBufferObject {
public:
    // The five arrays of a render bucket, in layout order.
    enum EArray { TEXCOORD = 0, NORMAL = 1, TANGENT = 2, BINORMAL = 3, POSITION = 4, ARRAY_COUNT = 5 };

    CVertexBufferObject() = default;
    // Reports "m_VBOID == 0 && m_indexBufferID == 0" when a name is still held
    // (the GL names are then lost with their context, never deleted here).
    ~CVertexBufferObject();
    CVertexBufferObject(const CVertexBufferObject&) = delete;
    CVertexBufferObject& operator=(const CVertexBufferObject&) = delete;

    // glGenBuffersARB for each name that is still 0.
    void Generate(CRenderSupport& support);
    // glDeleteBuffersARB for each name held; names and memory become 0.
    void Delete(CRenderSupport& support);
    // Stores the vertex count and the (offset, stride) of the five arrays in
    // layout order; the bucket then stores the index count and the memory.
    void SetLayout(uint32_t vertexCount, const uint64_t offsets[ARRAY_COUNT],
                   const int32_t strides[ARRAY_COUNT]);
    // Counts, used mark, offsets and strides to 0; names and memory stay.
    void ClearLayout();
    // Forgets the names without a GL call (their context is gone).
    void AbandonNames();

    uint32_t m_VBOID = 0;
    uint32_t m_indexBufferID = 0;
    uint32_t m_indexCount = 0;
    uint32_t m_vertexCount = 0;
    bool m_used = false;
    uint64_t m_offsets[ARRAY_COUNT] = {0, 0, 0, 0, 0};
    int32_t m_strides[ARRAY_COUNT] = {0, 0, 0, 0, 0};
    uint32_t m_memory = 0;  // vertex bytes plus 4 per index
};

}  // namespace OrvalisSDK
