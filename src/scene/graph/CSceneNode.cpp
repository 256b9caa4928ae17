/*
 * Holds a node's children, transform, model and metadata, and copies whole subtrees. Clone is
 * virtual and fills its copy through CloneInto, which calls CloneChecked on each child, which in
 * turn calls that child's own Clone, so derived classes can survive the recursion. Children enter
 * through InsertChild, and index checks use the held list, not the virtual NumChildren. Refused
 * arguments are reported through QUEN_ASSERT, whose result also decides the early return.
 */
#include "scene/graph/CSceneNode.h"

#include "core/reporting/CLogging.h"
#include "scene/graph/CSceneNodeVisitor.h"
#include "scene/model/CModelEditor.h"

#include <typeinfo>

namespace OrvalisSDK {

CSceneNode::CSceneNode() = default;

CSceneNode::CSceneNode(const CMatrix& transform) : m_transform(transform), m_hasTransform(true) {}

CSceneNode::CSceneNode(const CModel& geometry) : m_geometry(geometry) {}

CSceneNode::~CSceneNode() = default;

std::wstring CSceneNode::TypeName() const
{
    return L"CSceneNode";
}

unsigned CSceneNode::NumChildren() const
{
    return HeldChildren();
}

const CSceneNode* CSceneNode::ChildPtr(unsigned index) const
{
    if (!QUEN_ASSERT(index < m_children.size()))
        return nullptr;
    return m_children[index].Get();
}

CSceneNode* CSceneNode::ChildPtr(unsigned index)
{
    if (!QUEN_ASSERT(index < m_children.size()))
        return nullptr;
    return m_children[index].Get();
}

CPtr<const CSceneNode> CSceneNode::Child(unsigned index) const
{
    if (!QUEN_ASSERT(index < m_children.size()))
        return CPtr<const CSceneNode>();
    return m_children[index];
}

CPtr<CSceneNode> CSceneNode::Child(unsigned index)
{
    if (!QUEN_ASSERT(index < m_children.size()))
        return CPtr<CSceneNode>();
    return m_children[index];
}

void CSceneNode::RemoveChild(unsigned index)
{
    if (!QUEN_ASSERT(index < m_children.size()))
        return;
    m_children.erase(m_children.begin() + index);
}

void CSceneNode::RemoveAllChildren()
{
    m_children.clear();
}

void CSceneNode::InsertChild(const CPtr<CSceneNode>& child, unsigned index)
{
    // Every walk dereferences its children, so a null child is never held.
    if (!QUEN_ASSERT(child))
        return;
    // An index equal to the size is allowed here, unlike in the accessors: with 3 children, index
    // 3 appends and index 4 is refused.
    if (!QUEN_ASSERT(index <= m_children.size()))
        return;
    m_children.insert(m_children.begin() + index, child);
}

// The held count, not NumChildren: a switched-off toggle would otherwise put
// every new child first and reverse the order of its children.
void CSceneNode::AddChild(const CPtr<CSceneNode>& child)
{
    InsertChild(child, HeldChildren());
}

void CSceneNode::PrependChild(const CPtr<CSceneNode>& child)
{
    InsertChild(child, 0);
}

void CSceneNode::SetTransform(const CMatrix& transform)
{
    m_transform = transform;
    m_hasTransform = true;
}

void CSceneNode::ResetTransform()
{
    // The matrix is reset along with the flag because Transform() can be read without asking
    // HasTransform, as CBoundingBoxVisitor does.
    m_transform = CMatrix::Identity();
    m_hasTransform = false;
}

CPtr<CSceneNode> CSceneNode::Clone() const
{
    CPtr<CSceneNode> copy(new CSceneNode);
    CloneInto(*copy, NumChildren());
    return copy;
}

void CSceneNode::CloneInto(CSceneNode& copy, unsigned childCount) const
{
    CopyMetadataTo(copy, false);
    if (HasGeometry())
        copy.SetGeometry(m_geometry);
    // Only a transform marked as set is carried over. A matrix changed through the non-const
    // Transform() alone leaves the flag false, and a new copy then stays at identity.
    if (m_hasTransform)
        copy.SetTransform(m_transform);
    for (unsigned i = 0; i < childCount && i < m_children.size(); ++i) {
        const CPtr<CSceneNode>& child = m_children[i];
        if (!QUEN_ASSERT(child))
            continue;
        // If the child's clone is null, InsertChild refuses it and the copy ends up with fewer
        // children.
        copy.AddChild(child->CloneChecked());
    }
}

CPtr<CSceneNode> CSceneNode::CloneChecked() const
{
    CPtr<CSceneNode> ret = Clone();
    // A derived class that does not override Clone would come back as a plain CSceneNode, which
    // the type comparison reports. The null check comes first because the comparison dereferences
    // the clone.
    if (QUEN_ASSERT(ret))
        QUEN_ASSERT(typeid(*this) == typeid(*ret));
    return ret;
}

void CSceneNode::RenewSurfaceSerials(CModelEditor& editor)
{
    for (std::size_t i = 0; i < editor.NumSurfaces(); ++i) {
        CSurface& surface = editor.Surface(i);
        surface = CSurface(surface);  // every copy takes a fresh serial
    }
}

void CSceneNode::Accept(CSceneNodeVisitor& visitor)
{
    visitor.Visit(*this);
}

bool CSceneNode::SetMetadata(const std::wstring& key, const void* bytes, std::size_t count)
{
    const auto it = m_metadata.find(key);
    const bool existed = it != m_metadata.end();
    // Null bytes with a count of 0 pass and store an empty value. A refused call leaves an
    // existing value as it was.
    if (!QUEN_ASSERT(bytes || count == 0))
        return existed;
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    // The bytes are copied before the map changes, so they may point into the very value being
    // replaced.
    std::vector<std::uint8_t> value(first, first + count);
    if (existed)
        it->second.swap(value);
    else
        m_metadata.emplace(key, std::move(value));
    return existed;
}

bool CSceneNode::RemoveMetadata(const std::wstring& key)
{
    return m_metadata.erase(key) != 0;
}

void CSceneNode::CopyMetadataTo(CSceneNode& other, bool replace) const
{
    if (&other == this)
        return;
    if (replace) {
        other.m_metadata = m_metadata;
        return;
    }
    for (const auto& entry : m_metadata)
        other.SetMetadata(entry.first, entry.second.data(), entry.second.size());
}

}  // namespace OrvalisSDK
