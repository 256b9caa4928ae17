#include "scene/model/CModelEditor.h"

#include "core/reporting/CLogging.h"
#include "core/threads/ParallelFor.h"
#include "scene/model/ModelThreads.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

// The tangent frames' projections run on SSE2 lanes where the processor has them (every
// x86-64 one); elsewhere the plain form below does the same arithmetic.
#if defined(__SSE2__)
#define QUEN_MODEL_SSE2 1
#include <emmintrin.h>
#else
#define QUEN_MODEL_SSE2 0
#endif

namespace OrvalisSDK {

namespace {

// A corner normal or tangent counts as a direction only above this.
constexpr float kDirectionEpsilon = 1e-4F;
// Below this the texture mapping of a triangle has no usable gradient.
constexpr float kMinTexArea = 7e-8F;
// Ordering tolerance of a group's surfaces, as a share of the model radius.
constexpr float kOrderShare = 0.001F;

bool AnyAbove(const CVector3& v, float limit)
{
    return std::fabs(v[0]) > limit || std::fabs(v[1]) > limit || std::fabs(v[2]) > limit;
}

// A planar surface of the automatic grouping with its offset from the plane
// of its group: the middle of its corners' signed distances.
struct SurfacePlaneOffset {
    SurfacePlaneOffset(CSurface& s, const CPlane& p) : surface(&s), plane(p)
    {
        double largest = -FLT_MAX;
        double smallest = FLT_MAX;
        // Read through const access: writable access would make the surface forget that
        // its corners keep their coordinates inline.
        const CSurface& read = s;
        for (const CTriangle& t : read.Triangles())
            for (int k = 0; k < 3; ++k) {
                const double d = plane.Distance(t.Position(k));
                if (d > largest)
                    largest = d;
                if (d < smallest)
                    smallest = d;
            }
        mid = (largest + smallest) / 2.0;
    }
    bool Faces() const
    {
        const CSurface& read = *surface;
        return !read.Triangles().empty() && Dot(read.Triangles().front().Normal(), plane.Normal()) > 0.0F;
    }

    CSurface* surface;
    CPlane plane;
    double mid = 0.0;
};

// Facing surfaces first, farthest along the normal first; then the others,
// also farthest first. Offsets within tol count as equal and put the larger
// area first, else keep input order.
void OrderCoincidentSurfaces(std::vector<SurfacePlaneOffset>& surfs, double tol)
{
    std::vector<SurfacePlaneOffset> result;
    result.reserve(surfs.size());
    for (const SurfacePlaneOffset& p : surfs) {
        const double area = p.surface->Area();
        auto sameButLarger = [&](const SurfacePlaneOffset& b) {
            return std::fabs(p.mid - b.mid) < tol && area > b.surface->Area();
        };
        if (p.Faces()) {
            auto it = result.begin();
            for (; it != result.end(); ++it)
                if (!it->Faces() || p.mid - it->mid > tol || sameButLarger(*it))
                    break;
            result.insert(it, p);
        } else {
            std::size_t at = 0;  // front when nothing stops the walk
            for (std::size_t k = result.size(); k-- > 0;) {
                const SurfacePlaneOffset& b = result[k];
                if (b.Faces() || p.mid - b.mid < tol || sameButLarger(b)) {
                    at = k + 1;
                    break;
                }
            }
            result.insert(result.begin() + static_cast<std::ptrdiff_t>(at), p);
        }
    }
    surfs.swap(result);
}

}  // namespace

CModelEditor::CModelEditor(const CModel& model, unsigned flags) : m_model(model), m_flags(flags)
{
    m_model.Mutex().Lock();
    // Edits may move what is drawn; the bounds pass measures the box again, and without it
    // readers measure it themselves.
    *m_model.m_drawnBox = CAABB();
}

CModelEditor::~CModelEditor()
{
    try {
        Finish();
    } catch (...) {
        // Out of memory in a pass: the model keeps what was done; the lock
        // must still go.
        LogMessage("CModelEditor: finishing the model failed");
    }
    // Whatever an editor could have changed gets new serials: vertex buffers
    // cached under the old ones must never be drawn for the new contents.
    CSurfaceList& surfaces = *m_model.m_surfaces;
    for (std::size_t i = 0; i < surfaces.size(); ++i)
        if (m_positionsReached || Marked(i, kModified | kSettingsChanged))
            surfaces[i].RenewSerial();
    m_marks.clear();
    m_model.Mutex().Unlock();
}

void CModelEditor::SetFlag(unsigned bits, bool on)
{
    if (on)
        m_flags |= bits;
    else
        m_flags &= ~bits;
}

CVector3* CModelEditor::Vertices()
{
    m_positionsReached = true;  // positions may be moved in place
    CVertexList& list = *m_model.m_vertices;
    return list.empty() ? nullptr : list.data();
}

void CModelEditor::AddVertices(const CVector3* positions, std::size_t n)
{
    m_model.AppendVertices(positions, n);
}

void CModelEditor::Mark(std::size_t i, std::uint8_t marks)
{
    // Marks of indices past the list's next one name no surface and are never read.
    if (i > m_model.NumSurfaces())
        return;
    if (i >= m_marks.size())
        m_marks.resize(i + 1, 0);
    m_marks[i] |= marks;
}

CSurface& CModelEditor::Surface(std::size_t i)
{
    Mark(i, kModified);
    return (*m_model.m_surfaces)[i];
}

CSurface& CModelEditor::SurfaceSettings(std::size_t i)
{
    Mark(i, kSettingsChanged);
    return (*m_model.m_surfaces)[i];
}

void CModelEditor::AddSurface(const CSurface& surface, std::uint32_t indexOffset)
{
    Mark(m_model.NumSurfaces(), kModified);
    m_model.AddSurface(surface, indexOffset);
}

void CModelEditor::MarkAllSurfacesModified()
{
    for (std::size_t i = 0; i < m_model.NumSurfaces(); ++i)
        Mark(i, kModified);
}

CCoincidentGroup& CModelEditor::AddCoincidentGroup(const std::uint32_t* indices, std::size_t n)
{
    std::vector<CCoincidentGroup>& groups = *m_model.m_coincidentGroups;
    groups.emplace_back();
    CCoincidentGroup& group = groups.back();
    for (std::size_t k = 0; k < n; ++k) {
        // The renderer reads members without a range check.
        const std::uint32_t index = indices[k];
        if (!QUEN_ASSERT(index < NumSurfaces()))
            continue;
        group.AddSurface(index);
    }
    return group;
}

void CModelEditor::Finish()
{
    CSurfaceList& surfaces = *m_model.m_surfaces;

    // Framing, culling and the planar mappings see what is drawn: a position no triangle uses
    // (a stray far vertex in a file) must not shrink the model on the screen. Measured before
    // the surface passes, which may drop triangles while it would walk them.
    if (m_flags & ME_UPDATE_BOUNDS) {
        const CAABB box = m_model.MeasureDrawnBox();
        const CVector3 centre = box.Centre();
        float farthest = 0.0F;
        m_model.ForEachDrawnPosition(
            [&](const CVector3& p) { farthest = std::max(farthest, (p - centre).LengthSquared()); });
        *m_model.m_drawnBox = box;
        *m_model.m_boundingSphere = CSphere(centre, std::sqrt(farthest));
    }
    const bool mappingsReadSphere = (m_flags & (ME_PLANAR_TEXCOORDS | ME_PLANAR_VERTEX_TEXCOORD)) != 0;
    const float diameter = mappingsReadSphere ? 2.0F * m_model.BoundingSphere().Radius() : 0.0F;

    // Each pass reads and writes one surface only, so a surface goes through all of them
    // before the next one, while its triangles are still in cache, and surfaces of a large
    // model are finished on several threads at once.
    std::vector<std::size_t> modified;
    std::size_t triangles = 0;
    for (std::size_t i = 0; i < surfaces.size(); ++i)
        if (Marked(i, kModified) && !Marked(i, kFinished)) {
            modified.push_back(i);
            triangles += surfaces[i].NumTriangles();
        }
    ParallelFor(modified.size(), ThreadsForTriangles(triangles), [&](std::size_t k) {
        FinishSurface(surfaces[modified[k]], static_cast<std::int32_t>(modified[k]), diameter);
    });

    if (m_flags & ME_AUTO_COINCIDENT_GROUPS)
        BuildCoincidentGroups();
}

void CModelEditor::FinishSurface(CSurface& surface, std::int32_t index, float diameter)
{
    const CVertexList& vertices = *m_model.m_vertices;
    const CSurfaceList* surfaces = m_model.m_surfaces.Get();
    // Every later reader (these passes, bucket building) indexes positions
    // without a check, so corners outside the list never stay in a model. The
    // degenerate pass drops them on its walk; without it they go first.
    const bool dropDegenerate = (m_flags & ME_DROP_DEGENERATE) != 0;
    if (!dropDegenerate)
        DropTrianglesOutsideVertexList(surface);

    std::vector<CTriangle>& tris = surface.Triangles();
    const bool smooth = (m_flags & ME_SMOOTH_NORMALS) != 0;
    // Whether every surviving corner keeps its coordinates inline: seen here while each
    // triangle is in cache, it spares freeing the surface a walk over all of them.
    bool texCoordsInline = true;
    // The passes after smoothing, for a triangle whose positions were not looked up yet.
    const auto finishTriangle = [&](CTriangle& t) {
        CVector3 p[3];
        const bool readable = t.HasPositions();
        if (readable)
            for (int k = 0; k < 3; ++k)
                p[k] = (*t.VertexList())[t.Corner(k).m_positionIndex];
        FinishCorners(t, diameter, readable ? p : nullptr);
        texCoordsInline = texCoordsInline && t.TexCoordsInline();
    };
    // Smoothing needs every face normal of the surface first; without it
    // one walk over the triangles does everything.
    const bool finishInFirstWalk = !smooth;

    if (dropDegenerate) {
        // Compacts in place, keeping the order of the survivors.
        std::size_t kept = 0;
        bool outside = false;
        for (std::size_t k = 0; k < tris.size(); ++k) {
            if (!tris[k].CornersBelow(vertices.size())) {
                outside = true;
                continue;
            }
            const CVector3 p[3] = {vertices[tris[k].Corner(0).m_positionIndex],
                                   vertices[tris[k].Corner(1).m_positionIndex],
                                   vertices[tris[k].Corner(2).m_positionIndex]};
            if (!tris[k].Update(&vertices, p, true, true))
                continue;
            if (kept != k)
                tris[kept] = std::move(tris[k]);
            CTriangle& t = tris[kept++];
            if (m_flags & ME_LINK_TRIANGLES)
                t.Link(surfaces, index);
            if (finishInFirstWalk) {
                FinishCorners(t, diameter, p);
                texCoordsInline = texCoordsInline && t.TexCoordsInline();
            }
        }
        tris.erase(tris.begin() + static_cast<std::ptrdiff_t>(kept), tris.end());
        ReportCornersOutsideVertexList(!outside);
    } else {
        for (CTriangle& t : tris) {
            if (m_flags & ME_LINK_TRIANGLES)
                t.Link(surfaces, index);
            if (finishInFirstWalk)
                finishTriangle(t);
        }
    }
    if (smooth) {
        SmoothNormals(surface);
        for (CTriangle& t : tris)
            finishTriangle(t);
    }
    surface.NoteTexCoordsInline(texCoordsInline);
}

bool CModelEditor::FinishesTrianglesAlone() const
{
    return (m_flags & (ME_SMOOTH_NORMALS | ME_PLANAR_TEXCOORDS | ME_PLANAR_VERTEX_TEXCOORD)) == 0;
}

bool CModelEditor::FinishTriangle(CTriangle& t, std::int32_t index, const CVector3* p) const
{
    // The same passes, in the same order, as a surface's walk in FinishSurface.
    if ((m_flags & ME_DROP_DEGENERATE) && !t.Update(m_model.m_vertices.Get(), p, true, true))
        return false;
    if (m_flags & ME_LINK_TRIANGLES)
        t.Link(m_model.m_surfaces.Get(), index);
    FinishCorners(t, 0.0F, t.VertexList() ? p : nullptr);
    return true;
}

void CModelEditor::MarkSurfaceFinished(std::size_t i, bool texCoordsInline)
{
    Mark(i, kModified | kFinished);
    if (i < NumSurfaces())
        (*m_model.m_surfaces)[i].NoteTexCoordsInline(texCoordsInline);
}

void CModelEditor::FinishCorners(CTriangle& t, float diameter, const CVector3* p) const
{
    if (m_flags & ME_PLANAR_TEXCOORDS)
        PlanarTexCoords(t, false, diameter, p);
    if (m_flags & ME_PLANAR_VERTEX_TEXCOORD)
        PlanarTexCoords(t, true, diameter, p);
    if (m_flags & (ME_FLIP_V | ME_NEGATE_V))
        FlipV(t);
    if (m_flags & ME_TANGENT_FRAMES)
        TangentFrame(t, p);
}

void CModelEditor::DropTrianglesOutsideVertexList(CSurface& surface)
{
    const std::size_t count = NumVertices();
    std::vector<CTriangle>& tris = surface.Triangles();
    const auto kept = std::remove_if(tris.begin(), tris.end(),
                                     [count](const CTriangle& t) { return !t.CornersBelow(count); });
    const bool inside = kept == tris.end();
    tris.erase(kept, tris.end());
    ReportCornersOutsideVertexList(inside);
}

void CModelEditor::ReportCornersOutsideVertexList(bool inside)
{
    QUEN_CHECK(inside, "corner position index < NumVertices()");
}

void CModelEditor::SmoothNormals(CSurface& surface)
{
    std::vector<CTriangle>& tris = surface.Triangles();
    // Corners grouped by position index; within a group, by triangle, then
    // corner. A corner's neighbours are all triangles of the surface with a
    // corner at the same position, in triangle order: earlier triangles once
    // per matching corner (only seen from the triangle's first corner at that
    // position), the own triangle once, later triangles once.
    struct CornerRef {
        std::uint32_t position;
        std::uint32_t triangle;
        int corner;
    };
    std::vector<CornerRef> corners;
    corners.reserve(tris.size() * 3);
    for (std::size_t t = 0; t < tris.size(); ++t)
        for (int k = 0; k < 3; ++k)
            corners.push_back({tris[t].Corner(k).m_positionIndex, static_cast<std::uint32_t>(t), k});
    std::stable_sort(corners.begin(), corners.end(),
                     [](const CornerRef& a, const CornerRef& b) { return a.position < b.position; });

    std::vector<CVector3> newNormals(corners.size());
    struct Sharer {
        std::uint32_t triangle;
        std::size_t corners;  // corners of this triangle at the position
        CVector3 before;      // sum over earlier sharers, each once per corner
        std::size_t beforeN;
        CVector3 after;  // sum over later sharers, once each
        std::size_t afterN;
    };
    std::vector<Sharer> sharers;
    for (std::size_t g0 = 0; g0 < corners.size();) {
        std::size_t g1 = g0;
        while (g1 < corners.size() && corners[g1].position == corners[g0].position)
            ++g1;

        sharers.clear();
        for (std::size_t e = g0; e < g1; ++e) {
            if (sharers.empty() || sharers.back().triangle != corners[e].triangle)
                sharers.push_back({corners[e].triangle, 0, CVector3(), 0, CVector3(), 0});
            ++sharers.back().corners;
        }
        CVector3 sum;
        std::size_t n = 0;
        for (Sharer& s : sharers) {
            s.before = sum;
            s.beforeN = n;
            sum += tris[s.triangle].Normal() * static_cast<float>(s.corners);
            n += s.corners;
        }
        sum = CVector3();
        n = 0;
        for (std::size_t k = sharers.size(); k-- > 0;) {
            sharers[k].after = sum;
            sharers[k].afterN = n;
            sum += tris[sharers[k].triangle].Normal();
            ++n;
        }

        std::size_t e = g0;
        for (const Sharer& s : sharers) {
            const CVector3& own = tris[s.triangle].Normal();
            for (std::size_t c = 0; c < s.corners; ++c, ++e) {
                const bool firstAtPosition = c == 0;
                CVector3 total = own + s.after;
                std::size_t nt = 1 + s.afterN;
                std::uint32_t firstTriangle = s.triangle;
                if (firstAtPosition && s.beforeN > 0) {
                    total += s.before;
                    nt += s.beforeN;
                    firstTriangle = sharers.front().triangle;
                }
                if (!QUEN_ASSERT(nt != 0))
                    continue;
                const CVector3 mean = total / static_cast<float>(nt);
                const CornerRef& ref = corners[e];
                newNormals[ref.triangle * 3 + static_cast<std::size_t>(ref.corner)] =
                    AnyAbove(mean, kDirectionEpsilon) ? mean.Normalised() : tris[firstTriangle].Normal();
            }
        }
        g0 = g1;
    }
    for (std::size_t t = 0; t < tris.size(); ++t)
        for (int k = 0; k < 3; ++k)
            tris[t].Corner(k).m_normal = newNormals[t * 3 + static_cast<std::size_t>(k)];
}

void CModelEditor::PlanarTexCoords(CTriangle& t, bool ownField, float diameter, const CVector3* p) const
{
    // The mapping divides by the model's diameter; a model without extent
    // has no mapping (rather than infinite coordinates).
    if (!(diameter > 0.0F) || !std::isfinite(diameter) || !p)
        return;
    const CVector3& n = t.Normal();
    const float ax = std::fabs(n[0]);
    const float ay = std::fabs(n[1]);
    const float az = std::fabs(n[2]);
    int uAxis = 0;
    int vAxis = 1;
    if (ax > ay && ax > az) {
        uAxis = 2;
        vAxis = 1;
    } else if (ay > ax && ay > az) {
        uAxis = 0;
        vAxis = 2;
    }
    for (int k = 0; k < 3; ++k) {
        const CVector2 uv(p[k][uAxis] / diameter, p[k][vAxis] / diameter);
        CTriangleVertex& c = t.Corner(k);
        if (ownField) {
            c.m_texCoord = uv;
        } else {
            if (c.m_texCoords.empty())
                c.m_texCoords.resize(1);
            c.m_texCoords[0] = uv;
        }
    }
}

void CModelEditor::FlipV(CTriangle& t) const
{
    const bool flip = (m_flags & ME_FLIP_V) != 0;
    const bool negate = (m_flags & ME_NEGATE_V) != 0;
    for (int k = 0; k < 3; ++k) {
        auto& tc = t.Corner(k).m_texCoords;
        if (tc.empty())
            tc.resize(1);
        if (flip)
            tc[0][1] = 1.0F - tc[0][1];
        if (negate)
            tc[0][1] = -tc[0][1];
    }
}

void CModelEditor::TangentFrame(CTriangle& t, const CVector3* p) const
{
    if (!p)
        return;
    for (int k = 0; k < 3; ++k)
        if (t.Corner(k).m_texCoords.empty())
            t.Corner(k).m_texCoords.resize(1);

    const CVector3 e1 = p[1] - p[0];
    const CVector3 e2 = p[2] - p[0];
    const CVector2& t0 = t.Corner(0).m_texCoords[0];
    const CVector2 d1 = t.Corner(1).m_texCoords[0] - t0;
    const CVector2 d2 = t.Corner(2).m_texCoords[0] - t0;
    const float h = d1[0] * d2[1] - d1[1] * d2[0];
    CVector3 tangent = e1;
    CVector3 binormal = e2;
    if (!(std::fabs(h) < kMinTexArea)) {
        tangent = (e1 * d2[1] - e2 * d1[1]) / h;
        binormal = (e2 * d1[0] - e1 * d2[0]) / h;
    }
    ProjectOntoCornerPlanes(t, tangent, binormal);
}

#if QUEN_MODEL_SSE2
namespace {
// Dot() lane by lane; it starts from 0 and adds, and 0 + (-0) is +0, so that addition stays.
inline __m128 Dot3(__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz)
{
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(ax, bx)), _mm_mul_ps(ay, by)),
                      _mm_mul_ps(az, bz));
}
inline __m128 Select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}
}  // namespace

// Six projections a triangle, each a chain of a division, a square root and a division: the
// three corners go through side by side, one lane each (lane 3 idle), tangent and binormal
// interleaved so that their chains overlap. Each lane does the scalar form's operations in
// its order, so it rounds exactly as the scalar form does.
void CModelEditor::ProjectOntoCornerPlanes(CTriangle& t, const CVector3& tangent, const CVector3& binormal)
{
    const CVector3& n0 = t.Corner(0).m_normal;
    const CVector3& n1 = t.Corner(1).m_normal;
    const CVector3& n2 = t.Corner(2).m_normal;
    const __m128 zero = _mm_setzero_ps();
    const __m128 nx = _mm_setr_ps(n0[0], n1[0], n2[0], 0.0F);
    const __m128 ny = _mm_setr_ps(n0[1], n1[1], n2[1], 0.0F);
    const __m128 nz = _mm_setr_ps(n0[2], n1[2], n2[2], 0.0F);
    const __m128 nn = Dot3(nx, ny, nz, nx, ny, nz);
    const __m128 hasPlane = _mm_cmpgt_ps(nn, zero);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 epsilon = _mm_set1_ps(kDirectionEpsilon);
    const __m128 one = _mm_set1_ps(1.0F);

    const CVector3* directions[2] = {&tangent, &binormal};
    __m128 rx[2], ry[2], rz[2];
    for (int d = 0; d < 2; ++d) {
        const CVector3& v = *directions[d];
        const __m128 vx = _mm_set1_ps(v[0]);
        const __m128 vy = _mm_set1_ps(v[1]);
        const __m128 vz = _mm_set1_ps(v[2]);
        const __m128 q = _mm_div_ps(Dot3(nx, ny, nz, vx, vy, vz), nn);
        rx[d] = Select(hasPlane, _mm_sub_ps(vx, _mm_mul_ps(nx, q)), vx);
        ry[d] = Select(hasPlane, _mm_sub_ps(vy, _mm_mul_ps(ny, q)), vy);
        rz[d] = Select(hasPlane, _mm_sub_ps(vz, _mm_mul_ps(nz, q)), vz);
    }
    alignas(16) float out[2][3][4];
    for (int d = 0; d < 2; ++d) {
        const __m128 above = _mm_or_ps(_mm_or_ps(_mm_cmpgt_ps(_mm_and_ps(rx[d], absMask), epsilon),
                                                 _mm_cmpgt_ps(_mm_and_ps(ry[d], absMask), epsilon)),
                                       _mm_cmpgt_ps(_mm_and_ps(rz[d], absMask), epsilon));
        const __m128 length = _mm_sqrt_ps(Dot3(rx[d], ry[d], rz[d], rx[d], ry[d], rz[d]));
        const __m128 scale = _mm_and_ps(above, _mm_cmpgt_ps(length, zero));
        const __m128 inverse = _mm_div_ps(one, length);
        _mm_store_ps(out[d][0], Select(scale, _mm_mul_ps(rx[d], inverse), rx[d]));
        _mm_store_ps(out[d][1], Select(scale, _mm_mul_ps(ry[d], inverse), ry[d]));
        _mm_store_ps(out[d][2], Select(scale, _mm_mul_ps(rz[d], inverse), rz[d]));
    }
    for (int k = 0; k < 3; ++k) {
        CTriangleVertex& c = t.Corner(k);
        c.m_tangent = CVector3(out[0][0][k], out[0][1][k], out[0][2][k]);
        c.m_binormal = CVector3(out[1][0][k], out[1][1][k], out[1][2][k]);
    }
}
#else
void CModelEditor::ProjectOntoCornerPlanes(CTriangle& t, const CVector3& tangent, const CVector3& binormal)
{
    for (int k = 0; k < 3; ++k) {
        CTriangleVertex& c = t.Corner(k);
        const CVector3& n = c.m_normal;
        const float nn = Dot(n, n);
        // Onto the corner's tangent plane; a corner without a normal has
        // no plane and keeps the raw direction (instead of NaNs).
        auto project = [&](const CVector3& v) {
            CVector3 r = nn > 0.0F ? v - n * (Dot(n, v) / nn) : v;
            if (AnyAbove(r, kDirectionEpsilon))
                r.Normalise();
            return r;
        };
        c.m_tangent = project(tangent);
        c.m_binormal = project(binormal);
    }
}
#endif

void CModelEditor::BuildCoincidentGroups()
{
    std::vector<CCoincidentGroup>& groups = *m_model.m_coincidentGroups;
    CSurfaceList& surfaces = *m_model.m_surfaces;
    groups.clear();
    // Ids of the old list mean nothing now; only planar surfaces get new ones.
    for (CSurface& s : surfaces)
        s.SetCoincidentGroup(-1);

    std::vector<std::uint32_t> planar;
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
        CVector3 n;
        if (surfaces[i].IsPlanar(n)) {
            planar.push_back(static_cast<std::uint32_t>(i));
            m_model.AssignCoincidentGroup(static_cast<std::uint32_t>(i), n);
        }
    }

    std::vector<std::vector<SurfacePlaneOffset>> lists(groups.size());
    for (std::uint32_t i : planar) {
        const std::int32_t id = surfaces[i].CoincidentGroup();
        if (id < 0 || static_cast<std::size_t>(id) >= groups.size())
            continue;
        lists[static_cast<std::size_t>(id)].emplace_back(surfaces[i],
                                                         groups[static_cast<std::size_t>(id)].Plane());
    }

    const double tol = static_cast<double>(kOrderShare) * m_model.BoundingSphere().Radius();
    for (std::size_t id = 0; id < lists.size(); ++id) {
        std::vector<SurfacePlaneOffset>& list = lists[id];
        OrderCoincidentSurfaces(list, tol);
        float w = static_cast<float>(list.size());
        for (const SurfacePlaneOffset& e : list) {
            e.surface->SetCoincidentPriority(e.Faces() ? w : -w);
            w -= 1.0F;
        }
    }

    for (CCoincidentGroup& g : groups)
        g.Tags().AddTag(L"planar");
}

}  // namespace OrvalisSDK
