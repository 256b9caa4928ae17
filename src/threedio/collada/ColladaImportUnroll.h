#pragma once

#include "threedio/collada/ColladaNestedImports.h"
#include "threedio/collada/dom/CColladaMatrix.h"
#include "threedio/events/C3DDataDispatcher.h"

#include <memory>
#include <string>
#include <vector>

namespace OrvalisSDK {

class C3DImagePool;
class C3DImportFactory;
class C3DProgressDispatcher;

// What an outer import hands to the import of a document it references.
struct ColladaUnrollContext {
    C3DDataDispatcher* outer = nullptr;
    C3DProgressDispatcher* progress = nullptr;  // kept, not used: nested imports report no progress
    C3DImagePool* pool = nullptr;
    C3DImportFactory* factory = nullptr;
    std::string workingFolder;                // the outer import's temporary folder
    std::string containmentFolder;            // every file must lie in it
    std::vector<std::string> openReferences;  // path#node of every import above, the outer one included
    std::shared_ptr<ColladaNestedImports> nestedImports;  // the nested imports the model has run
    float unitInMM = 1.0f;                                // the outer document's unit
    char upAxis = 'y';                                    // the outer document's up axis
    CColladaMatrix placement;                 // the referencing node's world matrix when flat, else identity
    C3DTagValueTree* outerEndTree = nullptr;  // receives the nested document's extra data
};

// Splices the event stream of a referenced document into the outer import: names are prefixed
// with the referenced file's name so they cannot collide, cameras are dropped, and the nested
// document's extra data join the outer "EndImport" tree.
class ColladaImportUnroll : public C3DDataDispatcher {
public:
    explicit ColladaImportUnroll(const ColladaUnrollContext& context);

    // Imports node fragment of the document at path (already checked to lie in the containment folder).
    int RunNestedImport(const std::string& path, const std::string& fragment);

    // The name the document at path goes by in the model: its file name, or, when another
    // document of the model took that name (or one spelt the same in node names), the file name
    // numbered. One resolved path always gets the same name.
    static std::string DocumentName(ColladaNestedImports& nested, const std::string& path);
    // The reference key (document name # node) and the prefix (document name without extension).
    static std::string ReferenceKey(const std::string& name, const std::string& fragment);
    static std::string PrefixOf(const std::string& name);
    // identifier with every character an XML identifier may not hold replaced by "_".
    static std::string SanitizedId(std::string identifier);
    std::string PrefixId(const std::string& identifier) const;
    void PrefixIds(C3DTagValueTree* tree, const char* key) const;

    unsigned GetDispatchMode() override;
    int GetHierarchyMode() override;
    void BeginImport() override;
    void EndImport(const C3DTagValueTree* tree) override;
    void BeginSceneNode(const char* name, const float* matrix) override;
    void Camera(const C3DCamera* camera, const C3DTagValueTree* tree) override;
    void InstanceNode(const char* name, const C3DTagValueTree* tree) override;
    void ExternalReference(const char* path, const char* fragment, const char* name,
                           const C3DTagValueTree* tree) override;
    void EndSceneNode(const C3DTagValueTree* tree) override;
    void BeginObject() override;
    void EndObject(const C3DTagValueTree* tree) override;
    void BeginSurface() override;
    void TexCoordSetName(unsigned set, const char* name, unsigned numSets) override;
    void EndSurface(bool twoSided, bool reverseBackTextures, const char* frontMaterial,
                    const char* backMaterial, const C3DTagValueTree* tree) override;
    void BeginTriangle() override;
    void EndTriangle(const C3DTagValueTree* tree) override;
    void Position(std::uint32_t index, const float* xyz) override;
    void Normal(std::uint32_t index, const float* xyz) override;
    void TexCoord(std::uint32_t index, const float* stpq) override;
    void TriangleVertexPositionIndex(std::uint32_t index) override;
    void TriangleVertexPosition(const float* xyz) override;
    void TriangleVertexNormalIndex(std::uint32_t index) override;
    void TriangleVertexNormal(const float* xyz) override;
    void TriangleVertexTexCoordIndex(std::uint32_t index, unsigned set) override;
    void TriangleVertexTexCoord(const float* stpq, unsigned set) override;
    void TriangleVertexTexCoordIndex(std::uint32_t index) override;
    void TriangleVertexTexCoord(const float* stpq) override;
    void DefineMaterial(const C3DCommonMaterial* material, const C3DTagValueTree* tree) override;

private:
    ColladaUnrollContext m_context;
    std::string m_key;
    std::string m_path;
    std::string m_fragment;
    std::string m_prefix;
};

}  // namespace OrvalisSDK
