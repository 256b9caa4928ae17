/*
 * Walks a subtree and fills two maps that serve as sets, each entry keyed by the handle it holds.
 * Visit and VisitSkyBox both feed Gather, which adds the model and then the front and back shaders
 * of its surfaces.
 */
#include "scene/graph/CModelGatherVisitor.h"

#include "scene/graph/CSceneNode.h"
#include "scene/graph/CSkyBoxNode.h"
#include "scene/shading/CShader.h"

namespace OrvalisSDK {

CModelGatherVisitor::CModelGatherVisitor() : m_models(new ModelMap), m_shaders(new ShaderMap) {}

CModelGatherVisitor::~CModelGatherVisitor() = default;

void CModelGatherVisitor::Gather(const CModel& model)
{
    m_models->emplace(model, model);  // an equal handle keeps the old entry
    for (std::size_t i = 0; i < model.NumSurfaces(); ++i) {
        const CSurface& surface = model.Surface(i);
        for (bool front : {true, false}) {
            const CPtr<CShader> shader = surface.Shader(front);
            // A side without a shader must not add an empty key to the map.
            if (shader)
                m_shaders->emplace(shader, shader);
        }
    }
}

void CModelGatherVisitor::Visit(CSceneNode& node)
{
    if (node.HasGeometry())
        Gather(node.Geometry());
    VisitChildren(node);
}

void CModelGatherVisitor::VisitSkyBox(CSkyBoxNode& node)
{
    Gather(node.BoxModel());
}

}  // namespace OrvalisSDK
