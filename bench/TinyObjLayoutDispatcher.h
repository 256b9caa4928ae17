#pragma once
// A receiver that keeps the mesh in tinyobjloader's own types: the attribute arrays (positions,
// normals, texture coordinates, each by its index), and a shape a surface holding one vector of
// corner index triples and, per face, its corner count (3: the importers triangulate), material id
// and smoothing group (0, none). What a reader of a mesh keeps when it hands over positions,
// normals and texture coordinates with an index triple per corner; the import benchmarks' headline
// receiver, so that our side keeps what the peer's scene keeps.

#include "threedio/events/C3DDataDispatcher.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace BenchObj {

class TinyObjLayoutDispatcher : public OrvalisSDK::C3DDataDispatcher {
public:
    explicit TinyObjLayoutDispatcher(int hierarchyMode = HIERARCHY_FLAT) : m_hierarchyMode(hierarchyMode) {}
    unsigned GetDispatchMode() override { return DISPATCH_ALL_INDEXED; }
    int GetHierarchyMode() override { return m_hierarchyMode; }
    void BeginImport() override {}
    void EndImport(const OrvalisSDK::C3DTagValueTree*) override {}
    void BeginObject() override {}
    void EndObject(const OrvalisSDK::C3DTagValueTree*) override {}
    void BeginSurface() override { shapes.emplace_back(); }
    void EndSurface(bool, bool, const char* frontMaterial, const char*,
                    const OrvalisSDK::C3DTagValueTree*) override
    {
        if (!shapes.empty()) {
            std::vector<int>& ids = shapes.back().mesh.material_ids;
            std::fill(ids.begin(), ids.end(), MaterialId(frontMaterial));
        }
    }
    void BeginTriangle() override
    {
        if (shapes.empty())
            shapes.emplace_back();
        tinyobj::mesh_t& mesh = shapes.back().mesh;
        m_corner = mesh.indices.size();
        mesh.indices.resize(m_corner + 3, tinyobj::index_t{-1, -1, -1});
        mesh.num_face_vertices.push_back(3);
        mesh.material_ids.push_back(-1);
        mesh.smoothing_group_ids.push_back(0);
        m_positions = m_normals = m_texCoords = 0;
    }
    void EndTriangle(const OrvalisSDK::C3DTagValueTree*) override {}
    void Position(std::uint32_t index, const float* v) override { Store(attrib.vertices, index, v, 3); }
    void Normal(std::uint32_t index, const float* v) override { Store(attrib.normals, index, v, 3); }
    void TexCoord(std::uint32_t index, const float* v) override { Store(attrib.texcoords, index, v, 2); }
    void TriangleVertexPositionIndex(std::uint32_t index) override
    {
        if (m_positions < 3)
            shapes.back().mesh.indices[m_corner + m_positions++].vertex_index = int(index);
    }
    void TriangleVertexNormalIndex(std::uint32_t index) override
    {
        if (m_normals < 3)
            shapes.back().mesh.indices[m_corner + m_normals++].normal_index = int(index);
    }
    void TriangleVertexTexCoordIndex(std::uint32_t index) override
    {
        if (m_texCoords < 3)
            shapes.back().mesh.indices[m_corner + m_texCoords++].texcoord_index = int(index);
    }
    std::size_t Triangles() const
    {
        std::size_t triangles = 0;
        for (const tinyobj::shape_t& shape : shapes)
            triangles += shape.mesh.num_face_vertices.size();
        return triangles;
    }
    // True when every corner kept all three of its indices, each naming a kept entry.
    bool CornersComplete() const
    {
        const auto within = [](int index, const std::vector<tinyobj::real_t>& list, std::size_t n) {
            return index >= 0 && (std::size_t(index) + 1) * n <= list.size();
        };
        for (const tinyobj::shape_t& shape : shapes)
            for (const tinyobj::index_t& corner : shape.mesh.indices)
                if (!within(corner.vertex_index, attrib.vertices, 3) ||
                    !within(corner.normal_index, attrib.normals, 3) ||
                    !within(corner.texcoord_index, attrib.texcoords, 2))
                    return false;
        return true;
    }
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<std::string> materials;

private:
    static void Store(std::vector<tinyobj::real_t>& list, std::uint32_t index, const float* v, unsigned n)
    {
        const std::size_t at = std::size_t(index) * n;
        if (list.size() < at + n)
            list.resize(at + n);
        std::copy(v, v + n, list.begin() + std::ptrdiff_t(at));
    }
    int MaterialId(const char* name)
    {
        const std::string material = name ? name : "";
        const auto found = std::find(materials.begin(), materials.end(), material);
        if (found != materials.end())
            return int(found - materials.begin());
        materials.push_back(material);
        return int(materials.size() - 1);
    }
    int m_hierarchyMode;
    std::size_t m_corner = 0;
    unsigned m_positions = 0, m_normals = 0, m_texCoords = 0;
};

}  // namespace BenchObj
