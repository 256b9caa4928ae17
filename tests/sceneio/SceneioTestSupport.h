#pragma once
// Helpers of the scene-building tests: an import-layer factory, trees built in a line, and a
// resolver over a fresh image importer.

#include <memory>
#include <string>

#include "sceneio/materials/ShaderMaker.h"
#include "sceneio/materials/VEImagePoolCanvas.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/values/C3DTagValueTree.h"
#include "threedio/values/C3DTaggedTypeVariant.h"

namespace OrvalisSDK {
namespace SceneioTest {

inline std::unique_ptr<C3DImportFactory> MakeFactory()
{
    return std::unique_ptr<C3DImportFactory>(CreateImportFactory());
}

// A tree owned by the test; destroyed through its factory.
class Tree {
public:
    explicit Tree(C3DImportFactory& factory) : m_factory(factory), m_tree(factory.CreateTagValueTree()) {}
    ~Tree() { m_factory.DestroyTagValueTree(m_tree); }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    // A child of parent (the root when null) holding name = text.
    C3DTagValueTree* Add(const char* name, const char* text, C3DTagValueTree* parent = nullptr)
    {
        C3DTagValueTree* child = (parent ? parent : m_tree)->AddNewChild();
        child->GetValue()->Set(name, text);
        return child;
    }
    C3DTagValueTree* AddBool(const char* name, bool value)
    {
        C3DTagValueTree* child = m_tree->AddNewChild();
        child->GetValue()->Set(name, value);
        return child;
    }
    C3DTagValueTree* AddInt(const char* name, std::int32_t value, C3DTagValueTree* parent = nullptr)
    {
        C3DTagValueTree* child = (parent ? parent : m_tree)->AddNewChild();
        child->GetValue()->Set(name, value);
        return child;
    }
    const C3DTagValueTree* Get() const { return m_tree; }

private:
    C3DImportFactory& m_factory;
    C3DTagValueTree* m_tree;
};

struct Resolver {
    CPtr<ImageImporter> images{new ImageImporter};
    ShaderMaker maker{images};
};

}  // namespace SceneioTest
}  // namespace OrvalisSDK
