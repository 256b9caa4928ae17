/*
 * Declares the stored form of a custom material: three texts and five maps from parameter name to
 * value. Values are held by copy, so a caller's arrays and strings may go away after a setter
 * returns. Counts come straight from the maps and bound the index that the positional getters
 * accept.
 */
#pragma once

#include "threedio/materials/C3DCustomMaterial.h"

#include <array>
#include <map>
#include <string>

namespace OrvalisSDK {

class C3DCommonFactory;

class C3DCustomMaterialImpl : public C3DCustomMaterial {
public:
    // The factory may be null; Clone then makes its copy with new. It is kept as a plain pointer
    // and not owned.
    explicit C3DCustomMaterialImpl(C3DCommonFactory* factory) : m_factory(factory) {}

    // Copies every text whole, whatever its length.
    C3DCustomMaterial* Clone() const override;
    // Not null even when unset or set to null: this and the two other plain text getters give an
    // empty string then. The pointer is good until the next set of the same text.
    const char* GetProfile() const override { return m_profile.c_str(); }
    void SetProfile(const char* profile) override { m_profile = profile ? profile : ""; }
    const char* GetExtraText() const override { return m_extraText.c_str(); }
    void SetExtraText(const char* text) override { m_extraText = text ? text : ""; }
    const char* GetType() const override { return m_type.c_str(); }
    void SetType(const char* type) override { m_type = type ? type : ""; }
    void SetColour(const char* name, const float* rgba) override;
    unsigned NumColours() const override { return unsigned(m_colours.size()); }
    bool GetColourAt(unsigned index, char* name, unsigned nameSize, float* rgba) const override;
    void SetText(const char* name, const char* text) override;
    unsigned NumTexts() const override { return unsigned(m_texts.size()); }
    bool GetTextAt(unsigned index, char* name, unsigned nameSize, char* text,
                   unsigned textSize) const override;
    void SetScalar(const char* name, float value) override;
    unsigned NumScalars() const override { return unsigned(m_scalars.size()); }
    bool GetScalarAt(unsigned index, char* name, unsigned nameSize, float* value) const override;
    void SetVector(const char* name, const float* xyzw) override;
    unsigned NumVectors() const override { return unsigned(m_vectors.size()); }
    bool GetVectorAt(unsigned index, char* name, unsigned nameSize, float* xyzw) const override;
    void SetMap(const char* name, const char* imageId, int poolImageId, const char* semantic, int wrapS,
                int wrapT) override;
    unsigned NumMaps() const override { return unsigned(m_maps.size()); }
    bool GetMapAt(unsigned index, char* name, unsigned nameSize, char* imageId, unsigned imageIdSize,
                  int* poolImageId, char* semantic, unsigned semanticSize, int* wrapS,
                  int* wrapT) const override;

private:
    // SetMap fills these by position in a braced list, so the order of the fields must match the
    // order there.
    struct CMapEntry {
        std::string imageId;
        int poolImageId = -1;
        std::string semantic;
        int wrapS = 0;
        int wrapT = 0;
    };

    C3DCommonFactory* m_factory;
    std::string m_profile;
    std::string m_extraText;
    std::string m_type;
    // The map keeps names sorted and unique, and that order is what positional access shows:
    // "Zeta" comes before "alpha", because capitals have the lower byte values. Each kind has its
    // own map, so one name may stand for a colour and a scalar at once.
    std::map<std::string, std::array<float, 4>> m_colours;
    std::map<std::string, float> m_scalars;
    std::map<std::string, std::string> m_texts;
    std::map<std::string, std::array<float, 4>> m_vectors;
    std::map<std::string, CMapEntry> m_maps;
};

}  // namespace OrvalisSDK
