#pragma once
// The substrate (board or sheet) a printable area is printed on. A value
// copied member by member with its area. Scene building sets the name and,
// when the substrate's material was found, the kind.

#include <string>

namespace OrvalisSDK {

// Kind of a substrate described by a material of the model.
constexpr int kSubstrateKindMaterial = 4;

class CSubstrateData {
public:
    CSubstrateData() = default;
    CSubstrateData(const CSubstrateData&) = default;
    CSubstrateData& operator=(const CSubstrateData&) = default;
    virtual ~CSubstrateData() = default;

    std::wstring m_name;
    // 0 until the substrate is known; kSubstrateKindMaterial when a material
    // of the model describes it.
    int m_kind = 0;
};

}  // namespace OrvalisSDK
