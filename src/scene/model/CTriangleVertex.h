#pragma once
// One corner of a triangle: an index into the model's vertex list plus the
// per-corner shading data. A plain record written directly by importers and
// by the editor's finishing passes.
//
// Three of these make most of a triangle and a model holds millions: every field is 4-byte
// aligned (the texture coordinate list too), so the record is 72 bytes with the flag in the
// tail (asserted in CTriangle.cpp).

#include "scene/maths/CVector.h"
#include "scene/model/CTexCoordList.h"

#include <cstdint>

namespace OrvalisSDK {

class CTriangleVertex {
public:
    CTriangleVertex() = default;
    // Everything else zero, no texture coordinates.
    explicit CTriangleVertex(std::uint32_t positionIndex) : m_positionIndex(positionIndex) {}

    // Texture coordinate set 0 and the own coordinate both set to texcoord.
    static CTriangleVertex CTriangleVertexWithTexCoord(std::uint32_t positionIndex, const CVector3& normal,
                                                       const CVector2& texcoord)
    {
        CTriangleVertex v(positionIndex);
        v.m_normal = normal;
        v.m_texCoords.assign(1, texcoord);
        v.m_texCoord = texcoord;
        return v;
    }
    static CTriangleVertex CTriangleVertexFull(std::uint32_t positionIndex, const CVector3& normal,
                                               const CVector2& texcoord, const CVector3& tangent,
                                               const CVector3& binormal)
    {
        CTriangleVertex v = CTriangleVertexWithTexCoord(positionIndex, normal, texcoord);
        v.m_tangent = tangent;
        v.m_binormal = binormal;
        return v;
    }

    std::uint32_t m_positionIndex = 0;
    CVector3 m_normal;
    CVector3 m_tangent;
    CVector3 m_binormal;
    // One per texture-coordinate set; set 0 is the one rendering uses.
    CTexCoordList m_texCoords;
    // Kept beside the list (constructors with a coordinate, planar vertex mapping).
    CVector2 m_texCoord;
    // True when the edge from this corner to the next corner of its triangle
    // is used by more than one triangle of the surface.
    bool m_sharedEdge = false;
};

}  // namespace OrvalisSDK
