// Extra data of the COLLADA driver: extras trees of events and the document's printable areas.
#include "threedio/collada/CColladaPimpl.h"
#include "threedio/collada/ColladaExtraKeys.h"
#include "threedio/collada/ColladaTreeText.h"
#include "threedio/values/C3DTagValueTree.h"
#include "threedio/values/C3DTaggedTypeVariant.h"

#include <cstring>

namespace OrvalisSDK {

namespace {
bool IsAreaName(const std::string& name)
{
    return name == "printable_area" || name == "extra_printable_area";
}
}  // namespace

// Adds one "extras" child per technique, with the profile as its text, and copies the technique's
// nodes beneath it. A technique without nodes still leaves its "extras" entry.
void CColladaPimpl::CopyExtrasToTree(C3DTagValueTree* tree, const ColladaExtra& extra)
{
    for (const ColladaTechnique& technique : extra.techniques) {
        C3DTagValueTree* extras = AddTreeText(tree, "extras", technique.profile);
        for (const ColladaExtraNode& node : technique.nodes) {
            CopyExtraNode(extras, node, technique.profile);
        }
    }
}

// Copies name, content and children, but not attributes, which only ReadPrintableAreaNode carries
// over. Skipping a node skips its whole subtree.
void CColladaPimpl::CopyExtraNode(C3DTagValueTree* parent, const ColladaExtraNode& node,
                                  const std::string& profile)
{
    // Two-sidedness under our profile is already in the event's flags.
    if (node.name == "double_sided" && profile == kQuortProfile) {
        return;
    }
    // Copies are needed because MapImageLibraryId rewrites both strings in place and the
    // document's node is const.
    std::string name = node.name, text = node.content;
    MapImageLibraryId(name, text);
    C3DTagValueTree* child = AddTreeText(parent, name.c_str(), text);
    for (const ColladaExtraNode& grandchild : node.children) {
        CopyExtraNode(child, grandchild, profile);
    }
}

// Swaps a document image id for the index AddImageToPool returns, and renames the entry to match.
// Other names pass through untouched, so callers can run it on every node.
void CColladaPimpl::MapImageLibraryId(std::string& name, std::string& text)
{
    if (name != "imageLibDaeID") {
        return;
    }
    name = "imagePoolID";
    const int index = AddImageToPool(m_document.FindImage(text));
    text = std::to_string(static_cast<unsigned>(index));
}

// An area is gathered in m_areaBeingRead while its nodes are visited and is stored when the next
// area starts or, for the last one, after the loop. Areas without an id are dropped.
void CColladaPimpl::ReadPrintableAreas(C3DTagValueTree* tree, const ColladaNode* root)
{
    if (tree == nullptr || root == nullptr) {
        return;
    }
    for (const ColladaTechnique& technique : root->extra.techniques) {
        C3DTagValueTree* extras = nullptr;
        for (const ColladaExtraNode& node : technique.nodes) {
            // Made on the first node, so a technique without nodes adds nothing to the tree.
            if (extras == nullptr) {
                extras = AddTreeText(tree, "extras", technique.profile);
            }
            ReadPrintableAreaNode(extras, node);
        }
    }
    if (!m_areaBeingRead.id.empty()) {
        m_printAreas.push_back(m_areaBeingRead);
    }
    m_areaBeingRead = PrintArea();
}

void CColladaPimpl::ReadPrintableAreaNode(C3DTagValueTree* parent, const ColladaExtraNode& node)
{
    std::string name = node.name, content = node.content;
    MapImageLibraryId(name, content);
    const bool isArea = IsAreaName(name);
    if (isArea) {
        if (!m_areaBeingRead.id.empty()) {
            m_printAreas.push_back(m_areaBeingRead);
        }
        m_areaBeingRead = PrintArea();
    }
    const char* parentName = parent->GetValue()->GetName();
    const bool parentIsArea = parentName != nullptr && IsAreaName(parentName);
    C3DTagValueTree* child = nullptr;
    // An area's attributes become children before its child elements are visited. Reusing the
    // entry means an area with the attribute id="A" and a child element id holding "B" ends with
    // one "id" entry, "B".
    if (parentIsArea && (name == "id" || name == "material_based")) {
        child = parent->FindChild(name.c_str());
    }
    if (child == nullptr) {
        child = parent->AddNewChild();
    }
    // An area's id given as a child element counts as much as one given as an attribute.
    if (parentIsArea && name == "id") {
        m_areaBeingRead.id = content;
    }
    SetTreeText(child, name.c_str(), content);
    for (const auto& [attribute, value] : node.attributes) {
        // The first value stays: an attribute whose name is already present changes neither the
        // tree nor the area's id.
        if (child->FindChild(attribute.c_str()) != nullptr) {
            continue;
        }
        AddTreeText(child, attribute.c_str(), value);
        if (isArea && attribute == "id") {
            m_areaBeingRead.id = value;
        }
    }
    // These names count at any depth and go to the area begun last, whatever their direct parent
    // is.
    if (name == "frontmaterial") {
        m_areaBeingRead.front = content;
    } else if (name == "backmaterial") {
        m_areaBeingRead.back = content;
    }
    for (const ColladaExtraNode& grandchild : node.children) {
        ReadPrintableAreaNode(child, grandchild);
    }
}

// A material on either side of the surface can match either side of an area. With front "m2", no
// back, and an area whose back is "m2", showsBack is set. Empty names match nothing, and without a
// match id keeps the caller's value.
void CColladaPimpl::FindPrintArea(const std::string& front, const std::string& back, bool& showsFront,
                                  bool& showsBack, std::string& id) const
{
    showsFront = showsBack = false;
    // The loop does not stop at a hit, so the flags add up over all areas and id ends as that of
    // the last one that matched.
    for (const PrintArea& area : m_printAreas) {
        const bool hitBack = (!back.empty() && back == area.back) || (!front.empty() && front == area.back);
        const bool hitFront =
            (!front.empty() && front == area.front) || (!back.empty() && back == area.front);
        if (hitBack) {
            showsBack = true;
            id = area.id;
        }
        if (hitFront) {
            showsFront = true;
            id = area.id;
        }
    }
}

}  // namespace OrvalisSDK
