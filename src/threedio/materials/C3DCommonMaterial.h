#pragma once

#include "threedio/C3DNonCopyable.h"

namespace OrvalisSDK {

class C3DCustomMaterial;

// Classic material parameters with up to nine textures and owned copies of custom materials.
// Indices are checked as signed values: a negative one is refused like one past the range.
class C3DCommonMaterial : public C3DNonCopyable {
public:
    enum {
        COLOUR_AMBIENT = 0,
        COLOUR_EMISSION = 1,
        COLOUR_DIFFUSE = 2,
        COLOUR_SPECULAR = 3,
        COLOUR_TRANSPARENT = 4
    };
    enum {
        FLOAT_SHININESS = 0,
        FLOAT_TRANSPARENCY = 1,
        FLOAT_ABSORBENCY = 2,
        FLOAT_METAL = 3,
        FLOAT_REFRACTION = 4
    };
    enum { NUM_COLOURS = 5, NUM_FLOATS = 6, NUM_TEXTURES = 9 };
    enum { WRAP_CLAMP = 0, WRAP_BORDER = 1, WRAP_REPEAT = 2, WRAP_MIRROR = 3 };
    enum { SHADING_FULL = 0, SHADING_DIFFUSE = 1, SHADING_CONSTANT = 2 };
    // The grey-white of a surface whose material gives no colour of its own to draw it in.
    static constexpr float kNeutralDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};

    virtual C3DCommonMaterial* Clone() const = 0;
    virtual const char* GetName() const = 0;
    virtual void SetName(const char* name) = 0;
    // Stores a copy; the caller keeps and destroys its own.
    virtual void AddCustomMaterial(const C3DCustomMaterial* material) = 0;
    virtual unsigned NumCustomMaterials() const = 0;
    virtual C3DCustomMaterial* GetCustomMaterial(int index) const = 0;
    virtual bool GetColour(int index, float* rgba) const = 0;
    virtual bool SetColour(int index, const float* rgba) = 0;
    virtual bool GetFloat(int index, float* value) const = 0;
    virtual bool SetFloat(int index, float value) = 0;
    virtual const char* GetTextureFile(int index) const = 0;
    virtual bool GetTextureImage(int index, int* imageId) const = 0;
    virtual const char* GetTextureCoordSet(int index) const = 0;
    virtual bool SetTexture(int index, const char* file, int imageId, const char* coordSet) = 0;
    virtual void GetWrap(int* s, int* t) const = 0;
    virtual bool SetWrap(int s, int t) = 0;
    virtual bool GetTextureFilter(int index, int* minification, int* magnification) const = 0;
    virtual bool SetTextureFilter(int index, int minification, int magnification) = 0;
    virtual int GetShadingModel() const = 0;
    virtual bool SetShadingModel(int model) = 0;
};

}  // namespace OrvalisSDK
