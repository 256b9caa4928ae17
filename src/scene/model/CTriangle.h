#pragma once
// A triangle of a surface: three corners in winding order (counter-clockwise
// seen from the front), plus references to the model's vertex list (set by
// Update) and to the model's surface list (set by the editor's link pass).
// The references point into parts of the owning model; they are only
// followed while the model is alive and locked.
//
// A model holds millions of triangles, so the record is packed: every field is 4-byte aligned
// (the two references are kept in plain bytes) and none leaves a padding hole. The size is
// asserted in the source.

#include "core/memory/CPackedPtr.h"
#include "scene/maths/CVector.h"
#include "scene/model/CTriangleVertex.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace OrvalisSDK {

class CSurface;
using CVertexList = std::vector<CVector3>;
using CSurfaceList = std::vector<CSurface>;

class CTriangle {
public:
    // Corners (c0, c1, c2) when keepOrder, else (c2, c1, c0).
    CTriangle(const CTriangleVertex& c0, const CTriangleVertex& c1, const CTriangleVertex& c2,
              bool keepOrder = true);

    CTriangleVertex& Corner(int k) { return m_corners[k]; }
    const CTriangleVertex& Corner(int k) const { return m_corners[k]; }

    // Stores the vertex list; false when the area is not above 1e-9 (or a
    // corner lies outside the list), leaving normal and centroid as they were.
    bool Update(const CVertexList& vertices, bool wantCentroid, bool wantNormal);
    // The same with the corners' positions looked up by the caller (p: corner 0, 1, 2), for
    // a triangle finished while its model's list still grows elsewhere.
    bool Update(const CVertexList* vertices, const CVector3* p, bool wantCentroid, bool wantNormal);

    // Half the cross product's length, from the current positions; 0 when
    // the positions cannot be read.
    float Area() const;

    const CVector3& Normal() const { return m_normal; }
    const CVector3& Centroid() const { return m_centroid; }

    // The model's vertex list, null until Update.
    const CVertexList* VertexList() const { return m_vertices.Get(); }
    void SetVertexList(const CVertexList* vertices) { m_vertices.Set(vertices); }
    // True when the vertex list is set and every corner indexes inside it.
    bool HasPositions() const;
    // Position of corner k; zero when HasPositions() is false.
    CVector3 Position(int k) const;
    // True when every corner's position index is below count.
    bool CornersBelow(std::size_t count) const;
    // True when no corner keeps its texture coordinates on the heap.
    bool TexCoordsInline() const;

    // The owning surface list and this triangle's surface index (link pass).
    void Link(const CSurfaceList* surfaces, std::int32_t surfaceIndex);
    std::int32_t SurfaceIndex() const { return m_surfaceIndex; }
    const CSurfaceList* SurfaceList() const { return m_surfaces.Get(); }
    // The owning surface; std::out_of_range when never linked or when the
    // index lies outside the list.
    const CSurface& Surface() const;

private:
    CTriangleVertex m_corners[3];
    CPackedPtr<const CVertexList> m_vertices;
    CVector3 m_normal;
    CVector3 m_centroid;
    CPackedPtr<const CSurfaceList> m_surfaces;
    std::int32_t m_surfaceIndex = -1;
};

}  // namespace OrvalisSDK
