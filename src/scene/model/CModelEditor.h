#pragma once
// One edit of a model. The editor holds the model's lock exclusively for its
// whole life (construction blocks until readers and writers are gone); when
// it is destroyed it finishes the surfaces it touched with the passes its
// flag bits select (except those whose triangles were finished one by one as
// they were made), then unlocks. Importers hold it through a CPtr and release
// it when the object is complete.

#include "core/memory/CNonCopyable.h"
#include "scene/model/CModel.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OrvalisSDK {

// Finishing passes. They run in a fixed order (bounds, degenerate removal,
// linking, smoothing, planar mappings, v flips, tangent frames, coincident
// groups), not in bit order.
enum ModelEditorFlag : unsigned {
    ME_UPDATE_BOUNDS = 0x001,           // bounding sphere and box of the drawn positions
    ME_TANGENT_FRAMES = 0x002,          // per-corner tangent and binormal
    ME_DROP_DEGENERATE = 0x004,         // update triangles, drop those of area <= 1e-9
    ME_LINK_TRIANGLES = 0x008,          // triangles learn their surface
    ME_SMOOTH_NORMALS = 0x010,          // corner normals from the face normals around them
    ME_PLANAR_TEXCOORDS = 0x020,        // planar coordinates into set 0
    ME_PLANAR_VERTEX_TEXCOORD = 0x040,  // planar coordinates into the corner's own field
    ME_FLIP_V = 0x080,                  // v := 1 - v in set 0
    ME_AUTO_COINCIDENT_GROUPS = 0x100,  // rebuild every coincident group of the model
    ME_NEGATE_V = 0x200,                // v := -v in set 0
};

class CModelEditor : private CNonCopyable {
public:
    // Takes the model's exclusive lock, blocking until it is free.
    CModelEditor(const CModel& model, unsigned flags);
    // Runs the selected passes over the modified surfaces, then unlocks.
    ~CModelEditor();

    void SetFlag(unsigned bits, bool on);
    unsigned Flags() const { return m_flags; }

    std::size_t NumVertices() const { return m_model.NumVertices(); }
    std::size_t NumSurfaces() const { return m_model.NumSurfaces(); }
    // Writable positions; null when there are none.
    CVector3* Vertices();
    void AddVertices(const CVector3* positions, std::size_t n);

    // Marks surface i modified and returns it (no range check).
    CSurface& Surface(std::size_t i);
    // Surface i for changes that leave its triangles alone (shaders, names, tags): it gets a new
    // serial when the editor ends, but no finishing pass runs over it on that account.
    CSurface& SurfaceSettings(std::size_t i);
    // Appends a copy (its corners moved by indexOffset) and marks it modified.
    void AddSurface(const CSurface& surface, std::uint32_t indexOffset);
    void MarkAllSurfacesModified();

    // Whether FinishTriangle can finish triangles one by one: no selected pass reads more than
    // the triangle (smoothing reads its whole surface, the planar mappings the model's bounds).
    bool FinishesTrianglesAlone() const;
    // The finishing passes for one triangle of surface `index` that is not in the model yet, its
    // corners at p[0], p[1], p[2] (looked up by the caller: the model's list may be growing on
    // another thread meanwhile; the triangle still refers to that list). False when the passes
    // drop it. Reads nothing of the editor but its flags and the addresses of the model's lists,
    // so triangles may be finished on several threads at once while the editor is not changed.
    bool FinishTriangle(CTriangle& triangle, std::int32_t index, const CVector3* p) const;
    // Surface i's triangles all went through FinishTriangle: the end leaves them alone (and
    // renews its serial as for any modified surface).
    void MarkSurfaceFinished(std::size_t i, bool texCoordsInline);

    // Appends a group over the given surfaces, leaving the surfaces' group
    // ids alone. An index that names no surface is reported and left out.
    // The reference is valid until the next group is added.
    CCoincidentGroup& AddCoincidentGroup(const std::uint32_t* indices, std::size_t n);
    CCoincidentGroup& AddCoincidentGroup(const std::vector<std::uint32_t>& indices)
    {
        return AddCoincidentGroup(indices.data(), indices.size());
    }
    // The automatic grouping of planar surfaces (whole model).
    void BuildCoincidentGroups();

    void SetName(const std::string& utf8) { *m_model.m_name = utf8; }
    void SetExtras(const std::string& utf8) { *m_model.m_extras = utf8; }
    CTagSet& Tags() { return *m_model.m_tags; }

    const CModel& Model() const { return m_model; }

private:
    void Finish();
    // The passes after the bounds, for one surface (index: its place in the model; diameter:
    // the bounding sphere's, read by the planar mappings only).
    void FinishSurface(CSurface& surface, std::int32_t index, float diameter);
    void DropTrianglesOutsideVertexList(CSurface& surface);
    // Reports (once a pass) that a surface had triangles outside the vertex list.
    static void ReportCornersOutsideVertexList(bool inside);
    void SmoothNormals(CSurface& surface);
    // The passes after smoothing, for one triangle with its corners at p (null when they cannot
    // be read).
    void FinishCorners(CTriangle& triangle, float diameter, const CVector3* p) const;
    void PlanarTexCoords(CTriangle& triangle, bool ownField, float diameter, const CVector3* p) const;
    void FlipV(CTriangle& triangle) const;
    void TangentFrame(CTriangle& triangle, const CVector3* p) const;
    // Tangent and binormal onto each corner's normal plane, made unit length, into the corners.
    static void ProjectOntoCornerPlanes(CTriangle& triangle, const CVector3& tangent,
                                        const CVector3& binormal);

    // What the edit did to each surface, by index: a flag byte per surface rather than a set
    // node, since a model may hold many thousands of surfaces.
    enum SurfaceMark : std::uint8_t {
        kModified = 1,
        kSettingsChanged = 2,  // new serials only
        kFinished = 4,         // modified, but finished triangle by triangle
    };
    void Mark(std::size_t i, std::uint8_t marks);
    bool Marked(std::size_t i, std::uint8_t marks) const
    {
        return i < m_marks.size() && (m_marks[i] & marks);
    }

    CModel m_model;
    unsigned m_flags;
    std::vector<std::uint8_t> m_marks;
    bool m_positionsReached = false;  // Vertices() was handed out: every surface may have moved
};

}  // namespace OrvalisSDK
