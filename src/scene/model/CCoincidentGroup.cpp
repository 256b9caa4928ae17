/*
 * Grows a set of nearly coplanar surfaces around a running plane whose normal blends in each
 * accepted surface by area. TryAddSurface tests a candidate against the would-be normal and leaves
 * the group untouched on rejection; only a pass goes on to AddWeighted, which updates plane, list
 * and weight together. AddSurface appends an index and leaves plane and weight alone.
 */
#include "scene/model/CCoincidentGroup.h"

#include "core/reporting/CLogging.h"
#include "core/text/Strings.h"
#include "scene/model/CModel.h"
#include "scene/model/CSurface.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace OrvalisSDK {

namespace {
// The slab that holds a group, as a share of the model's bounding radius.
constexpr float kSlabShare = 0.03F;
}  // namespace

CCoincidentGroup::CCoincidentGroup() = default;

CCoincidentGroup::CCoincidentGroup(float weight, const CPlane& plane, std::uint32_t firstSurfaceIndex)
    : m_weight(weight), m_plane(plane), m_surfaces(1, firstSurfaceIndex)
{}

void CCoincidentGroup::AddTag(const std::string& utf8)
{
    m_tags.AddTag(Utf8ToWide(utf8));
}

void CCoincidentGroup::AddSurface(std::uint32_t sfcIdx)
{
    QUEN_ASSERT(std::find(Begin(), End(), sfcIdx) == End());
    m_surfaces.push_back(sfcIdx);
}

bool CCoincidentGroup::TryAddSurface(const CModel& model, std::uint32_t sfcIdx, const CVector3& surfaceNormal)
{
    QUEN_ASSERT(!m_surfaces.empty());
    if (std::find(Begin(), End(), sfcIdx) != End())
        return true;
    if (sfcIdx >= model.NumSurfaces())
        return false;

    const float a = model.Surface(sfcIdx).Area();
    if (a == 0.0F)
        return false;

    CVector3 ns = surfaceNormal;
    const float d = Dot(m_plane.Normal(), ns);
    if (std::fabs(d) < kCoplanarCosine)
        return false;
    // An opposite-facing surface is flipped so that its normal adds to the group's instead of
    // cancelling it.
    if (d < 0.0F)
        ns = -ns;

    // A bounding radius of 10 gives a tolerance of 0.3.
    const float tolerance = kSlabShare * model.BoundingSphere().Radius();
    CVector3 c = m_plane.Normal() * m_weight + ns * a;
    c.Normalise();

    // One range runs through all members and the candidate, because the tilted normal changes the
    // depths of earlier members too.
    float minimum = FLT_MAX;
    float maximum = -FLT_MAX;
    for (std::uint32_t member : m_surfaces) {
        // AddSurface stores indices unchecked, so a member may lie past the model's list.
        if (member >= model.NumSurfaces())
            return false;
        if (!model.Surface(member).ExtendDepthRange(c, minimum, maximum, tolerance))
            return false;
    }
    if (!model.Surface(sfcIdx).ExtendDepthRange(c, minimum, maximum, tolerance))
        return false;

    AddWeighted(sfcIdx, ns, a);
    QUEN_ASSERT(!m_surfaces.empty());
    return true;
}

void CCoincidentGroup::AddWeighted(std::uint32_t sfcIdx, const CVector3& surfaceNormal, float area)
{
    const CVector3& n = surfaceNormal;
    const CVector3& g = m_plane.Normal();
    const double dot = static_cast<double>(g[0]) * n[0] + static_cast<double>(g[1]) * n[1] +
                       static_cast<double>(g[2]) * n[2];
    QUEN_CHECK(dot > 0.8, "Dot(n, sfcN) > 0.8");
    CVector3 merged = g * m_weight + n * area;
    merged.Normalise();
    m_plane = CPlane(m_plane.Point(), merged, false);
    m_surfaces.push_back(sfcIdx);
    // Raised only after the merge, which needs the old weight.
    m_weight += area;
}

}  // namespace OrvalisSDK
