#include "scene/model/CModel.h"

#include "core/reporting/CLogging.h"
#include "core/threads/ParallelFor.h"
#include "scene/model/ModelThreads.h"

#include <functional>

namespace OrvalisSDK {

namespace {

// A model's surface list. The triangles are most of a large model's memory; handing it back
// (and, where corners may own heap coordinates, reading every corner first) is spread over
// several threads for a large list. The rest of each surface (shaders, names, tags) goes on
// the releasing thread as before.
class ParallelFreedSurfaceList final : public CSurfaceList {
public:
    ~ParallelFreedSurfaceList()
    {
        std::size_t triangles = 0;
        for (const CSurface& s : *this)
            triangles += s.NumTriangles();
        const unsigned threads = ThreadsForTriangles(triangles);
        if (threads <= 1)
            return;
        try {
            ParallelFor(size(), threads, [this](std::size_t i) { (*this)[i].ReleaseTriangles(); });
        } catch (...) {
            // Nothing to post the loop with: the surfaces below free whatever is left.
        }
    }
};

const CCoincidentGroup& EmptyGroup()
{
    static const CCoincidentGroup empty;
    return empty;
}
}  // namespace

CModel::CModel()
    : m_vertices(new CVertexList),
      m_surfaces(new ParallelFreedSurfaceList),
      m_boundingSphere(new CSphere(0.0F)),
      m_drawnBox(new CAABB),
      m_coincidentGroups(new std::vector<CCoincidentGroup>),
      m_lock(new CReadWriteMutex),
      m_tags(new CTagSet),
      m_name(new std::string),
      m_extras(new std::string)
{}

CAABB CModel::MeasureDrawnBox() const
{
    CAABB box;
    ForEachDrawnPosition([&box](const CVector3& p) { box.Add(p); });
    return box;
}

const CCoincidentGroup& CModel::CoincidentGroup(std::size_t id) const
{
    if (!QUEN_ASSERT(id < m_coincidentGroups->size()))
        return EmptyGroup();
    return (*m_coincidentGroups)[id];
}

CModel::GroupSurfaceIterator CModel::GroupSurfacesBegin(std::size_t groupIdx) const
{
    if (!QUEN_ASSERT(groupIdx < NumCoincidentGroups()))
        return GroupSurfaceIterator(m_surfaces.Get(), EmptyGroup().End());
    return GroupSurfaceIterator(m_surfaces.Get(), (*m_coincidentGroups)[groupIdx].Begin());
}

CModel::GroupSurfaceIterator CModel::GroupSurfacesEnd(std::size_t groupIdx) const
{
    if (!QUEN_ASSERT(groupIdx < NumCoincidentGroups()))
        return GroupSurfaceIterator(m_surfaces.Get(), EmptyGroup().End());
    return GroupSurfaceIterator(m_surfaces.Get(), (*m_coincidentGroups)[groupIdx].End());
}

bool CModel::GroupSurfaceIterator::operator!=(const GroupSurfaceIterator& rhs) const
{
    QUEN_ASSERT(m_model == rhs.m_model);
    return m_position != rhs.m_position;
}

bool CModel::operator<(const CModel& rhs) const
{
    return std::less<const CVertexList*>()(m_vertices.Get(), rhs.m_vertices.Get());
}

void CModel::AddSurface(const CSurface& surface, std::uint32_t indexOffset)
{
    m_surfaces->push_back(surface);
    CSurface& copy = m_surfaces->back();
    const auto newIndex = static_cast<std::int32_t>(m_surfaces->size() - 1);
    for (CTriangle& t : copy.Triangles()) {
        if (indexOffset != 0)
            for (int k = 0; k < 3; ++k)
                t.Corner(k).m_positionIndex += indexOffset;
        // A surface taken from another model must not keep references into
        // that model's parts: they would dangle once it is gone.
        if (t.VertexList())
            t.SetVertexList(m_vertices.Get());
        if (t.SurfaceList())
            t.Link(m_surfaces.Get(), newIndex);
    }
    copy.MarkSharedEdges();
}

void CModel::AppendVertices(const CVector3* positions, std::size_t n)
{
    if (n == 0 || !positions)
        return;
    CVertexList& list = *m_vertices;
    const std::less<const CVector3*> before;
    const bool inside =
        !list.empty() && !before(positions, list.data()) && before(positions, list.data() + list.size());
    if (inside) {
        // Growing the list would move the source under our feet.
        const CVertexList copy(positions, positions + n);
        list.insert(list.end(), copy.begin(), copy.end());
    } else {
        list.insert(list.end(), positions, positions + n);
    }
}

std::int32_t CModel::AssignCoincidentGroup(std::uint32_t sfcIdx, const CVector3& surfaceNormal)
{
    std::vector<CCoincidentGroup>& groups = *m_coincidentGroups;
    CSurface& surface = (*m_surfaces)[sfcIdx];
    for (std::size_t id = 0; id < groups.size(); ++id) {
        if (groups[id].TryAddSurface(*this, sfcIdx, surfaceNormal)) {
            surface.SetCoincidentGroup(static_cast<std::int32_t>(id));
            return static_cast<std::int32_t>(id);
        }
    }
    groups.emplace_back(surface.Area(), CPlane(surface.FirstCornerPosition(), surfaceNormal, true), sfcIdx);
    const auto id = static_cast<std::int32_t>(groups.size() - 1);
    surface.SetCoincidentGroup(id);
    return id;
}

}  // namespace OrvalisSDK
