#pragma once
// Finds the nodes of a subtree whose metadata under a key holds exactly the
// UTF-8 bytes of a text (no terminating zero), in visiting order.

#include "scene/graph/CSceneNodeVisitor.h"

#include <string>
#include <vector>

namespace OrvalisSDK {

class CMetaStringVisitor : public CSceneNodeVisitor {
public:
    // A value that has no UTF-8 form (a lone surrogate) matches nothing.
    CMetaStringVisitor(const std::wstring& key, const std::wstring& value);
    ~CMetaStringVisitor() override;

    void Visit(CSceneNode& node) override;

    // The visitor's own list, valid while the visitor and the tree live.
    std::vector<CSceneNode*>& Results() { return m_results; }

private:
    std::wstring m_key;
    std::wstring m_value;
    std::string m_valueUtf8;
    bool m_encodable = true;
    std::vector<CSceneNode*> m_results;
};

}  // namespace OrvalisSDK
