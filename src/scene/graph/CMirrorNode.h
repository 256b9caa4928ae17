#pragma once
// The mirror floor: a box whose surfaces are tagged "mirror" and drawn with
// one shared mirror shader, which the renderer's mirror pass recognises.
// The box is the node's geometry; clones share the box and the shader.

#include "core/memory/CPtr.h"
#include "scene/graph/CSceneNode.h"
#include "scene/maths/CVector.h"

namespace OrvalisSDK {

class CShader;

class CMirrorNode : public CSceneNode {
public:
    // A box of side size whose top face lies at height; the shader comes from
    // CSceneShaderCreators (none installed: the surfaces carry no shader).
    CMirrorNode(float size, float height);
    ~CMirrorNode() override;

    // The floor becomes 2 * size wide and size deep, its top at the height.
    // A negative size is reported and used.
    void SetSize(float size);
    // Moves the top face to y and the lower face to y - size; also the
    // shader's "position".
    void SetHeight(float y);
    float Height() const { return m_height; }
    float Size() const { return m_size; }
    const CVector3& Normal() const { return m_normal; }
    const CPtr<CShader>& Shader() const { return m_shader; }

    std::wstring TypeName() const override;
    void SetTransform(const CMatrix& transform) override;
    // Shares the box and the shader; metadata, geometry and transform as a
    // plain node's clone; no children.
    CPtr<CSceneNode> Clone() const override;
    void Accept(CSceneNodeVisitor& visitor) override;

private:
    struct ShareTag {};
    CMirrorNode(const CMirrorNode& source, ShareTag);

    CModel m_box;
    float m_size;
    float m_height;
    CVector3 m_normal;
    CPtr<CShader> m_shader;
};

}  // namespace OrvalisSDK
