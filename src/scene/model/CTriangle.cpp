#include "scene/model/CTriangle.h"

#include "scene/model/CSurface.h"

#include <cmath>
#include <stdexcept>

namespace OrvalisSDK {

// A model holds millions of triangles: each byte here is megabytes there. The corner packs its
// flag into the tail after its own texture coordinate; the triangle adds 44 bytes of its own
// with no padding. Change these sizes knowingly.
static_assert(sizeof(CTriangleVertex) == 72 && alignof(CTriangleVertex) == 4, "corner record layout");
static_assert(sizeof(CTriangle) == 260 && alignof(CTriangle) == 4, "triangle record layout");

namespace {
// Below this a triangle has no usable normal and is dropped as degenerate.
constexpr float kMinArea = 1e-9F;

struct DVec {
    double x, y, z;
};

DVec ToD(const CVector3& v)
{
    return {v[0], v[1], v[2]};
}
DVec Sub(const DVec& a, const DVec& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
DVec CrossD(const DVec& a, const DVec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// (p0 - p1) x (p1 - p2) with the products in double, rounded to float. It equals
// (p1 - p0) x (p2 - p1) bit for bit (both factors negated), so the area and the face
// normal come from one product.
CVector3 CrossOf(const CVector3& p0, const CVector3& p1, const CVector3& p2)
{
    const DVec c = CrossD(Sub(ToD(p0), ToD(p1)), Sub(ToD(p1), ToD(p2)));
    return CVector3(static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z));
}

// Half the length of (p0 - p1) x (p1 - p2).
float AreaOf(const CVector3& p0, const CVector3& p1, const CVector3& p2)
{
    return 0.5F * CrossOf(p0, p1, p2).Length();
}
}  // namespace

CTriangle::CTriangle(const CTriangleVertex& c0, const CTriangleVertex& c1, const CTriangleVertex& c2,
                     bool keepOrder)
    : m_corners{keepOrder ? c0 : c2, c1, keepOrder ? c2 : c0}
{}

bool CTriangle::CornersBelow(std::size_t count) const
{
    for (const CTriangleVertex& c : m_corners)
        if (c.m_positionIndex >= count)
            return false;
    return true;
}

bool CTriangle::HasPositions() const
{
    const CVertexList* vertices = m_vertices.Get();
    return vertices && CornersBelow(vertices->size());
}

CVector3 CTriangle::Position(int k) const
{
    if (!HasPositions())
        return CVector3();
    return (*m_vertices.Get())[m_corners[k].m_positionIndex];
}

float CTriangle::Area() const
{
    if (!HasPositions())
        return 0.0F;
    return AreaOf(Position(0), Position(1), Position(2));
}

bool CTriangle::Update(const CVertexList& vertices, bool wantCentroid, bool wantNormal)
{
    m_vertices.Set(&vertices);
    // Runs for every triangle of every import: the positions are looked up once.
    if (!CornersBelow(vertices.size()))
        return false;
    const CVector3 p[3] = {vertices[m_corners[0].m_positionIndex], vertices[m_corners[1].m_positionIndex],
                           vertices[m_corners[2].m_positionIndex]};
    return Update(&vertices, p, wantCentroid, wantNormal);
}

bool CTriangle::Update(const CVertexList* vertices, const CVector3* p, bool wantCentroid, bool wantNormal)
{
    m_vertices.Set(vertices);
    const CVector3 cross = CrossOf(p[0], p[1], p[2]);
    const float length = cross.Length();
    if (!(0.5F * length > kMinArea))
        return false;

    // What Normalise() does, without taking the length a second time (it is above 0 here).
    if (wantNormal)
        m_normal = cross * (1.0F / length);
    if (wantCentroid)
        m_centroid = (p[0] + p[1] + p[2]) * 0.33333334F;
    return true;
}

bool CTriangle::TexCoordsInline() const
{
    return !m_corners[0].m_texCoords.OnHeap() && !m_corners[1].m_texCoords.OnHeap() &&
           !m_corners[2].m_texCoords.OnHeap();
}

void CTriangle::Link(const CSurfaceList* surfaces, std::int32_t surfaceIndex)
{
    m_surfaces.Set(surfaces);
    m_surfaceIndex = surfaceIndex;
}

const CSurface& CTriangle::Surface() const
{
    const CSurfaceList* surfaces = m_surfaces.Get();
    if (!surfaces || m_surfaceIndex < 0 || static_cast<std::size_t>(m_surfaceIndex) >= surfaces->size())
        throw std::out_of_range("triangle is not linked to a surface");
    return (*surfaces)[static_cast<std::size_t>(m_surfaceIndex)];
}

}  // namespace OrvalisSDK
