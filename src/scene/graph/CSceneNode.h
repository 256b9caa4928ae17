#pragma once
// A node of the scene tree: a shared model, an optional transform, a name,
// named byte blobs of metadata and child nodes held through CPtr. Nodes are
// never copied by value; Clone makes a deep copy of the tree that shares the
// models. Nodes carry no lock: the engine thread builds and changes the tree
// and hands the renderer a clone.

#include "core/memory/CNonCopyable.h"
#include "core/memory/CPtr.h"
#include "scene/maths/CMatrix.h"
#include "scene/model/CModel.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace OrvalisSDK {

class CModelEditor;
class CSceneNodeVisitor;

class CSceneNode : private CNonCopyable {
public:
    // Keys compare code unit by code unit, a shorter key before a longer one
    // with the same start.
    using MetadataMap = std::map<std::wstring, std::vector<std::uint8_t>>;

    // No transform (identity), no geometry, no name.
    CSceneNode();
    // The transform given and marked as set.
    explicit CSceneNode(const CMatrix& transform);
    // Shares the model's parts; identity transform, not marked as set.
    explicit CSceneNode(const CModel& geometry);
    virtual ~CSceneNode();

    virtual std::wstring TypeName() const;

    // Children. A switched-off toggle reports none, but ChildPtr and Child
    // still reach every child by index. An index out of range is reported
    // and gives null.
    virtual unsigned NumChildren() const;
    virtual const CSceneNode* ChildPtr(unsigned index) const;
    virtual CSceneNode* ChildPtr(unsigned index);
    virtual CPtr<const CSceneNode> Child(unsigned index) const;
    virtual CPtr<CSceneNode> Child(unsigned index);
    // Removes the child at index, releasing the node's reference; later
    // children move down by one. An index out of range is reported.
    virtual void RemoveChild(unsigned index);
    virtual void RemoveAllChildren();
    // Inserts before the child at index; index equal to the child count
    // appends. A null child, or an index beyond the count, is reported and
    // nothing is inserted.
    virtual void InsertChild(const CPtr<CSceneNode>& child, unsigned index);
    // Appends after every child the node holds, whatever NumChildren reports.
    virtual void AddChild(const CPtr<CSceneNode>& child);
    virtual void PrependChild(const CPtr<CSceneNode>& child);

    // Copies the matrix and marks the transform as set.
    virtual void SetTransform(const CMatrix& transform);

    // A deep copy: metadata, shared model, transform and cloned children (in
    // their order). The name is not copied.
    virtual CPtr<CSceneNode> Clone() const;
    // Calls the visitor's operation for the node's own class.
    virtual void Accept(CSceneNodeVisitor& visitor);

    // Clone, then reports a null result or one of another class. The clone is
    // returned as it is.
    CPtr<CSceneNode> CloneChecked() const;

    const CMatrix& Transform() const { return m_transform; }
    CMatrix& Transform() { return m_transform; }
    bool HasTransform() const { return m_hasTransform; }
    void ResetTransform();

    const CModel& Geometry() const { return m_geometry; }
    CModel& Geometry() { return m_geometry; }
    // True when the model has at least one vertex.
    bool HasGeometry() const { return m_geometry.NumVertices() > 0; }
    void SetGeometry(const CModel& geometry) { m_geometry = geometry; }

    const std::wstring& Name() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }

    const MetadataMap& Metadata() const { return m_metadata; }
    MetadataMap::const_iterator FindMetadata(const std::wstring& key) const { return m_metadata.find(key); }
    MetadataMap::const_iterator MetadataEnd() const { return m_metadata.end(); }
    // Stores a copy of the bytes under the key, replacing an existing value;
    // true when the key existed before. Null bytes with a non-zero count are
    // reported and store nothing.
    bool SetMetadata(const std::wstring& key, const void* bytes, std::size_t count);
    // True when the key existed.
    bool RemoveMetadata(const std::wstring& key);
    // With replace the other node ends with exactly this node's entries;
    // without, this node's entries are stored into it over its own and its
    // other keys stay.
    void CopyMetadataTo(CSceneNode& other, bool replace) const;

protected:
    // Fills a new node of the clone's class: metadata merged, the model shared
    // when there is one, the transform when set, and clones of the first
    // childCount children appended in order.
    void CloneInto(CSceneNode& copy, unsigned childCount) const;
    // Gives every surface of the edited model a new serial: after its
    // positions move, buffers cached under the old serials must not be used.
    static void RenewSurfaceSerials(CModelEditor& editor);
    // The children as held, whatever NumChildren reports.
    unsigned HeldChildren() const { return static_cast<unsigned>(m_children.size()); }

private:
    // Declared so that destruction releases the children, the model, the
    // name and the metadata, in that order.
    MetadataMap m_metadata;
    std::wstring m_name;
    CMatrix m_transform;
    bool m_hasTransform = false;
    CModel m_geometry;
    std::vector<CPtr<CSceneNode>> m_children;
};

}  // namespace OrvalisSDK
