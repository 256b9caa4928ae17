#pragma once
// Shared geometry handle: nine parts (vertices, surfaces, bounding sphere,
// drawn box, coincident groups, lock, tags, name, extras), each held through its own
// CPtr. Copies share every part, the lock included, so an edit through one
// copy is seen by all and locking any copy locks them all. Reading does not
// lock: readers hold Mutex() shared themselves; all writing goes through
// CModelEditor, which holds it exclusively.

#include "core/memory/CPtr.h"
#include "core/tags/CTagSet.h"
#include "core/threads/CReadWriteMutex.h"
#include "scene/maths/CAABB.h"
#include "scene/maths/CSphere.h"
#include "scene/maths/CVector.h"
#include "scene/model/CCoincidentGroup.h"
#include "scene/model/CSurface.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace OrvalisSDK {

class CModelEditor;

class CModel {
public:
    // Walks the surfaces of one coincident group.
    class GroupSurfaceIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CSurface;
        using difference_type = std::ptrdiff_t;
        using pointer = const CSurface*;
        using reference = const CSurface&;

        GroupSurfaceIterator() = default;
        const CSurface& operator*() const { return (*m_model)[*m_position]; }
        const CSurface* operator->() const { return &**this; }
        GroupSurfaceIterator& operator++()
        {
            ++m_position;
            return *this;
        }
        // The surface index at this position.
        std::uint32_t Index() const { return *m_position; }
        // Comparing iterators of different models is reported.
        bool operator!=(const GroupSurfaceIterator& rhs) const;
        bool operator==(const GroupSurfaceIterator& rhs) const { return !(*this != rhs); }

    private:
        friend class CModel;
        GroupSurfaceIterator(const CSurfaceList* model, std::vector<std::uint32_t>::const_iterator position)
            : m_model(model), m_position(position)
        {}
        // Identifies the model by its shared surface part.
        const CSurfaceList* m_model = nullptr;
        std::vector<std::uint32_t>::const_iterator m_position;
    };

    // Empty lists, an invalid sphere, a fresh lock, no tags, empty strings.
    CModel();

    std::size_t NumVertices() const { return m_vertices->size(); }
    // The packed positions (12 bytes each); null when there are none.
    const CVector3* Vertices() const { return m_vertices->empty() ? nullptr : m_vertices->data(); }

    std::size_t NumSurfaces() const { return m_surfaces->size(); }
    // No range check: callers stay below NumSurfaces().
    const CSurface& Surface(std::size_t i) const { return (*m_surfaces)[i]; }

    // Both measured by the bounds pass over the positions the triangles use: a vertex no
    // triangle draws neither frames nor culls the model. The box is invalid before that pass.
    const CSphere& BoundingSphere() const { return *m_boundingSphere; }
    const CAABB& DrawnBox() const { return *m_drawnBox; }
    // The box of the positions the triangles use, measured now (invalid without triangles).
    CAABB MeasureDrawnBox() const;
    // Calls f (const CVector3&) for every corner's position (a shared position once per corner);
    // a corner indexing past the list is skipped.
    template <class F>
    void ForEachDrawnPosition(F f) const
    {
        const CVertexList& vertices = *m_vertices;
        for (const CSurface& surface : *m_surfaces)
            for (const CTriangle& triangle : surface.Triangles())
                for (int k = 0; k < 3; ++k) {
                    const std::uint32_t index = triangle.Corner(k).m_positionIndex;
                    if (index < vertices.size())
                        f(vertices[index]);
                }
    }

    std::size_t NumCoincidentGroups() const { return m_coincidentGroups->size(); }
    // A bad id is reported and gives an empty group.
    const CCoincidentGroup& CoincidentGroup(std::size_t id) const;
    // A bad group index is reported and gives an empty range.
    GroupSurfaceIterator GroupSurfacesBegin(std::size_t groupIdx) const;
    GroupSurfaceIterator GroupSurfacesEnd(std::size_t groupIdx) const;

    // The lock shared by every copy of this model.
    CReadWriteMutex& Mutex() const { return *m_lock; }
    const CTagSet& Tags() const { return *m_tags; }
    const std::string& Name() const { return *m_name; }
    const std::string& Extras() const { return *m_extras; }

    // Copies of one model are equivalent keys: ordered by their vertex part.
    bool operator<(const CModel& rhs) const;
    // True when both handles share their parts.
    bool SharesPartsWith(const CModel& rhs) const { return m_vertices.Get() == rhs.m_vertices.Get(); }

private:
    friend class CModelEditor;

    // Appends a copy of the surface, adds indexOffset to every corner's
    // position index when it is not 0, and marks the copy's shared edges.
    void AddSurface(const CSurface& surface, std::uint32_t indexOffset);
    // The source may lie inside this model's own vertex list.
    void AppendVertices(const CVector3* positions, std::size_t n);
    // Puts the surface into the first group that accepts it, else into a new
    // group; returns the group id and stores it in the surface.
    std::int32_t AssignCoincidentGroup(std::uint32_t sfcIdx, const CVector3& surfaceNormal);

    // Declared in part order: the last copy releases the last part first.
    CPtr<CVertexList> m_vertices;
    CPtr<CSurfaceList> m_surfaces;
    CPtr<CSphere> m_boundingSphere;
    CPtr<CAABB> m_drawnBox;
    CPtr<std::vector<CCoincidentGroup>> m_coincidentGroups;
    CPtr<CReadWriteMutex> m_lock;
    CPtr<CTagSet> m_tags;
    CPtr<std::string> m_name;
    CPtr<std::string> m_extras;
};

}  // namespace OrvalisSDK
