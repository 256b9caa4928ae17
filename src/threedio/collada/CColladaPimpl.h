#pragma once

#include "threedio/collada/ColladaNestedImports.h"
#include "threedio/collada/dom/CColladaDocument.h"
#include "threedio/collada/dom/CColladaMatrix.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace OrvalisSDK {

class C3DCommonMaterial;
class C3DCustomMaterial;
class C3DDataDispatcher;
class C3DImagePool;
class C3DImportFactory;
class C3DProgressDispatcher;
class C3DSubProgressDispatcher;
class C3DTagValueTree;

// One record of a material instance's binding, kept sorted so that equal bindings in any
// document order compare equal.
struct ColladaBindingRecord {
    std::string symbol;
    std::string materialId;
    std::vector<std::pair<std::string, std::pair<std::string, int>>> inputs;
    bool operator<(const ColladaBindingRecord& other) const;
    bool operator==(const ColladaBindingRecord& other) const;
};

// What one import is asked to do (from the options and, for a referenced document, the outer import).
struct ColladaImportRequest {
    std::string path;       // the document or package path, fragment removed
    std::string fragment;   // the node to start at, when the path named one
    std::string startNode;  // the "startNode" option
    std::string tempFolder;
    std::string formatExtension;
    float unitScaleWantedInMM = 1.0f;
    char upAxisWanted = 'y';
    CColladaMatrix globalTransform;
    std::string containmentFolder;            // empty: the folder of the top-level model
    std::vector<std::string> openReferences;  // path#node of the imports above this one
    std::shared_ptr<ColladaNestedImports>
        nestedImports;  // shared by every import of one model; null at the top
};

// The driver of one COLLADA import: unpacks packages into a private temporary folder, loads the
// document, normalises units and axes, and walks materials and the scene into the receiver.
class CColladaPimpl {
public:
    CColladaPimpl(const ColladaImportRequest& request, C3DImportFactory* factory,
                  C3DDataDispatcher* dispatcher, C3DImagePool* pool, C3DProgressDispatcher* progress);
    ~CColladaPimpl();
    CColladaPimpl(const CColladaPimpl&) = delete;
    CColladaPimpl& operator=(const CColladaPimpl&) = delete;

    // The import's result code. Whatever the receiver or the reader throws ends the import
    // with IMPORT_OUT_OF_MEMORY (std::bad_alloc) or IMPORT_MALFORMED once the unpacked files are
    // gone; a nested import (a referenced document) rethrows it instead, so that it ends the
    // import that referenced it in the same way.
    int ImportDocument();
    // Why the last import failed, in words, when more is known than its result code says.
    const std::string& FailureReason() const { return m_failureReason; }
    // The document's line the reason names, where it names one; else 0.
    size_t FailureLine() const { return m_failureLine; }

    // Print-area record: identifier, front and back material.
    struct PrintArea {
        std::string id;
        std::string front;
        std::string back;
    };

private:
    // packages
    bool UnpackArchivePath(const std::string& path, std::string& outPath, int depth);
    bool ResolveArchiveRoot(const std::string& package, const std::string& folder, std::string& outPath);
    void CleanUp();
    // Whether the load's allowance has refused to unpack more.
    static bool UnpackRefused();

    // scene and geometry
    int ImportSceneNode(const ColladaNode* node, const CColladaMatrix& parent, bool parentMirrored,
                        int depth);
    int ImportGeometryInstance(const ColladaInstance& instance, const ColladaGeometry& geometry,
                               const CColladaMatrix& world, const CColladaMatrix& normal, bool mirrored);
    int EmitVertexStreams(const ColladaMesh& mesh, const CColladaMatrix& world, const CColladaMatrix& normal);
    int EmitTriangles(const ColladaInstance& instance, const ColladaPrimitiveSet& set, bool mirrored);
    void ImportCamera(const ColladaCamera& camera, const CColladaMatrix& world);
    uint32_t CountSurfaces(const ColladaNode* node, int depth, uint64_t& visits) const;

    // materials
    int ImportMaterials(C3DProgressDispatcher* mapper);
    void ImportTextureChannel(C3DCommonMaterial* material, const ColladaChannel& channel, int slot);
    int AddImageToPool(const ColladaImage* image);
    void ReadCustomMaterials(C3DCommonMaterial* material, const ColladaEffect& effect);
    void ReadCustomMaterialMap(C3DCustomMaterial* custom, const ColladaExtraNode& map);

    // extras and printable areas
    void CopyExtrasToTree(C3DTagValueTree* tree, const ColladaExtra& extra);
    void CopyExtraNode(C3DTagValueTree* treeNode, const ColladaExtraNode& node, const std::string& profile);
    void MapImageLibraryId(std::string& name, std::string& text);
    void ReadPrintableAreas(C3DTagValueTree* tree, const ColladaNode* root);
    void ReadPrintableAreaNode(C3DTagValueTree* parent, const ColladaExtraNode& node);
    void FindPrintArea(const std::string& front, const std::string& back, bool& showsFront, bool& showsBack,
                       std::string& id) const;

    // external references
    int ImportExternalReference(const CColladaUri& url, const CColladaMatrix& world);
    // path#node of this import, as a chain of references records it.
    std::string OwnReference() const;

    // Whether a file the document names may be opened: inside the containment folder.
    bool Contained(const std::string& written, std::string& resolved) const;
    void Progress(float done, float total);

    ColladaImportRequest m_request;
    C3DImportFactory* m_factory;
    C3DDataDispatcher* m_dispatcher;
    C3DImagePool* m_pool;
    C3DProgressDispatcher* m_progress;
    std::unique_ptr<C3DSubProgressDispatcher> m_walkProgress;
    uint32_t m_surfaceTotal = 0;
    uint32_t m_surfacesReported = 0;

    std::string m_workingFolder;  // the private temporary folder, extended as packages unpack
    std::string m_containment;
    std::string m_packageFolder;  // the outermost unpacked package, when the path holds one
    std::string m_failureReason;
    size_t m_failureLine = 0;
    std::vector<std::string> m_unpackedFiles;
    std::vector<std::string> m_createdFolders;

    CColladaDocument m_document;
    std::string m_startNode;
    bool m_ownExporter = false;
    double m_unitInMetres = 1.0;
    char m_upFound = 'y';

    std::vector<PrintArea> m_printAreas;
    PrintArea m_areaBeingRead;
    C3DTagValueTree* m_endTree = nullptr;

    std::map<std::string, std::vector<ColladaBindingRecord>> m_emittedIds;
    // Each way a geometry was sent (by the geometry's id) and the name of the node it went in.
    struct EmittedGeometry {
        bool mirrored = false;
        std::vector<ColladaBindingRecord> bindings;
        std::string name;
    };
    std::map<std::string, std::vector<EmittedGeometry>> m_emittedGeometries;
    std::vector<const ColladaNode*> m_nodeStack;
    uint64_t m_nodeVisits = 0;
    static const uint64_t kMaxNodeVisits = 1000000;
    uint32_t m_positionTotal = 0;
    uint32_t m_normalTotal = 0;
    uint32_t m_texCoordTotal = 0;
    std::map<const ColladaSource*, uint32_t> m_positionBase;
    std::map<const ColladaSource*, uint32_t> m_normalBase;
    std::map<const ColladaSource*, uint32_t> m_texCoordBase;
};

}  // namespace OrvalisSDK
