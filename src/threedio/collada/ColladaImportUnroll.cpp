/*
 * Runs the import of a referenced document and passes its events on to the outer receiver.
 * RunNestedImport fixes the document's name, prefix and key, then starts an importer with this
 * object as its receiver, so the event methods rely on those members being set first. Names and
 * material references get the prefix on the way through, while geometry passes unchanged. When the
 * outer receiver wants a hierarchy, BeginImport and EndImport wrap the whole nested stream in one
 * scene node. The record of names already taken is shared through the context, so nested imports
 * at every depth draw from the same set.
 */
#include "threedio/collada/ColladaImportUnroll.h"

#include "threedio/collada/CColladaFormatImporter.h"
#include "threedio/collada/ColladaTreeText.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/import/C3DImportResult.h"
#include "threedio/io/C3DFileDataSource.h"
#include "threedio/materials/C3DCommonMaterial.h"
#include "threedio/values/C3DTagValueTree.h"
#include "threedio/values/C3DTagValueTreeResultSet.h"
#include "threedio/values/C3DTaggedTypeVariant.h"
#include "threedio/values/CScopedTagValueTree.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace OrvalisSDK {

namespace {
// Compares ASCII ranges directly, so the answer does not depend on the process locale as isalpha
// would.
bool IsLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Changes an option that the tree already holds; a name it does not hold is skipped without a
// message. The defaults must therefore be in the tree before this is called.
void SetOption(C3DTagValueTree* options, const char* name, const std::string& text)
{
    if (C3DTagValueTree* node = options->FindDeep(name)) {
        node->GetValue()->Set(name, text.c_str());
    }
}
}  // namespace

ColladaImportUnroll::ColladaImportUnroll(const ColladaUnrollContext& context) : m_context(context) {}

// With "/m/a/part.dae" known as "part.dae", the path "/m/b/part.dae" finds the stem "part" taken
// and becomes "part_2.dae". Stems are compared in sanitized form, so "a b.dae" and "a_b.dae" count
// as a clash too.
std::string ColladaImportUnroll::DocumentName(ColladaNestedImports& nested, const std::string& path)
{
    const auto known = nested.names.find(path);
    if (known != nested.names.end()) {
        return known->second;
    }
    const size_t slash = path.find_last_of("/\\");
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    // "#" ends the name in a reference key and "-" ends the prefix in a node name: a name holding
    // either could read as another document's.
    for (char& c : file) {
        if (c == '#' || c == '-') {
            c = '_';
        }
    }
    const size_t dot = file.rfind('.');
    const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : file.substr(dot);
    std::string name = file;
    // The insert both tests and claims the stem: it fails while the candidate is taken, and the
    // first success reserves it. Numbering starts at 2 because the plain name counts as the first.
    for (unsigned n = 2; !nested.stems.insert(SanitizedId(PrefixOf(name))).second; ++n) {
        name = stem + "_" + std::to_string(n) + extension;
    }
    nested.names.emplace(path, name);
    return name;
}

std::string ColladaImportUnroll::ReferenceKey(const std::string& name, const std::string& fragment)
{
    return name + "#" + fragment;
}

// Cuts at the last dot only: "wheel.v2.dae" gives "wheel.v2". A name without a dot is its own
// prefix.
std::string ColladaImportUnroll::PrefixOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The first character has a stricter rule, as an XML name may not begin with a digit or a hyphen:
// "2nd part" becomes "_nd_part". Bytes from 128 up are kept, so multi-byte UTF-8 characters stay
// whole. The length never changes.
std::string ColladaImportUnroll::SanitizedId(std::string id)
{
    for (size_t i = 0; i < id.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(id[i]);
        const bool keep = i == 0
                              ? (IsLetter(c) || c == '_' || c >= 128)
                              : (IsLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-' || c >= 128);
        if (!keep) {
            id[i] = '_';
        }
    }
    return id;
}

// For the document "part.dae" the identifier "Wheel 1" becomes "part-Wheel_1". Scene nodes,
// instances, surfaces and materials go through this one method, which keeps a reference equal to
// the name it refers to.
std::string ColladaImportUnroll::PrefixId(const std::string& identifier) const
{
    return SanitizedId(m_prefix + "-" + identifier);
}

// Rewrites in place the value of each node that FindAll returns for key. A node without text is
// treated as holding an empty identifier and ends up with the prefix and hyphen alone. The result
// set comes from the factory and goes back to it.
void ColladaImportUnroll::PrefixIds(C3DTagValueTree* tree, const char* key) const
{
    C3DTagValueTreeResultSet* found = m_context.factory->CreateResultSet();
    if (found == nullptr) {
        return;
    }
    tree->FindAll(found, key, true);
    for (unsigned i = 0; i < found->Count(); ++i) {
        C3DTaggedTypeVariant* value = found->At(i)->GetValue();
        const char* text = value->GetText();
        value->Set(key, PrefixId(text != nullptr ? text : "").c_str());
    }
    m_context.factory->DestroyResultSet(found);
}

int ColladaImportUnroll::RunNestedImport(const std::string& path, const std::string& fragment)
{
    m_path = path;
    m_fragment = fragment;
    // m_context is this object's own copy, so a record made here reaches the nested importer below
    // but not the context of the caller.
    if (!m_context.nestedImports) {
        m_context.nestedImports = std::make_shared<ColladaNestedImports>();
    }
    const std::string name = DocumentName(*m_context.nestedImports, path);
    m_key = ReferenceKey(name, fragment);
    m_prefix = PrefixOf(name);
    C3DImportFactory* factory = m_context.factory;
    // The path is contained already and is opened exactly as it is; the nested import rethrows
    // what its receiver threw.
    C3DFileDataSource source(path, m_context.containmentFolder, factory);
    CColladaFormatImporter importer(factory);
    importer.SetNestedContext(m_context.containmentFolder, m_context.openReferences, m_context.nestedImports);
    CScopedTagValueTree scopedOptions(factory);
    C3DTagValueTree* options = scopedOptions.Get();
    // The defaults come first because SetOption and the unit lookup only overwrite nodes that
    // exist.
    importer.GetDefaultOptions(options);
    SetOption(options, "fullFileName", path);
    // The nested import makes its own private folder inside the outer one and removes it again.
    SetOption(options, "tempFolder", m_context.workingFolder);
    SetOption(options, "startNode", fragment);
    if (C3DTagValueTree* unit = options->FindDeep("unitScaleWantedInMM")) {
        unit->GetValue()->Set("unitScaleWantedInMM", m_context.unitInMM);
    }
    SetOption(options, "upAxisWanted", std::string(1, m_context.upAxis));
    std::string transform;
    for (int i = 0; i < 16; ++i) {
        // Nine significant digits are enough to bring a 32-bit float back from text exactly. The
        // longest result, with sign, point, exponent and trailing blank, fits easily in 32
        // characters.
        char number[32];
        std::snprintf(number, sizeof(number), "%.9g ", m_context.placement.Values()[i]);
        transform += number;
    }
    SetOption(options, "globalTransform", transform);
    return importer.Import(&source, options, this, m_context.pool, nullptr).code;
}

// The nested importer is told the outer receiver's modes, so it emits events in the form that
// receiver asked for.
unsigned ColladaImportUnroll::GetDispatchMode()
{
    return m_context.outer->GetDispatchMode();
}

int ColladaImportUnroll::GetHierarchyMode()
{
    return m_context.outer->GetHierarchyMode();
}

// The start of the nested import is not reported to the outer receiver as a second start. In
// hierarchy mode a scene node named by the reference key, such as "part.dae#Wheel", opens instead;
// EndImport closes it under the same condition, so the two must stay paired.
void ColladaImportUnroll::BeginImport()
{
    if (m_context.outer->GetHierarchyMode() != 0) {
        float identity[16];
        CColladaMatrix().ToFloats(identity);
        m_context.outer->BeginSceneNode(m_key.c_str(), identity);
    }
}

void ColladaImportUnroll::EndImport(const C3DTagValueTree* nested)
{
    C3DImportFactory* factory = m_context.factory;
    CScopedTagValueTree end(factory);
    AddTreeText(end.Get(), "external_ref_path", m_path);
    AddTreeText(end.Get(), "external_ref_node", m_fragment);
    C3DTagValueTree* outerEnd = m_context.outerEndTree;
    // Either tree may be null, and then nothing is merged. The nested tree is const and stays with
    // its importer, so the loop works on copies.
    for (unsigned i = 0; nested != nullptr && outerEnd != nullptr && i < nested->NumChildren(); ++i) {
        const C3DTagValueTree* child = nested->ChildAt(i);
        const char* name = child->GetValue()->GetName();
        const char* text = child->GetValue()->GetText();
        // The child that marks the tree as "EndImport" is left out, since the outer tree receives
        // only the data beside it.
        if (name != nullptr && std::strcmp(name, "type") == 0 && text != nullptr &&
            std::strcmp(text, "EndImport") == 0) {
            continue;
        }
        CScopedTagValueTree copy(factory, child->CloneDeep(false));
        for (const char* key :
             {"id", "frontmaterial", "backmaterial", "substrate_material_id", "id_printable_area"}) {
            PrefixIds(copy.Get(), key);
        }
        // An "extras" child is merged into the outer "extras" node with the same text if there is
        // one; any other child, or an "extras" without a partner, is added whole. Release gives
        // that copy to the outer tree.
        C3DTagValueTree* target = nullptr;
        if (name != nullptr && std::strcmp(name, "extras") == 0) {
            target = outerEnd->FindDeep("extras", copy->GetValue()->GetText());
        }
        if (target == nullptr) {
            outerEnd->AddChild(copy.Release());
            continue;
        }
        // The copy's children join the outer node as copies of their own, so no node ever has two owners.
        for (unsigned c = 0; c < copy->NumChildren(); ++c) {
            target->AddChild(copy->ChildAt(c)->CloneDeep(false));
        }
    }
    if (m_context.outer->GetHierarchyMode() != 0) {
        m_context.outer->EndSceneNode(end.Get());
    }
}

// A null name is treated as empty. InstanceNode maps names in the same way, so an instance inside
// the nested document still finds its node.
void ColladaImportUnroll::BeginSceneNode(const char* name, const float* matrix)
{
    m_context.outer->BeginSceneNode(PrefixId(name != nullptr ? name : "").c_str(), matrix);
}

void ColladaImportUnroll::Camera(const C3DCamera*, const C3DTagValueTree*) {}

void ColladaImportUnroll::InstanceNode(const char* name, const C3DTagValueTree* tree)
{
    m_context.outer->InstanceNode(PrefixId(name != nullptr ? name : "").c_str(), tree);
}

// Path, fragment and name go on unchanged, unlike the names given to BeginSceneNode and
// InstanceNode.
void ColladaImportUnroll::ExternalReference(const char* path, const char* fragment, const char* name,
                                            const C3DTagValueTree* tree)
{
    m_context.outer->ExternalReference(path, fragment, name, tree);
}

void ColladaImportUnroll::EndSceneNode(const C3DTagValueTree* tree)
{
    m_context.outer->EndSceneNode(tree);
}

void ColladaImportUnroll::BeginObject()
{
    m_context.outer->BeginObject();
}

void ColladaImportUnroll::EndObject(const C3DTagValueTree* tree)
{
    // Copies are held for the call: a receiver that throws does not leak them.
    CScopedTagValueTree copy(m_context.factory, tree != nullptr ? tree->CloneDeep(false) : nullptr);
    // A null tree stays null for the outer receiver; otherwise the names are changed in the copy,
    // because the caller's tree is const.
    if (copy.Get() != nullptr) {
        PrefixIds(copy.Get(), "name");
    }
    m_context.outer->EndObject(copy.Get());
}

void ColladaImportUnroll::BeginSurface()
{
    m_context.outer->BeginSurface();
}

void ColladaImportUnroll::TexCoordSetName(unsigned set, const char* name, unsigned numSets)
{
    m_context.outer->TexCoordSetName(set, name, numSets);
}

void ColladaImportUnroll::EndSurface(bool twoSided, bool reverseBackTextures, const char* frontMaterial,
                                     const char* backMaterial, const C3DTagValueTree* tree)
{
    CScopedTagValueTree copy(m_context.factory, tree != nullptr ? tree->CloneDeep(false) : nullptr);
    if (copy.Get() != nullptr) {
        PrefixIds(copy.Get(), "name");
        PrefixIds(copy.Get(), "print_area_id");
    }
    // The strings live until the call returns, so the pointers taken from them stay valid for it.
    // Null is kept apart from empty: no material stays null, while an empty name becomes the
    // prefix and hyphen.
    const std::string front = frontMaterial != nullptr ? PrefixId(frontMaterial) : std::string();
    const std::string back = backMaterial != nullptr ? PrefixId(backMaterial) : std::string();
    m_context.outer->EndSurface(twoSided, reverseBackTextures,
                                frontMaterial != nullptr ? front.c_str() : nullptr,
                                backMaterial != nullptr ? back.c_str() : nullptr, copy.Get());
}

void ColladaImportUnroll::BeginTriangle()
{
    m_context.outer->BeginTriangle();
}

void ColladaImportUnroll::EndTriangle(const C3DTagValueTree* tree)
{
    m_context.outer->EndTriangle(tree);
}

void ColladaImportUnroll::Position(std::uint32_t index, const float* xyz)
{
    m_context.outer->Position(index, xyz);
}

void ColladaImportUnroll::Normal(std::uint32_t index, const float* xyz)
{
    m_context.outer->Normal(index, xyz);
}

void ColladaImportUnroll::TexCoord(std::uint32_t index, const float* stpq)
{
    m_context.outer->TexCoord(index, stpq);
}

void ColladaImportUnroll::TriangleVertexPositionIndex(std::uint32_t index)
{
    m_context.outer->TriangleVertexPositionIndex(index);
}

void ColladaImportUnroll::TriangleVertexPosition(const float* xyz)
{
    m_context.outer->TriangleVertexPosition(xyz);
}

void ColladaImportUnroll::TriangleVertexNormalIndex(std::uint32_t index)
{
    m_context.outer->TriangleVertexNormalIndex(index);
}

void ColladaImportUnroll::TriangleVertexNormal(const float* xyz)
{
    m_context.outer->TriangleVertexNormal(xyz);
}

void ColladaImportUnroll::TriangleVertexTexCoordIndex(std::uint32_t index, unsigned set)
{
    m_context.outer->TriangleVertexTexCoordIndex(index, set);
}

void ColladaImportUnroll::TriangleVertexTexCoord(const float* stpq, unsigned set)
{
    m_context.outer->TriangleVertexTexCoord(stpq, set);
}

// The two overloads without a set number forward nothing; texture coordinates reach the outer
// receiver through the overloads that carry the set.
void ColladaImportUnroll::TriangleVertexTexCoordIndex(std::uint32_t) {}

void ColladaImportUnroll::TriangleVertexTexCoord(const float*) {}

// The renamed copy carries the same prefix that EndSurface puts on its material names, so surfaces
// and definitions still match. A null material, or one that cannot be cloned, is dropped.
void ColladaImportUnroll::DefineMaterial(const C3DCommonMaterial* material, const C3DTagValueTree* tree)
{
    if (material == nullptr) {
        return;
    }
    C3DImportFactory* factory = m_context.factory;
    // The clone is given back through the factory when the pointer goes out of scope, also when
    // the outer receiver throws.
    const auto destroy = [factory](C3DCommonMaterial* material) { factory->DestroyCommonMaterial(material); };
    std::unique_ptr<C3DCommonMaterial, decltype(destroy)> copy(material->Clone(), destroy);
    if (!copy) {
        return;
    }
    const char* name = copy->GetName();
    copy->SetName(PrefixId(name != nullptr ? name : "").c_str());
    m_context.outer->DefineMaterial(copy.get(), tree);
}

}  // namespace OrvalisSDK
