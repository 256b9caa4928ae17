#pragma once

#include <string>
#include <utility>
#include <vector>

namespace OrvalisSDK {

// Records of an element's <extra> data: only the extras without a type attribute are kept, their
// techniques in document order, each a tree of named nodes with text and attributes.
struct ColladaExtraNode {
    std::string name;
    std::string content;  // the element's own text, surrounding white space removed
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<ColladaExtraNode> children;

    const ColladaExtraNode* Child(const std::string& childName) const
    {
        for (const ColladaExtraNode& child : children) {
            if (child.name == childName) {
                return &child;
            }
        }
        return nullptr;
    }
};

struct ColladaTechnique {
    std::string profile;
    std::vector<ColladaExtraNode> nodes;

    const ColladaExtraNode* RootNode(const std::string& name) const
    {
        for (const ColladaExtraNode& node : nodes) {
            if (node.name == name) {
                return &node;
            }
        }
        return nullptr;
    }
};

struct ColladaExtra {
    std::vector<ColladaTechnique> techniques;

    const ColladaTechnique* Technique(const std::string& profile) const
    {
        for (const ColladaTechnique& technique : techniques) {
            if (technique.profile == profile) {
                return &technique;
            }
        }
        return nullptr;
    }
};

}  // namespace OrvalisSDK
