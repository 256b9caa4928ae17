/*
 * Compares two event trees node by node, with a loop in place of recursion. TreesEqual moves
 * through both with NextInWalk and lets ValuesEqual judge each pair of nodes. Before a step, the
 * pair must also agree on having a child and a next sibling, so the two walks stay in step and the
 * first difference ends the comparison.
 */
#include "threedio/values/TreeComparison.h"

#include "threedio/values/C3DTagValueTreeImpl.h"
#include "threedio/values/C3DTaggedTypeVariant.h"

#include <cstring>

namespace OrvalisSDK {

namespace {

bool ValuesEqual(const C3DTaggedTypeVariant* a, const C3DTaggedTypeVariant* b)
{
    if (a->GetType() != b->GetType())
        return false;
    const char* nameA = a->GetName();
    const char* nameB = b->GetName();
    // Null differs from an empty name. The first test settles null against text, so strcmp never
    // gets a null pointer.
    if ((nameA == nullptr) != (nameB == nullptr) || (nameA && std::strcmp(nameA, nameB) != 0))
        return false;
    switch (a->GetType()) {
    case C3DTaggedTypeVariant::TTV_NONE: return true;
    case C3DTaggedTypeVariant::TTV_FLOAT:
    // A numeric comparison: 0.0 equals -0.0, and a NaN equals nothing, not even itself.
    case C3DTaggedTypeVariant::TTV_DOUBLE: return a->GetDouble() == b->GetDouble();
    case C3DTaggedTypeVariant::TTV_STRING: {
        const char* textA = a->GetText();
        const char* textB = b->GetText();
        return (textA == nullptr) == (textB == nullptr) && (!textA || std::strcmp(textA, textB) == 0);
    }
    default: return a->GetUInt64() == b->GetUInt64();
    }
}

}  // namespace

bool TreesEqual(const C3DTagValueTree* a, const C3DTagValueTree* b, bool withSiblings)
{
    if (!a || !b)
        return a == b;
    const auto* startA = static_cast<const C3DTagValueTreeImpl*>(a);
    const auto* startB = static_cast<const C3DTagValueTreeImpl*>(b);
    const C3DTagValueTreeImpl* nodeA = startA;
    const C3DTagValueTreeImpl* nodeB = startB;
    while (nodeA && nodeB) {
        if (!ValuesEqual(nodeA->GetValue(), nodeB->GetValue()))
            return false;
        if ((nodeA->FirstChild() == nullptr) != (nodeB->FirstChild() == nullptr))
            return false;
        // Without withSiblings the start nodes may differ in having a next sibling, as that lies
        // outside the compared trees.
        const bool checkNext = nodeA != startA || withSiblings;
        if (checkNext && (nodeA->NextSibling() == nullptr) != (nodeB->NextSibling() == nullptr))
            return false;
        nodeA = C3DTagValueTreeImpl::NextInWalk(nodeA, startA, withSiblings);
        nodeB = C3DTagValueTreeImpl::NextInWalk(nodeB, startB, withSiblings);
    }
    // Equal only if both walks ran out together, leaving two null pointers.
    return nodeA == nodeB;
}

}  // namespace OrvalisSDK
