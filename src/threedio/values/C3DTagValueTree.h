#pragma once

#include "threedio/C3DNonCopyable.h"

namespace OrvalisSDK {

class C3DTaggedTypeVariant;
class C3DTagValueTreeResultSet;
class C3DTagValueTreeConstResultSet;

// A tree of named typed values: importer options, model metadata and the trees carried by end
// events. A node owns its value, its children and every sibling after it; trees are destroyed
// through their factory. Names compare byte for byte; a text compares with a value's GetText.
class C3DTagValueTree : public C3DNonCopyable {
public:
    // This node's value only: no parent, children or siblings.
    virtual C3DTagValueTree* Clone() const = 0;
    // This node and its descendants, and its following siblings when asked; the copy reports
    // this node's parent without being one of its children.
    virtual C3DTagValueTree* CloneDeep(bool withSiblings) const = 0;
    virtual void ReleaseTree(C3DTagValueTree* tree) = 0;
    virtual C3DTaggedTypeVariant* GetValue() = 0;
    virtual const C3DTaggedTypeVariant* GetValue() const = 0;
    virtual C3DTagValueTree* GetParent() const = 0;
    virtual unsigned NumChildren() const = 0;
    // Steps on from the child asked for last, so walking 0, 1, 2... costs one step a call.
    virtual C3DTagValueTree* ChildAt(unsigned index) const = 0;
    virtual void AddChild(C3DTagValueTree* tree) = 0;
    virtual C3DTagValueTree* AddNewChild() = 0;
    virtual C3DTagValueTree* FindChild(const char* name) const = 0;
    virtual C3DTagValueTree* FindNextSibling(const char* name) const = 0;
    // Descendants, then following siblings with theirs, in document order; the first match.
    virtual const C3DTagValueTree* FindDeep(const char* name, const char* text) const = 0;
    virtual const C3DTagValueTree* FindDeep(const char* name) const = 0;
    virtual C3DTagValueTree* FindDeep(const char* name, const char* text) = 0;
    virtual C3DTagValueTree* FindDeep(const char* name) = 0;
    // This node, its descendants and (when asked) its following siblings with theirs; the
    // number of nodes added to the set.
    virtual unsigned FindAll(C3DTagValueTreeConstResultSet* set, const char* name, const char* text,
                             bool withSiblings) const = 0;
    virtual unsigned FindAll(C3DTagValueTreeConstResultSet* set, const char* name,
                             bool withSiblings) const = 0;
    virtual unsigned FindAll(C3DTagValueTreeResultSet* set, const char* name, const char* text,
                             bool withSiblings) = 0;
    virtual unsigned FindAll(C3DTagValueTreeResultSet* set, const char* name, bool withSiblings) = 0;
    virtual C3DTagValueTree* AddNewSibling() = 0;
    virtual void AddSibling(C3DTagValueTree* tree) = 0;
    virtual C3DTagValueTree* NextSibling() const = 0;
};

}  // namespace OrvalisSDK
