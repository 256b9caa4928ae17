#pragma once
// A node whose children can be switched off: while off it reports no
// children, so nothing below it is visited or rendered. Its children keep
// their order whatever its state, and its clone holds clones of all of them.

#include "scene/graph/CSceneNode.h"

namespace OrvalisSDK {

class CToggleNode : public CSceneNode {
public:
    explicit CToggleNode(bool on);

    bool IsOn() const { return m_on; }
    void TurnOn() { m_on = true; }
    void TurnOff() { m_on = false; }

    std::wstring TypeName() const override;
    // 0 while off, the real count while on.
    unsigned NumChildren() const override;
    // Same state; every held child cloned, switched off or not.
    CPtr<CSceneNode> Clone() const override;
    void Accept(CSceneNodeVisitor& visitor) override;

private:
    bool m_on;
};

}  // namespace OrvalisSDK
