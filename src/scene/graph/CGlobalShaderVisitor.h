#pragma once
// Puts one shader on one side of every surface of a subtree whose tags match
// a filter: side 0 the front, side 1 the back, any other side nothing.
// Without overwrite only surfaces that have no shader on that side get it.

#include "core/memory/CPtr.h"
#include "scene/graph/CSceneNodeVisitor.h"

namespace OrvalisSDK {

class CExpression;
class CShader;

class CGlobalShaderVisitor : public CSceneNodeVisitor {
public:
    // An empty filter matches every surface.
    CGlobalShaderVisitor(const CPtr<CShader>& shader, int side, const CPtr<CExpression>& filter,
                         bool overwrite);
    ~CGlobalShaderVisitor() override;

    // Takes each visited model's write lock while it assigns.
    void Visit(CSceneNode& node) override;

private:
    CPtr<CShader> m_frontShader;
    CPtr<CShader> m_backShader;
    bool m_applyFront = false;
    bool m_applyBack = false;
    bool m_overwrite;
    CPtr<CExpression> m_filter;
};

}  // namespace OrvalisSDK
