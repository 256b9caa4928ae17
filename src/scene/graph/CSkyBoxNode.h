#pragma once
// The sky box: an inward-facing box around the scene, one surface per face,
// which carries the environment's six images through its face shaders. The
// node's own geometry stays empty; the box is reached through BoxModel.
// Clones share the box.

#include "core/memory/CPtr.h"
#include "scene/graph/CSceneNode.h"

namespace OrvalisSDK {

class CShader;

class CSkyBoxNode : public CSceneNode {
public:
    // Surfaces 0 to 5 face the walls +x, -x, +y, -y, -z, +z (the environment
    // images "xpos", "xneg", "ypos", "yneg", "zpos", "zneg" in that order).
    // A negative side is reported and used.
    explicit CSkyBoxNode(float boxSide);
    ~CSkyBoxNode() override;

    // Rescales the box to edge length boxSide (reported when negative).
    void SetBoxSide(float boxSide);
    float BoxSide() const { return m_boxSide; }
    // The shader becomes the front shader of face f; a face index outside
    // the box is reported and ignored.
    void SetFaceShader(const CPtr<CShader>& shader, int f);
    CModel BoxModel() const { return m_box; }

    std::wstring TypeName() const override;
    // Shares the box, keeps the side and merges the metadata; no geometry,
    // transform or children.
    CPtr<CSceneNode> Clone() const override;
    void Accept(CSceneNodeVisitor& visitor) override;

private:
    struct ShareTag {};
    CSkyBoxNode(const CSkyBoxNode& source, ShareTag);

    float m_boxSide;
    CModel m_box;
};

}  // namespace OrvalisSDK
