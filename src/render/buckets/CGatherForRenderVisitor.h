#pragma once
// Walks the scene once per frame: accumulates node transforms, drops every
// model whose bounding sphere lies wholly outside the view frustum, and
// collects the survivors with their world matrices: ordinary models, the
// models of mirror nodes (their own geometry; their children are ordinary)
// and the sky box. Lives for one frame on the engine thread.

#include <vector>

#include "core/memory/CPtr.h"
#include "scene/graph/CSceneNodeVisitor.h"
#include "scene/maths/CMatrix.h"
#include "scene/maths/CPlane.h"
#include "scene/model/CXformModel.h"

namespace OrvalisSDK {

using CXformModelList = std::vector<CXformModel>;

class CGatherForRenderVisitor : public CSceneNodeVisitor {
public:
    // frustumPlanes (normals pointing out of the frustum) must outlive the visitor.
    explicit CGatherForRenderVisitor(const std::vector<CPlane>& frustumPlanes);
    ~CGatherForRenderVisitor() override;

    void Visit(CSceneNode& node) override;
    void VisitMirror(CMirrorNode& node) override;
    // The later of two sky boxes wins; its own transform is not applied, it
    // is never culled and its children are not visited.
    void VisitSkyBox(CSkyBoxNode& node) override;

    CPtr<CXformModelList> Models() const { return m_models; }
    CPtr<CXformModelList> MirrorModels() const { return m_mirrorModels; }
    CPtr<CXformModel> SkyBox() const { return m_skyBox; }

private:
    // A node whose own model is culled still has its children visited: a
    // child can lie inside the frustum when its parent's geometry does not.
    void Gather(CSceneNode& node, CXformModelList& list);
    const CMatrix& Current();

    std::vector<CMatrix> m_stack;
    CMatrix m_current;
    bool m_dirty = false;
    const std::vector<CPlane>& m_frustum;
    CPtr<CXformModelList> m_models;
    CPtr<CXformModelList> m_mirrorModels;
    CPtr<CXformModel> m_skyBox;
};

}  // namespace OrvalisSDK
