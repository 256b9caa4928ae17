#pragma once

#include "threedio/C3DNonCopyable.h"

namespace OrvalisSDK {

// The settings of one of the engine's own shaders: a technique profile, the shader type, the
// shader instance's name, and five maps of parameters by name. Positional access walks a map
// in ascending byte order of the names; texts copied out are cut to the buffer and terminated.
class C3DCustomMaterial : public C3DNonCopyable {
public:
    virtual C3DCustomMaterial* Clone() const = 0;
    virtual const char* GetProfile() const = 0;
    virtual void SetProfile(const char* profile) = 0;
    // The shader instance's name.
    virtual const char* GetExtraText() const = 0;
    virtual void SetExtraText(const char* text) = 0;
    virtual const char* GetType() const = 0;
    virtual void SetType(const char* type) = 0;
    virtual void SetColour(const char* name, const float* rgba) = 0;
    virtual unsigned NumColours() const = 0;
    virtual bool GetColourAt(unsigned index, char* name, unsigned nameSize, float* rgba) const = 0;
    virtual void SetText(const char* name, const char* text) = 0;
    virtual unsigned NumTexts() const = 0;
    virtual bool GetTextAt(unsigned index, char* name, unsigned nameSize, char* text,
                           unsigned textSize) const = 0;
    virtual void SetScalar(const char* name, float value) = 0;
    virtual unsigned NumScalars() const = 0;
    virtual bool GetScalarAt(unsigned index, char* name, unsigned nameSize, float* value) const = 0;
    virtual void SetVector(const char* name, const float* xyzw) = 0;
    virtual unsigned NumVectors() const = 0;
    virtual bool GetVectorAt(unsigned index, char* name, unsigned nameSize, float* xyzw) const = 0;
    virtual void SetMap(const char* name, const char* imageId, int poolImageId, const char* semantic,
                        int wrapS, int wrapT) = 0;
    virtual unsigned NumMaps() const = 0;
    virtual bool GetMapAt(unsigned index, char* name, unsigned nameSize, char* imageId, unsigned imageIdSize,
                          int* poolImageId, char* semantic, unsigned semanticSize, int* wrapS,
                          int* wrapT) const = 0;
};

}  // namespace OrvalisSDK
