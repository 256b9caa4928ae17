#pragma once
// A surface of a model: its triangles, front and back shaders, texture-
// coordinate set names, tags and coincident-group membership. Stored by value
// in the model's surface list. Every construction, copy and assignment takes
// a fresh serial, which the vertex-buffer cache uses to recognise contents.

#include "core/memory/CPtr.h"
#include "core/tags/CTagSet.h"
#include "scene/maths/CVector.h"
#include "scene/model/CTriangle.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OrvalisSDK {

class CShader;

// cos(about 1.5 degrees): a triangle this close to a surface's mean normal
// lies in its plane, and a surface this close to a group's normal may join.
constexpr float kCoplanarCosine = 0.999657F;

class CSurface {
public:
    // No triangles or shaders, set 0 named "texcoord", group -1.
    CSurface();
    CSurface(const CSurface& other);
    CSurface& operator=(const CSurface& other);
    // Takes the triangles without copying them (a growing surface list moves
    // its surfaces); the result still gets a serial of its own.
    CSurface(CSurface&& other) noexcept;
    CSurface& operator=(CSurface&& other) noexcept;
    ~CSurface();

    std::uint32_t Serial() const { return m_serial; }
    // A new serial after an in-place edit, so that nothing cached under the
    // old one (a renderer's vertex buffer) is taken for the new contents.
    void RenewSerial();

    const std::string& Name() const { return m_name; }
    void SetName(const std::string& utf8) { m_name = utf8; }
    const std::string& Extras() const { return m_extras; }
    void SetExtras(const std::string& utf8) { m_extras = utf8; }

    const std::vector<std::string>& TexCoordSetNames() const { return m_texCoordSetNames; }
    // Grows the list to index + 1 names when needed.
    void SetTexCoordSetName(std::size_t index, const std::string& name);

    // The front shader when front, else the back shader; either may be empty.
    CPtr<CShader> Shader(bool front) const;
    void SetFrontShader(const CPtr<CShader>& shader);
    void SetBackShader(const CPtr<CShader>& shader);

    CTagSet& Tags() { return m_tags; }
    const CTagSet& Tags() const { return m_tags; }

    // Writable triangles: corners may gain heap coordinates, so the surface forgets that
    // they had none (TexCoordsInline).
    std::vector<CTriangle>& Triangles()
    {
        m_texCoordsInline = false;
        return m_triangles;
    }
    const std::vector<CTriangle>& Triangles() const { return m_triangles; }
    std::size_t NumTriangles() const { return m_triangles.size(); }
    void AddTriangle(const CTriangle& triangle);

    // True when it is known that no corner keeps its texture coordinates in a heap block:
    // the triangles are then dropped without a walk over them. Noted by the model editor, whose
    // finish looks at every corner anyway; kept by copies and by AddTriangle of a triangle with
    // at most two sets; cleared by any writable access to the triangles. A reference taken from
    // Triangles() before the note must not be written through after it.
    bool TexCoordsInline() const { return m_texCoordsInline; }
    // Drops every triangle and their storage.
    void ReleaseTriangles();
    // Keeps the order of the rest; an index out of range is reported and
    // changes nothing.
    void RemoveTriangle(std::size_t index);

    // -1 when the surface belongs to no coincident group.
    std::int32_t CoincidentGroup() const { return m_coincidentGroup; }
    void SetCoincidentGroup(std::int32_t id) { m_coincidentGroup = id; }
    // Orders the members of a group when drawn; offsets transparent depth keys.
    float CoincidentPriority() const { return m_coincidentPriority; }
    void SetCoincidentPriority(float priority) { m_coincidentPriority = priority; }
    // Total area, written by IsPlanar.
    float Area() const { return m_area; }

    // Recomputes every corner's shared-edge flag (edges matched by position
    // index within this surface, undirected).
    void MarkSharedEdges();
    // Area-weighted mean normal into normal; true when more than 95% of the
    // area lies within about 1.5 degrees of it. Stores the total area. Needs
    // current face normals and vertex references. No triangles: false and
    // nothing written.
    bool IsPlanar(CVector3& normal);
    // Widens [minimum, maximum] by Dot(position, direction) of every corner;
    // true when something was seen and the range is strictly thinner than
    // tolerance.
    bool ExtendDepthRange(const CVector3& direction, float& minimum, float& maximum, float tolerance) const;
    // Position of corner 0 of the first triangle, or the origin.
    CVector3 FirstCornerPosition() const;

private:
    friend class CModelEditor;
    // Only the editor's finish, right after looking at every corner, may say so.
    void NoteTexCoordsInline(bool inlineOnly) { m_texCoordsInline = inlineOnly; }

    std::vector<CTriangle> m_triangles;
    CPtr<CShader> m_frontShader;
    CPtr<CShader> m_backShader;
    std::vector<std::string> m_texCoordSetNames;
    std::string m_name;
    CTagSet m_tags;
    std::string m_extras;
    std::int32_t m_coincidentGroup = -1;
    float m_coincidentPriority = 0.0F;
    float m_area = 0.0F;
    bool m_texCoordsInline = false;
    std::uint32_t m_serial;
};

}  // namespace OrvalisSDK
