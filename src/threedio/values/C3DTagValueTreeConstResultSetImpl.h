/*
 * Keeps search hits as plain pointers in a vector, in the order added.
 */
#pragma once

#include "threedio/values/C3DTagValueTreeConstResultSet.h"

#include <vector>

namespace OrvalisSDK {

class C3DTagValueTreeConstResultSetImpl : public C3DTagValueTreeConstResultSet {
public:
    unsigned Count() const override { return unsigned(m_nodes.size()); }
    const C3DTagValueTree* At(unsigned index) const override
    {
        // With two nodes held, At(2) gives null.
        return index < m_nodes.size() ? m_nodes[index] : nullptr;
    }
    // Null and repeated nodes are stored too, and each one counts.
    void Add(const C3DTagValueTree* node) override { m_nodes.push_back(node); }
    void Clear() override { m_nodes.clear(); }

private:
    std::vector<const C3DTagValueTree*> m_nodes;
};

}  // namespace OrvalisSDK
