#pragma once

#include "threedio/values/C3DTagValueTree.h"

namespace OrvalisSDK {

class C3DCommonFactory;

// Children form a singly linked list from the first child. Destruction, copies and searches
// walk the tree without recursion, so long sibling chains and deep nesting are safe.
class C3DTagValueTreeImpl : public C3DTagValueTree {
public:
    // The factory makes this node's value, children and siblings (and destroys them).
    explicit C3DTagValueTreeImpl(C3DCommonFactory* factory);
    ~C3DTagValueTreeImpl() override;

    C3DTagValueTree* Clone() const override;
    C3DTagValueTree* CloneDeep(bool withSiblings) const override;
    void ReleaseTree(C3DTagValueTree* tree) override;
    C3DTaggedTypeVariant* GetValue() override { return m_value; }
    const C3DTaggedTypeVariant* GetValue() const override { return m_value; }
    C3DTagValueTree* GetParent() const override { return m_parent; }
    unsigned NumChildren() const override;
    C3DTagValueTree* ChildAt(unsigned index) const override;
    void AddChild(C3DTagValueTree* tree) override;
    C3DTagValueTree* AddNewChild() override;
    C3DTagValueTree* FindChild(const char* name) const override;
    C3DTagValueTree* FindNextSibling(const char* name) const override;
    const C3DTagValueTree* FindDeep(const char* name, const char* text) const override;
    const C3DTagValueTree* FindDeep(const char* name) const override;
    C3DTagValueTree* FindDeep(const char* name, const char* text) override;
    C3DTagValueTree* FindDeep(const char* name) override;
    unsigned FindAll(C3DTagValueTreeConstResultSet* set, const char* name, const char* text,
                     bool withSiblings) const override;
    unsigned FindAll(C3DTagValueTreeConstResultSet* set, const char* name, bool withSiblings) const override;
    unsigned FindAll(C3DTagValueTreeResultSet* set, const char* name, const char* text,
                     bool withSiblings) override;
    unsigned FindAll(C3DTagValueTreeResultSet* set, const char* name, bool withSiblings) override;
    C3DTagValueTree* AddNewSibling() override;
    void AddSibling(C3DTagValueTree* tree) override;
    C3DTagValueTree* NextSibling() const override { return m_next; }

    // The next node of a document-order walk that started at start: first children, then
    // following siblings, climbing back up; with siblings the walk continues through start's
    // following siblings, else it ends with start's own subtree. Null at the end.
    static const C3DTagValueTreeImpl* NextInWalk(const C3DTagValueTreeImpl* node,
                                                 const C3DTagValueTreeImpl* start, bool withSiblings);
    C3DTagValueTreeImpl* FirstChild() const { return m_firstChild; }
    bool Matches(const char* name, const char* text) const;

private:
    C3DTagValueTreeImpl* MakeNode() const;
    C3DTagValueTreeImpl* LastInChain(C3DTagValueTreeImpl* from, C3DTagValueTreeImpl*& hint) const;
    void AppendChain(C3DTagValueTreeImpl* chain, C3DTagValueTree* parent, C3DTagValueTreeImpl* after);

    C3DCommonFactory* m_factory;
    C3DTaggedTypeVariant* m_value;
    C3DTagValueTreeImpl* m_parent = nullptr;
    C3DTagValueTreeImpl* m_next = nullptr;
    C3DTagValueTreeImpl* m_firstChild = nullptr;
    // Positional cache: the child asked for last; and a known child with its index near the
    // end of the list (appends and counts start there). Neither is ever removed from the list.
    mutable unsigned m_cachedIndex = 0;
    mutable C3DTagValueTreeImpl* m_cachedChild = nullptr;
    mutable unsigned m_tailIndex = 0;
    mutable C3DTagValueTreeImpl* m_tailChild = nullptr;
    // A node near the end of this node's own sibling chain.
    mutable C3DTagValueTreeImpl* m_siblingTail = nullptr;
};

}  // namespace OrvalisSDK
