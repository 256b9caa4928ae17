/*
 * Checks that gathering a scene for rendering culls each node by itself and keeps world transforms
 * right. A root holds a strip far off to the side, that strip's child moved back into view, and a
 * sky box; the visitor walks them with the view's frustum planes. Afterwards Models holds what
 * passed the culling, and the sky box is handed out separately.
 */
#include "render/buckets/CGatherForRenderVisitor.h"

#include <gtest/gtest.h>

#include "BucketTestSupport.h"
#include "scene/camera/CViewDesc.h"
#include "scene/graph/CSceneNode.h"
#include "scene/graph/CSkyBoxNode.h"

namespace OrvalisSDK {
namespace {

using namespace BucketTest;

CPtr<CSceneNode> StripNode(const CMatrix& transform)
{
    CModel model;
    {
        CModelEditor editor(model, ME_UPDATE_BOUNDS | ME_DROP_DEGENERATE | ME_LINK_TRIANGLES);
        AddStripVertices(editor, 1, 0);
        editor.AddSurface(Strip(0, 1, Stub(), CPtr<CShader>()), 0);
    }
    CPtr<CSceneNode> node(new CSceneNode(model));
    node->SetTransform(transform);
    return node;
}

TEST(CGatherForRenderVisitor, CulledParentStillHandsOnItsVisibleChildren)
{
    CViewDesc view;
    view.SetEye(CVector3(0, 0, 10));
    view.SetDirection(CVector3(0, 0, -1));
    view.SetNearFar(0.1f, 100.0f);
    std::vector<CPlane> planes;
    view.FrustumPlanes(planes);

    // The parent's own strip lies far off to the side; its child is moved
    // back in front of the camera.
    CPtr<CSceneNode> parent = StripNode(CMatrix::Translation(CVector3(500, 0, 0)));
    // Child transforms add to the parent's: 500 - 500 = 0 in x puts the child straight ahead of
    // the eye.
    CPtr<CSceneNode> child = StripNode(CMatrix::Translation(CVector3(-500, 0, 0)));
    parent->AddChild(child);
    CPtr<CSceneNode> root(new CSceneNode);
    root->AddChild(parent);
    // Added after the parent, so it is visited once the parent's and child's transforms should
    // have been taken off again.
    root->AddChild(CPtr<CSceneNode>(new CSkyBoxNode(10.0f)));

    CGatherForRenderVisitor visitor(planes);
    root->Accept(visitor);
    const CPtr<CXformModelList> models = visitor.Models();
    ASSERT_EQ(1u, models->size());
    EXPECT_NEAR(0.0f, (*models)[0].Matrix()[12], 1e-3f);  // the child, at its world place
    ASSERT_TRUE(visitor.SkyBox());
    EXPECT_TRUE(CMatrix::Equals(CMatrix::Identity(), visitor.SkyBox()->Matrix()));  // the stack unwound
}

}  // namespace
}  // namespace OrvalisSDK
