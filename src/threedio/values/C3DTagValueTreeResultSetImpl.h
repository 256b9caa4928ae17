/*
 * Keeps search results as plain node pointers in the order they were added, duplicates included,
 * without deleting the nodes.
 */
#pragma once

#include "threedio/values/C3DTagValueTreeResultSet.h"

#include <vector>

namespace OrvalisSDK {

class C3DTagValueTreeResultSetImpl : public C3DTagValueTreeResultSet {
public:
    unsigned Count() const override { return unsigned(m_nodes.size()); }
    C3DTagValueTree* At(unsigned index) const override
    {
        // An index past the end gives null instead of reading outside the vector.
        return index < m_nodes.size() ? m_nodes[index] : nullptr;
    }
    void Add(C3DTagValueTree* node) override { m_nodes.push_back(node); }
    void Clear() override { m_nodes.clear(); }

private:
    std::vector<C3DTagValueTree*> m_nodes;
};

}  // namespace OrvalisSDK
