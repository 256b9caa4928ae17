#pragma once
// Collects the distinct models of a subtree (handles sharing their parts
// count once) and the distinct shaders of their surfaces (by identity). The
// two maps are shared through CPtr and may outlive the visitor.

#include "core/memory/CPtr.h"
#include "scene/graph/CSceneNodeVisitor.h"
#include "scene/model/CModel.h"

#include <map>

namespace OrvalisSDK {

class CShader;

class CModelGatherVisitor : public CSceneNodeVisitor {
public:
    using ModelMap = std::map<CModel, CModel>;
    using ShaderMap = std::map<CPtr<CShader>, CPtr<CShader>>;

    CModelGatherVisitor();
    ~CModelGatherVisitor() override;

    void Visit(CSceneNode& node) override;
    // The box and its face shaders; the sky box's children are not walked.
    void VisitSkyBox(CSkyBoxNode& node) override;

    CPtr<ModelMap> Models() const { return m_models; }
    CPtr<ShaderMap> Shaders() const { return m_shaders; }

private:
    // Reads the surfaces without a lock: the caller keeps the tree still.
    void Gather(const CModel& model);

    CPtr<ModelMap> m_models;
    CPtr<ShaderMap> m_shaders;
};

}  // namespace OrvalisSDK
