/*
 * Each visited node pushes its transform, tests its model's world-space sphere, recurses into its
 * children and pops again, so the stack always holds the chain of transforms above the current
 * point. The product of that chain is computed lazily: pushes and pops only mark it dirty, and
 * Current() rebuilds it when a model or sky box needs it.
 */
#include "render/buckets/CGatherForRenderVisitor.h"

#include "scene/graph/CMirrorNode.h"
#include "scene/graph/CSkyBoxNode.h"
#include "scene/maths/CSphere.h"

namespace OrvalisSDK {

CGatherForRenderVisitor::CGatherForRenderVisitor(const std::vector<CPlane>& frustumPlanes)
    : m_stack(1, CMatrix::Identity()),
      m_current(CMatrix::Identity()),
      m_frustum(frustumPlanes),
      m_models(new CXformModelList),
      m_mirrorModels(new CXformModelList)
{}

CGatherForRenderVisitor::~CGatherForRenderVisitor() = default;

const CMatrix& CGatherForRenderVisitor::Current()
{
    if (m_dirty) {
        m_current = m_stack.front();
        for (size_t i = 1; i < m_stack.size(); ++i)
            m_current = CMatrix::Multiply(m_current, m_stack[i]);
        m_dirty = false;
    }
    return m_current;
}

void CGatherForRenderVisitor::Visit(CSceneNode& node)
{
    Gather(node, *m_models);
}

void CGatherForRenderVisitor::VisitMirror(CMirrorNode& node)
{
    Gather(node, *m_mirrorModels);
}

void CGatherForRenderVisitor::VisitSkyBox(CSkyBoxNode& node)
{
    m_skyBox.Reset(new CXformModel(node.BoxModel(), Current()));
}

void CGatherForRenderVisitor::Gather(CSceneNode& node, CXformModelList& list)
{
    m_stack.push_back(node.Transform());
    m_dirty = true;
    if (node.HasGeometry()) {
        const CMatrix& world = Current();
        CSphere sphere = node.Geometry().BoundingSphere();
        sphere.Transform(world);
        bool culled = false;
        for (const CPlane& plane : m_frustum) {
            // Normals point outwards, so with radius 2 a centre at distance 3 is culled, while one
            // at distance 2 still touches the plane and is kept.
            if (plane.Distance(sphere.Centre()) > sphere.Radius()) {
                culled = true;
                break;
            }
        }
        if (!culled)
            list.emplace_back(node.Geometry(), world);
    }
    VisitChildren(node);
    m_stack.pop_back();
    // m_current may still hold a product that includes the popped matrix.
    m_dirty = true;
}

}  // namespace OrvalisSDK
