// References to nodes of other documents: each is imported by a nested import of its own.
#include "threedio/collada/CColladaPimpl.h"
#include "threedio/collada/ColladaImportUnroll.h"
#include "threedio/events/C3DDataDispatcher.h"
#include "threedio/import/C3DImportResult.h"
#include "threedio/values/CScopedTagValueTree.h"

#include <algorithm>
#include <memory>

namespace OrvalisSDK {

namespace {
// References inside references: a chain deeper than this is refused like a loop.
const size_t kMaxReferenceDepth = 8;
// Nested imports of one model in all. References that fan out at every level multiply, and a
// reference that is refused leaves the rest of the import going, so the whole tree is held to a
// budget.
const unsigned kMaxNestedImports = 1024;
}  // namespace

std::string CColladaPimpl::OwnReference() const
{
    return m_document.Path() + "#" + m_startNode;
}

int CColladaPimpl::ImportExternalReference(const CColladaUri& url, const CColladaMatrix& world)
{
    // The referenced document is opened only inside the model's folder or package.
    std::string path;
    if (!Contained(url.WrittenPath(), path)) {
        return C3DImportResult::IMPORT_MALFORMED;
    }
    // A document that references itself, directly or through others, would never end.
    std::vector<std::string> chain = m_request.openReferences;
    chain.push_back(OwnReference());
    const std::string chainKey = path + "#" + url.Fragment();
    if (std::find(chain.begin(), chain.end(), chainKey) != chain.end() || chain.size() > kMaxReferenceDepth) {
        return C3DImportResult::IMPORT_MALFORMED;
    }
    const int h = m_dispatcher->GetHierarchyMode();
    if (h >= 2) {
        const std::string key = ColladaImportUnroll::ReferenceKey(path, url.Fragment());
        if (m_externalKeys.count(key) != 0) {
            CScopedTagValueTree empty(m_factory);
            m_dispatcher->InstanceNode(key.c_str(), empty.Get());
            return 0;
        }
        m_externalKeys.insert(key);
    }
    if (!m_request.nestedImports) {
        m_request.nestedImports = std::make_shared<unsigned>(0);
    }
    if (*m_request.nestedImports >= kMaxNestedImports) {
        return C3DImportResult::IMPORT_MALFORMED;
    }
    ++*m_request.nestedImports;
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
