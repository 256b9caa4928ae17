/*
 * Relays the events of an OBJ import to another receiver, so that a container entry arrives as
 * part of a larger import. Surfaces, triangles and materials go through, with a base added to
 * vertex indices, while scene nodes, cameras, instances and external references stop here. The
 * importer makes one dispatcher for each entry it imports and afterwards reads the triangle count
 * from it.
 */
#pragma once

#include "threedio/events/C3DDataDispatcher.h"

namespace OrvalisSDK {

class CZelFormatImporter;

// Between the OBJ importer of one container entry and the outer receiver: the OBJ import
// becomes one object (its BeginImport a BeginObject, its EndImport an EndObject carrying
// "info.xml"), and surfaces that show the printable area's materials are marked printed.
class CZelDispatcher : public C3DDataDispatcher {
public:
    // Neither pointer is owned; both must be non-null and outlive the dispatcher.
    CZelDispatcher(C3DDataDispatcher* outer, CZelFormatImporter* importer);

    unsigned GetDispatchMode() override { return m_outer->GetDispatchMode(); }
    // Flat even if the outer receiver takes instances: ReadContainer places the scene nodes around
    // an entry itself, and node events from the OBJ import are dropped below.
    int GetHierarchyMode() override { return HIERARCHY_FLAT; }
    void BeginImport() override;
    void EndImport(const C3DTagValueTree* tree) override;
    void BeginSceneNode(const char*, const float*) override {}
    void Camera(const C3DCamera*, const C3DTagValueTree*) override {}
    void InstanceNode(const char*, const C3DTagValueTree*) override {}
    void ExternalReference(const char*, const char*, const char*, const C3DTagValueTree*) override {}
    void EndSceneNode(const C3DTagValueTree*) override {}
    // Dropped because BeginImport has already opened the object that EndImport closes; passing
    // these on would begin a second object inside it.
    void BeginObject() override {}
    void EndObject(const C3DTagValueTree*) override {}
    void BeginSurface() override { m_outer->BeginSurface(); }
    void TexCoordSetName(unsigned set, const char* name, unsigned numSets) override
    {
        m_outer->TexCoordSetName(set, name, numSets);
    }
    void EndSurface(bool twoSided, bool reverseBackTextures, const char* frontMaterial,
                    const char* backMaterial, const C3DTagValueTree* tree) override;
    using C3DDataDispatcher::EndSurface;
    void BeginTriangle() override
    {
        // ReadContainer multiplies this count by the further copies to hold them to its triangle
        // limit: 1000 triangles imported whole four times add 3000.
        ++m_triangles;
        m_outer->BeginTriangle();
    }
    void EndTriangle(const C3DTagValueTree* tree) override { m_outer->EndTriangle(tree); }
    void Position(std::uint32_t index, const float* xyz) override;
    void Normal(std::uint32_t index, const float* xyz) override;
    void TexCoord(std::uint32_t index, const float* stpq) override;
    void TriangleVertexPositionIndex(std::uint32_t index) override
    {
        // Must add the same base as Position, or the triangle would refer to another vertex than
        // the one sent. Normals and texture coordinates pair up in the same way.
        m_outer->TriangleVertexPositionIndex(index + m_positionBase);
    }
    // Carries the coordinates themselves, so there is no index to shift.
    void TriangleVertexPosition(const float* xyz) override { m_outer->TriangleVertexPosition(xyz); }
    void TriangleVertexNormalIndex(std::uint32_t index) override
    {
        m_outer->TriangleVertexNormalIndex(index + m_normalBase);
    }
    void TriangleVertexNormal(const float* xyz) override { m_outer->TriangleVertexNormal(xyz); }
    void TriangleVertexTexCoordIndex(std::uint32_t index, unsigned set) override
    {
        m_outer->TriangleVertexTexCoordIndex(index + m_texCoordBase, set);
    }
    void TriangleVertexTexCoord(const float* stpq, unsigned set) override
    {
        m_outer->TriangleVertexTexCoord(stpq, set);
    }
    // Only the forms that name a set reach the outer receiver; a coordinate sent through these two
    // goes no further.
    void TriangleVertexTexCoordIndex(std::uint32_t) override {}
    void TriangleVertexTexCoord(const float*) override {}
    void DefineMaterial(const C3DCommonMaterial* material, const C3DTagValueTree* tree) override
    {
        // Passed on as it came, so the material names given to EndSurface still fit it.
        m_outer->DefineMaterial(material, tree);
    }

    // The triangles passed on so far.
    std::uint64_t Triangles() const { return m_triangles; }

private:
    C3DDataDispatcher* m_outer;
    CZelFormatImporter* m_importer;
    // The bases are 0 during a dispatcher's first import, so indices then pass unchanged.
    std::uint32_t m_positionBase = 0;
    std::uint32_t m_normalBase = 0;
    std::uint32_t m_texCoordBase = 0;
    std::uint32_t m_positionNext = 0;
    std::uint32_t m_normalNext = 0;
    std::uint32_t m_texCoordNext = 0;
    // BeginImport does not reset this, so it runs on for the dispatcher's whole life.
    std::uint64_t m_triangles = 0;
};

}  // namespace OrvalisSDK
