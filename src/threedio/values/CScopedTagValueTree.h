#pragma once

#include "threedio/import/C3DImportFactory.h"

namespace OrvalisSDK {

class C3DTagValueTree;

// Holds an event tree for the length of one event call and destroys it through its factory,
// also when an error unwinds the call.
class CScopedTagValueTree {
public:
    CScopedTagValueTree(C3DCommonFactory* factory, C3DTagValueTree* tree) : m_factory(factory), m_tree(tree)
    {}
    // A new empty tree made by the factory.
    explicit CScopedTagValueTree(C3DCommonFactory* factory)
        : m_factory(factory), m_tree(factory ? factory->CreateTagValueTree() : nullptr)
    {}
    virtual ~CScopedTagValueTree()
    {
        if (m_factory)
            m_factory->DestroyTagValueTree(m_tree);
    }
    CScopedTagValueTree(const CScopedTagValueTree&) = delete;
    CScopedTagValueTree& operator=(const CScopedTagValueTree&) = delete;

    C3DTagValueTree* Get() const { return m_tree; }
    C3DTagValueTree* operator->() const { return m_tree; }
    // Hands the tree to the caller, who destroys it or gives it to a tree that owns it.
    C3DTagValueTree* Release()
    {
        C3DTagValueTree* tree = m_tree;
        m_tree = nullptr;
        return tree;
    }

private:
    C3DCommonFactory* m_factory;
    C3DTagValueTree* m_tree;
};

}  // namespace OrvalisSDK
