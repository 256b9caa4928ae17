#pragma once

#include <string>

namespace OrvalisSDK {

class C3DTagValueTree;

// Sets a tree node's value to a named text or bool: the one way the importer writes its event trees.
void SetTreeText(C3DTagValueTree* node, const char* name, const std::string& text);
void SetTreeBool(C3DTagValueTree* node, const char* name, bool value);
// A new child of parent holding the named text.
C3DTagValueTree* AddTreeText(C3DTagValueTree* parent, const char* name, const std::string& text);

}  // namespace OrvalisSDK
