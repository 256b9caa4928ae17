#pragma once

#include "threedio/collada/ColladaNestedImports.h"
#include "threedio/import/CFormatImporter.h"

#include <memory>
#include <string>
#include <vector>

namespace OrvalisSDK {

class C3DImportFactory;

// The COLLADA format: documents (.dae) and zip packages of them (.zae). Each Import runs one
// driver (CColladaPimpl) that reads the document by its path, not through the source.
class CColladaFormatImporter : public CFormatImporter {
public:
    explicit CColladaFormatImporter(C3DImportFactory* factory);  // the factory stays the caller's

    void FillTypeInfo(C3DTypeInfo* info) override;
    void GetDefaultOptions(C3DTagValueTree* options) override;
    C3DImportResult Import(C3DDataSource* source, const C3DTagValueTree* options, C3DDataDispatcher* receiver,
                           C3DImagePool* pool, C3DProgressDispatcher* progress) override;

    // Set by an outer import before it runs this one for a referenced document: the folder every
    // file must lie in, the references open above (path#node), which must not repeat, and the
    // record of the nested imports the whole model has run so far.
    void SetNestedContext(const std::string& containmentFolder,
                          const std::vector<std::string>& openReferences,
                          const std::shared_ptr<ColladaNestedImports>& nestedImports);

private:
    C3DImportFactory* m_factory;
    std::string m_containmentFolder;
    std::vector<std::string> m_openReferences;
    std::shared_ptr<ColladaNestedImports> m_nestedImports;
};

}  // namespace OrvalisSDK
