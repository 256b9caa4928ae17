/*
 * Declares the stored form of a common material: fixed slots for the classic parameters and a
 * growing list of custom materials. The text getters hand out pointers into the material's own
 * strings, good until that text is set again or the material is destroyed. Flags beside the
 * strings record whether a text was given at all.
 */
#pragma once

#include "threedio/materials/C3DCommonMaterial.h"

#include <array>
#include <string>
#include <vector>

namespace OrvalisSDK {

class C3DCommonFactory;

// Owns its texts and its custom materials (destroyed through the factory).
class C3DCommonMaterialImpl : public C3DCommonMaterial {
public:
    explicit C3DCommonMaterialImpl(C3DCommonFactory* factory) : m_factory(factory) {}
    ~C3DCommonMaterialImpl() override;

    C3DCommonMaterial* Clone() const override;
    const char* GetName() const override { return m_hasName ? m_name.c_str() : nullptr; }
    void SetName(const char* name) override;
    void AddCustomMaterial(const C3DCustomMaterial* material) override;
    unsigned NumCustomMaterials() const override { return unsigned(m_custom.size()); }
    C3DCustomMaterial* GetCustomMaterial(int index) const override;
    bool GetColour(int index, float* rgba) const override;
    bool SetColour(int index, const float* rgba) override;
    bool GetFloat(int index, float* value) const override;
    bool SetFloat(int index, float value) override;
    const char* GetTextureFile(int index) const override;
    bool GetTextureImage(int index, int* imageId) const override;
    const char* GetTextureCoordSet(int index) const override;
    bool SetTexture(int index, const char* file, int imageId, const char* coordSet) override;
    void GetWrap(int* s, int* t) const override;
    bool SetWrap(int s, int t) override;
    bool GetTextureFilter(int index, int* minification, int* magnification) const override;
    bool SetTextureFilter(int index, int minification, int magnification) override;
    int GetShadingModel() const override { return m_shading; }
    bool SetShadingModel(int model) override;

private:
    struct CTexture {
        std::string file;
        bool hasFile = false;
        // A slot that was never set reports -1, and GetTextureImage still returns true for it.
        int imageId = -1;
        std::string coordSet;
        bool hasCoordSet = false;
        int minification = 1;
        int magnification = 1;
    };

    // May be null, in which case Clone uses new and the destructor uses delete. It is not owned.
    C3DCommonFactory* m_factory;
    std::string m_name;
    bool m_hasName = false;
    // The empty braces zero every component, alpha included, so an unset colour reads as 0, 0, 0,
    // 0.
    std::array<std::array<float, 4>, NUM_COLOURS> m_colours{};
    std::array<float, NUM_FLOATS> m_floats{};
    std::array<CTexture, NUM_TEXTURES> m_textures{};
    // Zero is WRAP_CLAMP, for both directions.
    int m_wrapS = 0;
    int m_wrapT = 0;
    int m_shading = SHADING_FULL;
    // Owning pointers in the order added, which is also their index.
    std::vector<C3DCustomMaterial*> m_custom;
};

}  // namespace OrvalisSDK
