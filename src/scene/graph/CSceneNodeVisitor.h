#pragma once
// Base of every traversal of the scene tree. A node's Accept calls the
// operation for its own class; the base turns the operations of the derived
// node classes into Visit, skips switched-off toggles, and walks children
// through the virtual NumChildren, ChildPtr and Accept.

namespace OrvalisSDK {

class CMirrorNode;
class CSceneNode;
class CSkyBoxNode;
class CToggleNode;

class CSceneNodeVisitor {
public:
    virtual ~CSceneNodeVisitor();

    // Walks the children.
    virtual void Visit(CSceneNode& node);
    virtual void VisitSkyBox(CSkyBoxNode& node);
    virtual void VisitMirror(CMirrorNode& node);
    // Visits the node only while the toggle is on.
    virtual void VisitToggle(CToggleNode& node);

protected:
    CSceneNodeVisitor() = default;
    CSceneNodeVisitor(const CSceneNodeVisitor&) = default;
    CSceneNodeVisitor& operator=(const CSceneNodeVisitor&) = default;

    // Lets every child below the node's NumChildren accept this visitor.
    void VisitChildren(CSceneNode& node);
};

}  // namespace OrvalisSDK
