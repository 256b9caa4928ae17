// References to nodes of other documents: each is imported by a nested import of its own.
#include "threedio/collada/CColladaPimpl.h"
#include "threedio/collada/ColladaImportUnroll.h"
#include "threedio/events/C3DDataDispatcher.h"
#include "threedio/import/C3DImportResult.h"
#include "threedio/io/FileSystemUtilities.h"
#include "threedio/materials/C3DImagePool.h"
#include "threedio/materials/TextureLoader.h"
#include "threedio/values/CScopedTagValueTree.h"

#include <algorithm>
#include <memory>

namespace OrvalisSDK {

namespace {
// References inside references: a chain deeper than this is refused like a loop.
const size_t kMaxReferenceDepth = 8;
// Nested imports of one model in all. References that fan out at every level multiply, and a
// refused reference loses only what it would have brought, so the whole tree is held to a budget.
const unsigned kMaxNestedImports = 1024;

// Which node a reference brings in, as the outer receiver will name it: names are prefixed by
// every document of the chain, and what arrives depends on the units and axis asked for.
std::string ImportedKey(const std::vector<std::string>& chain, const std::string& path,
                        const std::string& fragment, double unitInMetres, char upAxis)
{
    std::string key;
    for (const std::string& reference : chain) {
        key += reference.substr(0, reference.rfind('#'));
        key += '\n';
    }
    return key + path + '\n' + fragment + '\n' + std::to_string(unitInMetres) + upAxis;
}
}  // namespace

std::string CColladaPimpl::OwnReference() const
{
    return m_document.Path() + "#" + m_startNode;
}

int CColladaPimpl::ImportExternalReference(const CColladaUri& url, const CColladaMatrix& world)
{
    // Once the load's allowance has stopped a package, the load fails: no more are unpacked.
    if (UnpackRefused()) {
        return C3DImportResult::IMPORT_TEMP_FOLDER;
    }
    // The referenced document is opened only inside the model's folder or package.
    // A reference that is refused or names no file is said in the load's warnings, as a texture is.
    std::string path;
    if (!Contained(url.WrittenPath(), path)) {
        if (m_pool != nullptr) {
            m_pool->NoteUnreadFile("referenced document", url.WrittenPath().c_str(), kTextureOutsideModel);
        }
        return C3DImportResult::IMPORT_MALFORMED;
    }
    bool isFolder = false;
    if (!GetPathStatus(path, isFolder) || isFolder) {
        if (m_pool != nullptr) {
            m_pool->NoteUnreadFile("referenced document", url.WrittenPath().c_str(),
                                   UnopenedFileReason(path, 0).c_str());
        }
        return C3DImportResult::IMPORT_NOT_OPEN;
    }
    // A document that references itself, directly or through others, would never end.
    std::vector<std::string> chain = m_request.openReferences;
    chain.push_back(OwnReference());
    const std::string chainKey = path + "#" + url.Fragment();
    if (std::find(chain.begin(), chain.end(), chainKey) != chain.end() || chain.size() > kMaxReferenceDepth) {
        return C3DImportResult::IMPORT_MALFORMED;
    }
    if (!m_request.nestedImports) {
        m_request.nestedImports = std::make_shared<ColladaNestedImports>();
    }
    ColladaNestedImports& nested = *m_request.nestedImports;
    const int h = m_dispatcher->GetHierarchyMode();
    if (h >= 2) {
        // A node another reference of this model already brought in, in the same chain of
        // documents, is placed again as an instance: the receiver counts it as a shared copy.
        const std::string key = ImportedKey(chain, path, url.Fragment(), m_unitInMetres, m_upFound);
        if (nested.imported.count(key) != 0) {
            CScopedTagValueTree empty(m_factory);
            const std::string name = ColladaImportUnroll::DocumentName(nested, path);
            m_dispatcher->InstanceNode(ColladaImportUnroll::ReferenceKey(name, url.Fragment()).c_str(),
                                       empty.Get());
            return 0;
        }
        if (nested.count >= kMaxNestedImports) {
            return C3DImportResult::IMPORT_MALFORMED;
        }
        nested.imported.insert(key);
    } else if (nested.count >= kMaxNestedImports) {
        return C3DImportResult::IMPORT_MALFORMED;
    }
    ++nested.count;
    ColladaUnrollContext context;
    context.outer = m_dispatcher;
    context.progress = m_progress;
    context.pool = m_pool;
    context.factory = m_factory;
    context.workingFolder = m_workingFolder;
    context.containmentFolder = m_containment;
    context.openReferences = chain;
    context.nestedImports = m_request.nestedImports;
    context.unitInMM = static_cast<float>(m_unitInMetres * 1000.0);
    context.upAxis = m_upFound;
    context.placement = h == 0 ? world : CColladaMatrix();
    context.outerEndTree = m_endTree;
    ColladaImportUnroll unroll(context);
    return unroll.RunNestedImport(path, url.Fragment());
}

}  // namespace OrvalisSDK
