/*
 * Holds the handlers that change an OBJ import's events before the outer receiver gets them.
 * BeginImport and EndImport open and close one object, and EndSurface adds marks to surfaces with
 * a printable material. Trees that need additions are cloned first, because the incoming ones are
 * const, and the clones live only until the handler returns.
 */
#include "threedio/zel/CZelDispatcher.h"

#include "threedio/values/C3DTagValueTree.h"
#include "threedio/values/C3DTaggedTypeVariant.h"
#include "threedio/zel/CZelFormatImporter.h"

#include <cstring>
#include <memory>

namespace OrvalisSDK {

namespace {

// A copy handed to the receiver goes back however the receiver's call ends.
struct TreeRelease {
    // Needs no null check: unique_ptr calls its deleter only for a non-null pointer.
    void operator()(C3DTagValueTree* tree) const { tree->ReleaseTree(tree); }
};
using OwnedTree = std::unique_ptr<C3DTagValueTree, TreeRelease>;

}  // namespace

CZelDispatcher::CZelDispatcher(C3DDataDispatcher* outer, CZelFormatImporter* importer)
    : m_outer(outer), m_importer(importer)
{}

void CZelDispatcher::BeginImport()
{
    m_positionBase = m_positionNext;
    m_normalBase = m_normalNext;
    m_texCoordBase = m_texCoordNext;
    m_outer->BeginObject();
}

void CZelDispatcher::EndImport(const C3DTagValueTree* tree)
{
    OwnedTree copy(tree ? tree->CloneDeep(true) : nullptr);
    if (copy)
        m_importer->CopyInfoInto(copy.get());
    // A null tree is passed on as null. The copy is released on return, so a receiver that needs
    // it longer must clone it.
    m_outer->EndObject(copy.get());
}

void CZelDispatcher::EndSurface(bool twoSided, bool reverseBackTextures, const char* frontMaterial,
                                const char* backMaterial, const C3DTagValueTree* tree)
{
    const std::string& front = m_importer->FrontMaterial();
    const std::string& back = m_importer->BackMaterial();
    // The null test has to come first, since comparing a std::string with a null pointer is
    // undefined. Both printable names are compared with frontMaterial; backMaterial is just passed
    // on.
    if (!frontMaterial || !tree || (front != frontMaterial && back != frontMaterial)) {
        m_outer->EndSurface(twoSided, reverseBackTextures, frontMaterial, backMaterial, tree);
        return;
    }
    OwnedTree copy(tree->CloneDeep(true));
    // With front "A" and back "B", a surface of "B" gets printed, printed_back and the area id. If
    // both names are "B", it gets printed_front as well.
    copy->AddNewChild()->GetValue()->Set("printed", true);
    if (front == frontMaterial)
        copy->AddNewChild()->GetValue()->Set("printed_front", true);
    if (back == frontMaterial)
        copy->AddNewChild()->GetValue()->Set("printed_back", true);
    copy->AddNewChild()->GetValue()->Set("print_area_id", "print_area1");
    m_outer->EndSurface(twoSided, reverseBackTextures, frontMaterial, backMaterial, copy.get());
}

void CZelDispatcher::Position(std::uint32_t index, const float* xyz)
{
    m_outer->Position(index + m_positionBase, xyz);
    if (index + 1 > m_positionNext)
        m_positionNext = index + 1;
}

void CZelDispatcher::Normal(std::uint32_t index, const float* xyz)
{
    m_outer->Normal(index + m_normalBase, xyz);
    if (index + 1 > m_normalNext)
        m_normalNext = index + 1;
}

void CZelDispatcher::TexCoord(std::uint32_t index, const float* stpq)
{
    m_outer->TexCoord(index + m_texCoordBase, stpq);
    if (index + 1 > m_texCoordNext)
        m_texCoordNext = index + 1;
}

}  // namespace OrvalisSDK
