#pragma once
// A printable area of a packaging model, as its file describes it: the
// identifier printed surfaces refer to, the name shown to the user, the
// materials of its faces, its flat size, its substrate and the placement of
// the flat artwork. Filled by scene building; copied member by member.

#include "scene/settings/CSubstrateData.h"

#include <array>
#include <string>

namespace OrvalisSDK {

// 3x3 float matrix, element 3 * row + column.
using PrintAreaMatrix = std::array<float, 9>;

// Placement of the flat artwork on the model.
class PrintAreaTransform {
public:
    PrintAreaTransform() = default;
    PrintAreaTransform(const PrintAreaTransform&) = default;
    PrintAreaTransform& operator=(const PrintAreaTransform&) = default;
    virtual ~PrintAreaTransform() = default;

    static PrintAreaMatrix IdentityMatrix() { return {1.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 1.0F}; }

    float originX = 0.0F;
    float originY = 0.0F;
    float rotation = 0.0F;
    bool flip = false;
    // True once the file's "transform" group was read.
    bool m_present = false;
    PrintAreaMatrix m_frontMatrix = IdentityMatrix();
    PrintAreaMatrix m_backMatrix = IdentityMatrix();
};

class PrintableAreaData {
public:
    PrintableAreaData() = default;
    // A new area of a file: the id also serves as the visible name until the
    // file gives one.
    explicit PrintableAreaData(const std::wstring& id) : m_id(id), m_userVisibleName(id) {}
    PrintableAreaData(const PrintableAreaData&) = default;
    PrintableAreaData& operator=(const PrintableAreaData&) = default;
    virtual ~PrintableAreaData() = default;

    std::wstring m_id;
    std::wstring m_userVisibleName;
    std::wstring m_frontMaterial;
    std::wstring m_backMaterial;
    // Flat size and material thickness in millimetres.
    float m_hSizeMM = 0.0F;
    float m_vSizeMM = 0.0F;
    float m_thicknessMM = 0.0F;
    // Set by scene building from its substrate lookup.
    bool m_substrateMatches = false;
    CSubstrateData m_substrate;
    PrintAreaTransform m_transform;
};

}  // namespace OrvalisSDK
