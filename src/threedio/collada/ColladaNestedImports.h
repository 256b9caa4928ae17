#pragma once

#include <set>
#include <string>

namespace OrvalisSDK {

// What the nested imports of one model share, whichever document they start from: how many ran,
// and which (document, node, wanted units and axis, in which chain of documents) each brought
// in. A reference to one of those is placed again as an instance of what it brought, so
// references that fan out at every level are counted as shared copies, not imported again.
struct ColladaNestedImports {
    unsigned count = 0;
    std::set<std::string> imported;
};

}  // namespace OrvalisSDK
