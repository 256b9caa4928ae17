#pragma once

#include "threedio/collada/dom/ColladaEffect.h"
#include "threedio/collada/dom/ColladaGeometry.h"
#include "threedio/collada/dom/ColladaNode.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace OrvalisSDK {

// Bounds a document must keep before any of it is built into records.
struct ColladaLimits {
    size_t maxBytes = size_t(1) << 30;     // the file's size
    size_t maxElements = size_t(1) << 24;  // elements in the whole document
    int maxDepth = 256;                    // element nesting
    size_t maxAttributes = 4096;           // attributes of one element
};

// A COLLADA 1.4 document read into records: what the importer uses of it and nothing more. The XML
// is parsed without network access, without loading a DTD and without substituting entities; a
// document that declares entities is refused. Every count and index read from the file is checked
// against the data it names before it is used. Records refer to each other by pointers that stay
// valid as long as the document lives.
class CColladaDocument {
public:
    CColladaDocument();
    ~CColladaDocument();
    CColladaDocument(const CColladaDocument&) = delete;
    CColladaDocument& operator=(const CColladaDocument&) = delete;

    // Reads the file at path; false with Error() set when it cannot be read or is malformed.
    bool Load(const std::string& path, const ColladaLimits& limits = ColladaLimits());
    // Reads a document held in memory as if it were the file at path (its folder resolves references).
    bool LoadText(const std::string& text, const std::string& path,
                  const ColladaLimits& limits = ColladaLimits());
    const std::string& Error() const { return m_error; }
    // The line (from 1) the error names, where it names one; else 0.
    size_t ErrorLine() const { return m_errorLine; }
    // Whether the reading stopped because memory ran out.
    bool RanOutOfMemory() const { return m_outOfMemory; }

    // Absolute, collapsed path of the document and its folder.
    const std::string& Path() const { return m_path; }
    const std::string& Folder() const { return m_folder; }

    const ColladaAsset& Asset() const { return m_asset; }
    // The visual scene the document's <scene> instantiates (else its first); its root is a node
    // record with the scene's id and extra whose children are the scene's top nodes. Null if none.
    const ColladaNode* VisualSceneRoot() const { return m_hasVisualScene ? &m_visualScene : nullptr; }
    // A node of the visual scene or of the node library by id; the visual scene's first.
    const ColladaNode* FindNode(const std::string& id) const;

    const std::vector<std::unique_ptr<ColladaMaterial>>& Materials() const { return m_materials; }
    bool HasMaterialLibrary() const { return m_hasMaterialLibrary; }
    const ColladaImage* FindImage(const std::string& id) const;
    const std::vector<std::unique_ptr<ColladaImage>>& Images() const { return m_images; }
    const std::vector<std::unique_ptr<ColladaGeometry>>& Geometries() const { return m_geometries; }
    const std::vector<std::unique_ptr<ColladaCamera>>& Cameras() const { return m_cameras; }

private:
    class Reader;
    friend class Reader;

    void Clear();

    std::string m_error;
    size_t m_errorLine = 0;
    bool m_outOfMemory = false;
    std::string m_path;
    std::string m_folder;
    ColladaAsset m_asset;
    bool m_hasVisualScene = false;
    bool m_hasMaterialLibrary = false;
    ColladaNode m_visualScene;
    std::vector<std::unique_ptr<ColladaNode>> m_libraryNodes;
    std::vector<std::unique_ptr<ColladaImage>> m_images;
    std::vector<std::unique_ptr<ColladaEffect>> m_effects;
    std::vector<std::unique_ptr<ColladaMaterial>> m_materials;
    std::vector<std::unique_ptr<ColladaGeometry>> m_geometries;
    std::vector<std::unique_ptr<ColladaCamera>> m_cameras;
    std::map<std::string, const ColladaNode*> m_nodesById;
    std::map<std::string, const ColladaImage*> m_imagesById;
};

}  // namespace OrvalisSDK
