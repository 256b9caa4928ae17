/*
 * Writes named values into event trees through each node's own value; AddTreeText makes the child
 * first, then fills it, and returns it so that the caller can add to it.
 */
#include "threedio/collada/ColladaTreeText.h"

#include "threedio/values/C3DTagValueTree.h"
#include "threedio/values/C3DTaggedTypeVariant.h"

namespace OrvalisSDK {

void SetTreeText(C3DTagValueTree* node, const char* name, const std::string& text)
{
    node->GetValue()->Set(name, text.c_str());
}

void SetTreeBool(C3DTagValueTree* node, const char* name, bool value)
{
    node->GetValue()->Set(name, value);
}

C3DTagValueTree* AddTreeText(C3DTagValueTree* parent, const char* name, const std::string& text)
{
    C3DTagValueTree* child = parent->AddNewChild();
    SetTreeText(child, name, text);
    return child;
}

}  // namespace OrvalisSDK
