#pragma once
// The receiver of an import: every importer turns its file into calls on this interface, in
// this order: BeginImport; (with a hierarchy mode) BeginSceneNode ... EndSceneNode around
// nested content; BeginObject; per surface BeginSurface, TexCoordSetName per set, per triangle
// BeginTriangle, three corners (position, normal, texture coordinates set by set), EndTriangle,
// then EndSurface; EndObject; DefineMaterial anywhere outside a triangle; EndImport last. An
// import that fails calls EndImport at once, objects and surfaces possibly still open.
//
// Vectors are three (or four, for texture coordinates) floats; the matrix is 16 floats row by
// row acting on column vectors. Names, trees, materials and cameras belong to the caller and
// are valid for the call only.

#include <cstdint>

namespace OrvalisSDK {

class C3DTagValueTree;
class C3DCommonMaterial;
class C3DCamera;

class C3DDataDispatcher {
public:
    // Bits of the dispatch mode: the kinds that travel as indexed lists.
    enum : unsigned {
        DISPATCH_POSITION_INDEX = 1,
        DISPATCH_NORMAL_INDEX = 2,
        DISPATCH_TEXCOORD_INDEX = 4,
        DISPATCH_ALL_INDEXED = 7,
    };
    // Hierarchy modes.
    enum : int {
        HIERARCHY_FLAT = 0,
        HIERARCHY_NODES = 1,
        HIERARCHY_INSTANCES = 2,
        HIERARCHY_EXTERNAL_REFERENCES = 3,
    };
    static constexpr std::uint32_t kAbsentIndex = 0xFFFFFFFFu;
    // The texture-coordinate sets a corner carries at most: importers send no more, and
    // receivers and forwarders keep no more (a file may declare thousands for every corner).
    static constexpr unsigned kMaxTexCoordSets = 65;

    virtual ~C3DDataDispatcher() = default;
    virtual unsigned GetDispatchMode() = 0;
    virtual int GetHierarchyMode() { return HIERARCHY_FLAT; }
    virtual void BeginImport() = 0;
    virtual void EndImport(const C3DTagValueTree* tree) = 0;
    // Open to a receiver's own use: no importer calls it; forwarders pass it through.
    virtual std::int64_t Reserved(std::int64_t code, void* data) { return (void)code, (void)data, 0; }
    virtual void BeginSceneNode(const char* name, const float* matrix) { (void)name, (void)matrix; }
    virtual void Camera(const C3DCamera* camera, const C3DTagValueTree* tree) { (void)camera, (void)tree; }
    virtual void InstanceNode(const char* name, const C3DTagValueTree* tree) { (void)name, (void)tree; }
    virtual void ExternalReference(const char* path, const char* fragment, const char* name,
                                   const C3DTagValueTree* tree)
    {
        (void)path, (void)fragment, (void)name, (void)tree;
    }
    virtual void EndSceneNode(const C3DTagValueTree* tree) { (void)tree; }
    virtual void BeginObject() = 0;
    virtual void EndObject(const C3DTagValueTree* tree) = 0;
    virtual void BeginSurface() = 0;
    virtual void TexCoordSetName(unsigned set, const char* name, unsigned numSets)
    {
        (void)set, (void)name, (void)numSets;
    }
    virtual void EndSurface(bool twoSided, bool reverseBackTextures, const char* frontMaterial,
                            const char* backMaterial, const C3DTagValueTree* tree) = 0;
    // A surface end with its material names only; no importer calls it.
    virtual void EndSurface(const char* frontMaterial, const char* backMaterial)
    {
        (void)frontMaterial, (void)backMaterial;
    }
    virtual void BeginTriangle() = 0;
    virtual void EndTriangle(const C3DTagValueTree* tree) = 0;
    virtual void Position(std::uint32_t index, const float* xyz) { (void)index, (void)xyz; }
    virtual void Normal(std::uint32_t index, const float* xyz) { (void)index, (void)xyz; }
    virtual void TexCoord(std::uint32_t index, const float* stpq) { (void)index, (void)stpq; }
    virtual void TriangleVertexPositionIndex(std::uint32_t index) { (void)index; }
    virtual void TriangleVertexPosition(const float* xyz) { (void)xyz; }
    virtual void TriangleVertexNormalIndex(std::uint32_t index) { (void)index; }
    virtual void TriangleVertexNormal(const float* xyz) { (void)xyz; }
    // Set 0 goes on to the one-argument form; a receiver that wants only the first set
    // overrides that and keeps this.
    virtual void TriangleVertexTexCoordIndex(std::uint32_t index, unsigned set)
    {
        if (set == 0)
            TriangleVertexTexCoordIndex(index);
    }
    virtual void TriangleVertexTexCoord(const float* stpq, unsigned set)
    {
        if (set == 0)
            TriangleVertexTexCoord(stpq);
    }
    virtual void TriangleVertexTexCoordIndex(std::uint32_t index) { (void)index; }
    virtual void TriangleVertexTexCoord(const float* stpq) { (void)stpq; }
    virtual void DefineMaterial(const C3DCommonMaterial* material, const C3DTagValueTree* tree)
    {
        (void)material, (void)tree;
    }
    // True when the receiver takes each surface as soon as it has ended, not only when its object
    // ends. A forwarder that caches objects may then hand surfaces over while the importer still
    // reads, on another thread (never two calls at once, always in the stream's order), with
    // list entries (Position, Normal, TexCoord) arriving between surfaces, each before the first
    // triangle that uses it. Surfaces handed over stay delivered if the import then fails.
    virtual bool TakesSurfacesAsTheyEnd() { return false; }
};

}  // namespace OrvalisSDK
