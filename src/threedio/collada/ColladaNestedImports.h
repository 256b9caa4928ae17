#pragma once

#include <map>
#include <set>
#include <string>

namespace OrvalisSDK {

// What the nested imports of one model share, whichever document they start from: how many ran,
// and which (document, node, wanted units and axis, in which chain of documents) each brought
// in. A reference to one of those is placed again as an instance of what it brought, so
// references that fan out at every level are counted as shared copies, not imported again.
// The receiver ties a repeat to what was brought in by name alone, so each document (by its
// resolved path) goes by a name of its own: the first of a file name keeps it, another document
// of the same file name in another folder gets a numbered one.
struct ColladaNestedImports {
    unsigned count = 0;
    std::set<std::string> imported;
    std::map<std::string, std::string> names;  // resolved path -> the name its nodes go by
    std::set<std::string> stems;               // the name prefixes taken, as node names spell them
};

}  // namespace OrvalisSDK
