#pragma once
// Collects print-area identifiers from surface tags: for every surface of
// the subtree, the filter's collecting evaluation appends the remainders of
// its matching tags (for the filter "print_area_id=", the text after it) to
// the caller's list.

#include "core/memory/CPtr.h"
#include "scene/graph/CSceneNodeVisitor.h"

#include <string>
#include <vector>

namespace OrvalisSDK {

class CExpression;

class CPrintAreasVisitor : public CSceneNodeVisitor {
public:
    // The list is the caller's and must outlive the walk. With an empty
    // filter or no list nothing is collected.
    CPrintAreasVisitor(const CPtr<CExpression>& filter, std::vector<std::wstring>* results);
    ~CPrintAreasVisitor() override;

    // Takes each visited model's write lock while it reads.
    void Visit(CSceneNode& node) override;

private:
    CPtr<CExpression> m_filter;
    std::vector<std::wstring>* m_results;
};

}  // namespace OrvalisSDK
