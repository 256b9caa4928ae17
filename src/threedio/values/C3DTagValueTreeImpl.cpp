/*
 * Builds, copies, searches and destroys a tree of named values in which a node points to its
 * parent, its first child and its next sibling. Nodes and values come from the factory when there
 * is one, otherwise from new, and go back the same way. Deep searches and deep copies step through
 * NextInWalk, and searches test nodes with Matches, while additions hang a whole sibling chain at
 * the end of a list. The tail and position pointers are only starting points for a walk: they may
 * lag behind the real end, but must stay in the list and keep their right index.
 */
#include "threedio/values/C3DTagValueTreeImpl.h"

#include "threedio/import/C3DImportFactory.h"
#include "threedio/values/C3DTagValueTreeConstResultSet.h"
#include "threedio/values/C3DTagValueTreeResultSet.h"
#include "threedio/values/C3DTaggedTypeVariant.h"
#include "threedio/values/C3DTaggedTypeVariantImpl.h"

#include <cstring>
#include <utility>
#include <vector>

namespace OrvalisSDK {

C3DTagValueTreeImpl::C3DTagValueTreeImpl(C3DCommonFactory* factory)
    : m_factory(factory), m_value(factory ? factory->CreateTaggedTypeVariant() : new C3DTaggedTypeVariantImpl)
{}

// Destroying a node takes its whole subtree and the siblings after it along, so a tree is released
// through its first top-level node, not through a node still linked under a parent.
C3DTagValueTreeImpl::~C3DTagValueTreeImpl()
{
    if (m_factory)
        m_factory->DestroyTaggedTypeVariant(m_value);
    else
        delete m_value;
    // Unlink every node below and after this one before deleting it, so no destructor recurses.
    std::vector<C3DTagValueTreeImpl*> pending;
    if (m_firstChild)
        pending.push_back(m_firstChild);
    if (m_next)
        pending.push_back(m_next);
    while (!pending.empty()) {
        C3DTagValueTreeImpl* node = pending.back();
        pending.pop_back();
        if (node->m_firstChild)
            pending.push_back(std::exchange(node->m_firstChild, nullptr));
        if (node->m_next)
            pending.push_back(std::exchange(node->m_next, nullptr));
        // Each node goes back to the factory it holds itself, or to delete if it holds none.
        if (node->m_factory)
            node->m_factory->DestroyTagValueTree(node);
        else
            delete node;
    }
}

// The downcasts here and in the methods that take a C3DTagValueTree are unchecked, so factories
// and callers must supply nodes of this class.
C3DTagValueTreeImpl* C3DTagValueTreeImpl::MakeNode() const
{
    if (m_factory)
        return static_cast<C3DTagValueTreeImpl*>(m_factory->CreateTagValueTree());
    return new C3DTagValueTreeImpl(nullptr);
}

void C3DTagValueTreeImpl::ReleaseTree(C3DTagValueTree* tree)
{
    if (m_factory)
        m_factory->DestroyTagValueTree(tree);
    else
        delete tree;
}

// Copies just the name and value; children, siblings and the parent link are left to CloneDeep.
C3DTagValueTree* C3DTagValueTreeImpl::Clone() const
{
    C3DTagValueTreeImpl* copy = MakeNode();
    m_value->CopyTo(copy->m_value);
    return copy;
}

C3DTagValueTree* C3DTagValueTreeImpl::CloneDeep(bool withSiblings) const
{
    // Walk the original in document order, keeping the copy of the node whose children are
    // being copied; a node's copy is appended to the copy of its original parent.
    C3DTagValueTreeImpl* root = static_cast<C3DTagValueTreeImpl*>(Clone());
    // The copy points up to the original's parent, but that parent does not list it as a child;
    // linking it in is left to the caller.
    root->m_parent = m_parent;
    std::vector<std::pair<const C3DTagValueTreeImpl*, C3DTagValueTreeImpl*>> open{{this, root}};
    C3DTagValueTreeImpl* lastTop = root;
    for (const C3DTagValueTreeImpl* node = NextInWalk(this, this, withSiblings); node;
         node = NextInWalk(node, this, withSiblings)) {
        // Drops finished branches until the top entry is this node's original parent. If A has
        // children B and D, and B has child C, the stack holds A, B, C when D arrives; C and B are
        // popped and D goes under A's copy. A following sibling of the start node finds no parent
        // here and empties the stack.
        while (!open.empty() && open.back().first != node->m_parent)
            open.pop_back();
        C3DTagValueTreeImpl* copy = static_cast<C3DTagValueTreeImpl*>(node->Clone());
        if (open.empty()) {
            // One of this node's following siblings.
            copy->m_parent = m_parent;
            lastTop->m_next = copy;
            lastTop = copy;
        } else {
            C3DTagValueTreeImpl* parentCopy = open.back().second;
            copy->m_parent = parentCopy;
            // Tail and index are kept exact during the copy, so each append takes one step and no
            // list is walked again.
            if (!parentCopy->m_tailChild) {
                parentCopy->m_firstChild = copy;
                parentCopy->m_tailIndex = 0;
            } else {
                parentCopy->m_tailChild->m_next = copy;
                ++parentCopy->m_tailIndex;
            }
            parentCopy->m_tailChild = copy;
        }
        open.emplace_back(node, copy);
    }
    return root;
}

const C3DTagValueTreeImpl* C3DTagValueTreeImpl::NextInWalk(const C3DTagValueTreeImpl* node,
                                                           const C3DTagValueTreeImpl* start,
                                                           bool withSiblings)
{
    if (node->m_firstChild)
        return node->m_firstChild;
    for (;;) {
        // This test must come before the one for m_next, or a walk limited to the subtree would
        // slip into start's siblings.
        if (node == start && !withSiblings)
            return nullptr;
        if (node->m_next)
            return node->m_next;
        // Climb; the walk never rises above the level it started on.
        if (node == start || node->m_parent == start->m_parent)
            return nullptr;
        node = node->m_parent;
        if (!node)
            return nullptr;
    }
}

// A null or missing name matches nothing, while a null text accepts any value. Numbers are
// compared in their text form, so a 32-bit 5 matches "5" and a true bool matches "1", not "true".
bool C3DTagValueTreeImpl::Matches(const char* name, const char* text) const
{
    const char* own = m_value->GetName();
    if (!own || !name || std::strcmp(own, name) != 0)
        return false;
    if (!text)
        return true;
    const char* valueText = m_value->GetText();
    return valueText && std::strcmp(valueText, text) == 0;
}

C3DTagValueTreeImpl* C3DTagValueTreeImpl::LastInChain(C3DTagValueTreeImpl* from,
                                                      C3DTagValueTreeImpl*& hint) const
{
    // Links are only ever added at the end of a chain, so an old hint still leads to the last
    // node. Storing the new end keeps repeated appends from walking the whole chain.
    C3DTagValueTreeImpl* node = hint ? hint : from;
    while (node && node->m_next)
        node = node->m_next;
    hint = node;
    return node;
}

unsigned C3DTagValueTreeImpl::NumChildren() const
{
    if (!m_firstChild)
        return 0;
    if (!m_tailChild) {
        m_tailChild = m_firstChild;
        m_tailIndex = 0;
    }
    // The list may have grown behind the tail, through a chain of several nodes or through
    // AddSibling on a child. With the tail at index 2 and two more nodes after it, the walk ends
    // at index 4 and the count is 5.
    while (m_tailChild->m_next) {
        m_tailChild = m_tailChild->m_next;
        ++m_tailIndex;
    }
    return m_tailIndex + 1;
}

C3DTagValueTree* C3DTagValueTreeImpl::ChildAt(unsigned index) const
{
    C3DTagValueTreeImpl* node = m_firstChild;
    unsigned at = 0;
    // Starts from the nearest usable known node, since links lead only forward. With the tail at 7
    // and the cached child at 4, index 8 starts at 7, index 5 starts at 4 and index 2 starts at
    // the first child.
    if (m_tailChild && m_tailIndex <= index) {
        node = m_tailChild;
        at = m_tailIndex;
    } else if (m_cachedChild && m_cachedIndex <= index) {
        node = m_cachedChild;
        at = m_cachedIndex;
    }
    while (node && at < index) {
        node = node->m_next;
        ++at;
    }
    // An index past the end returns before the cache is written, so the last good position is
    // kept.
    if (!node)
        return nullptr;
    m_cachedChild = node;
    m_cachedIndex = at;
    return node;
}

void C3DTagValueTreeImpl::AppendChain(C3DTagValueTreeImpl* chain, C3DTagValueTree* parent,
                                      C3DTagValueTreeImpl* after)
{
    for (C3DTagValueTreeImpl* node = chain; node; node = node->m_next)
        node->m_parent = static_cast<C3DTagValueTreeImpl*>(parent);
    // The node passed as after must be the last of its list, because its old link is overwritten.
    after->m_next = chain;
}

// Takes over the given node and all siblings linked behind it. The chain must not be part of this
// list already, or the list would close into a loop.
void C3DTagValueTreeImpl::AddChild(C3DTagValueTree* tree)
{
    auto* chain = static_cast<C3DTagValueTreeImpl*>(tree);
    if (!chain)
        return;
    if (!m_firstChild) {
        for (C3DTagValueTreeImpl* node = chain; node; node = node->m_next)
            node->m_parent = this;
        m_firstChild = chain;
        // The chain may hold more than one node; index 0 is right for its first, and NumChildren
        // moves on from there.
        m_tailChild = chain;
        m_tailIndex = 0;
        return;
    }
    NumChildren();  // moves the tail to the last child
    C3DTagValueTreeImpl* last = m_tailChild;
    AppendChain(chain, this, last);
}

C3DTagValueTree* C3DTagValueTreeImpl::AddNewChild()
{
    C3DTagValueTreeImpl* node = MakeNode();
    AddChild(node);
    return node;
}

// Looks at direct children only and returns the first match.
C3DTagValueTree* C3DTagValueTreeImpl::FindChild(const char* name) const
{
    for (C3DTagValueTreeImpl* node = m_firstChild; node; node = node->m_next)
        if (node->Matches(name, nullptr))
            return node;
    return nullptr;
}

C3DTagValueTree* C3DTagValueTreeImpl::FindNextSibling(const char* name) const
{
    for (C3DTagValueTreeImpl* node = m_next; node; node = node->m_next)
        if (node->Matches(name, nullptr))
            return node;
    return nullptr;
}

// Unlike FindAll, this leaves out the node itself and always runs on into its following siblings,
// so a match can lie outside its subtree.
const C3DTagValueTree* C3DTagValueTreeImpl::FindDeep(const char* name, const char* text) const
{
    // Everything after this node in a walk through its following siblings, this node excluded.
    for (const C3DTagValueTreeImpl* node = NextInWalk(this, this, true); node;
         node = NextInWalk(node, this, true))
        if (node->Matches(name, text))
            return node;
    return nullptr;
}

const C3DTagValueTree* C3DTagValueTreeImpl::FindDeep(const char* name) const
{
    return FindDeep(name, static_cast<const char*>(nullptr));
}

C3DTagValueTree* C3DTagValueTreeImpl::FindDeep(const char* name, const char* text)
{
    return const_cast<C3DTagValueTree*>(static_cast<const C3DTagValueTreeImpl*>(this)->FindDeep(name, text));
}

C3DTagValueTree* C3DTagValueTreeImpl::FindDeep(const char* name)
{
    return FindDeep(name, static_cast<const char*>(nullptr));
}

// Tests this node first, then the rest of the walk. The set is not cleared, so results of several
// searches add up, while the return value counts only this call's matches.
unsigned C3DTagValueTreeImpl::FindAll(C3DTagValueTreeConstResultSet* set, const char* name, const char* text,
                                      bool withSiblings) const
{
    if (!set)
        return 0;
    unsigned added = 0;
    for (const C3DTagValueTreeImpl* node = this; node; node = NextInWalk(node, this, withSiblings))
        if (node->Matches(name, text)) {
            set->Add(node);
            ++added;
        }
    return added;
}

unsigned C3DTagValueTreeImpl::FindAll(C3DTagValueTreeConstResultSet* set, const char* name,
                                      bool withSiblings) const
{
    return FindAll(set, name, nullptr, withSiblings);
}

unsigned C3DTagValueTreeImpl::FindAll(C3DTagValueTreeResultSet* set, const char* name, const char* text,
                                      bool withSiblings)
{
    if (!set)
        return 0;
    unsigned added = 0;
    for (const C3DTagValueTreeImpl* node = this; node; node = NextInWalk(node, this, withSiblings))
        if (node->Matches(name, text)) {
            // The walk hands out const nodes; the cast is allowed because this overload is called
            // on a non-const tree.
            set->Add(const_cast<C3DTagValueTreeImpl*>(node));
            ++added;
        }
    return added;
}

unsigned C3DTagValueTreeImpl::FindAll(C3DTagValueTreeResultSet* set, const char* name, bool withSiblings)
{
    return FindAll(set, name, nullptr, withSiblings);
}

C3DTagValueTree* C3DTagValueTreeImpl::AddNewSibling()
{
    C3DTagValueTreeImpl* node = MakeNode();
    AddSibling(node);
    return node;
}

// The chain goes to the very end of the sibling list, not directly after this node. The parent's
// tail is not told; NumChildren catches up when next called.
void C3DTagValueTreeImpl::AddSibling(C3DTagValueTree* tree)
{
    auto* chain = static_cast<C3DTagValueTreeImpl*>(tree);
    if (!chain)
        return;
    C3DTagValueTreeImpl* last = LastInChain(this, m_siblingTail);
    AppendChain(chain, m_parent, last);
}

}  // namespace OrvalisSDK
