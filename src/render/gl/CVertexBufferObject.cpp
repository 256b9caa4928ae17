/*
 * Manages the names and layout numbers of a bucket's two buffers, and orders the keys they are
 * cached by. Names and layout have separate lives: ClearLayout readies an object for another
 * bucket while keeping its buffers, whereas Delete and AbandonNames drop the buffers and leave the
 * layout as it is. One of these two has to run before destruction if a name is held.
 */
#include "render/gl/CVertexBufferObject.h"

#include "core/reporting/CLogging.h"
#include "render/gl/CRenderSupport.h"

namespace OrvalisSDK {

// A strict ordering, as sorted containers need. With equal sides, {9} comes before {1, 2} because
// it is shorter, and {1, 2} before {1, 3} by its second element.
bool CVertexBufferKey::operator<(const CVertexBufferKey& other) const
{
    if (side != other.side)
        return !side;
    if (serials.size() != other.serials.size())
        return serials.size() < other.serials.size();
    return serials < other.serials;
}

CVertexBufferObject::~CVertexBufferObject()
{
    QUEN_ASSERT(m_VBOID == 0 && m_indexBufferID == 0);
}

void CVertexBufferObject::Generate(CRenderSupport& support)
{
    // Without the buffer entry points both names stay 0. A repeated call keeps names already held.
    if (support.glGenBuffersARB == nullptr)
        return;
    if (m_VBOID == 0)
        support.glGenBuffersARB(1, &m_VBOID);
    if (m_indexBufferID == 0)
        support.glGenBuffersARB(1, &m_indexBufferID);
}

void CVertexBufferObject::Delete(CRenderSupport& support)
{
    if (support.glDeleteBuffersARB != nullptr) {
        if (m_VBOID != 0)
            support.glDeleteBuffersARB(1, &m_VBOID);
        if (m_indexBufferID != 0)
            support.glDeleteBuffersARB(1, &m_indexBufferID);
    }
    // Cleared even when no delete function exists, which also satisfies the destructor's check.
    m_VBOID = 0;
    m_indexBufferID = 0;
    m_memory = 0;
}

void CVertexBufferObject::SetLayout(uint32_t vertexCount, const uint64_t offsets[ARRAY_COUNT],
                                    const int32_t strides[ARRAY_COUNT])
{
    m_vertexCount = vertexCount;
    for (int i = 0; i < ARRAY_COUNT; ++i) {
        m_offsets[i] = offsets[i];
        m_strides[i] = strides[i];
    }
}

void CVertexBufferObject::ClearLayout()
{
    // A pooled object must not carry the counts of its previous bucket into the next one.
    m_indexCount = 0;
    m_vertexCount = 0;
    m_used = false;
    for (int i = 0; i < ARRAY_COUNT; ++i) {
        m_offsets[i] = 0;
        m_strides[i] = 0;
    }
}

void CVertexBufferObject::AbandonNames()
{
    m_VBOID = 0;
    m_indexBufferID = 0;
    m_memory = 0;
}

}  // namespace OrvalisSDK
