#pragma once
// A coincident group: coplanar surfaces of one model that the renderer draws
// together in a defined order with a relaxed depth test. The group's id is its
// index in the model's group list; each member surface stores that id.

#include "core/tags/CTagSet.h"
#include "scene/maths/CPlane.h"
#include "scene/maths/CVector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvalisSDK {

class CModel;

class CCoincidentGroup {
public:
    using const_iterator = std::vector<std::uint32_t>::const_iterator;

    // An imported group: weight 0, plane through the origin with normal
    // (0,1,0), no members yet.
    CCoincidentGroup();
    // An automatic group started by its first surface.
    CCoincidentGroup(float weight, const CPlane& plane, std::uint32_t firstSurfaceIndex);

    const_iterator Begin() const { return m_surfaces.begin(); }
    const_iterator End() const { return m_surfaces.end(); }
    const std::vector<std::uint32_t>& Surfaces() const { return m_surfaces; }

    float Weight() const { return m_weight; }
    const CPlane& Plane() const { return m_plane; }

    CTagSet& Tags() { return m_tags; }
    const CTagSet& Tags() const { return m_tags; }
    // Adds a UTF-8 tag (stored wide).
    void AddTag(const std::string& utf8);

    // Appends the index; a repeat is reported and still appended.
    void AddSurface(std::uint32_t sfcIdx);

    // Adds the surface when it faces along (or exactly against) the group and
    // all corners of the members and of the surface lie in one slab thinner
    // than 3% of the model's bounding radius. True also when already a member.
    bool TryAddSurface(const CModel& model, std::uint32_t sfcIdx, const CVector3& surfaceNormal);

    // Appends the index and folds the surface's normal into the group's,
    // weighted by area. The plane's point never moves.
    void AddWeighted(std::uint32_t sfcIdx, const CVector3& surfaceNormal, float area);

private:
    float m_weight = 0.0F;
    CPlane m_plane;
    std::vector<std::uint32_t> m_surfaces;
    CTagSet m_tags;
};

}  // namespace OrvalisSDK
