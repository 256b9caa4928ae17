#pragma once

#include <vector>

#include "sceneio/archiver/ShaderFallback.h"

namespace OrvalisSDK {

class C3DCustomMaterial;

// The kinds whose every parameter a model file may carry: the chosen custom material's named
// values are copied one to one into a new shader of the kind.
class CustomMaterialShaderFallback : public ShaderFallback {
public:
    CPtr<CShader> CreateShader(const C3DCommonMaterial* material, int index, C3DImagePool* imagePool,
                               const ImagePoolCanvas& poolCanvas) override;

protected:
    // The export shared by these kinds: the common values already written by the caller, one
    // custom material with every named value and the canvases of mapNames as maps (8-bit ones
    // as ".png" images, float ones as ".exr", a float "calcNormal" as one ".png" per channel),
    // their wrap numbers from the string parameters wrapS and wrapT.
    bool ExportCustom(const std::string& typeName, C3DCommonMaterial* material, C3DImagePool* imagePool,
                      const CPtr<CShader>& shader, C3DImportFactory* factory,
                      const std::vector<std::string>& mapNames, const std::string& wrapS,
                      const std::string& wrapT);
    virtual CPtr<CShader> NewShader() const = 0;
    // Whether the map named so is handled by FinishShader instead of being set as a canvas.
    virtual bool IsOwnMap(const std::string&) const { return false; }
    // Called after every value was copied, with the chosen custom material.
    virtual void FinishShader(CShader&, const C3DCustomMaterial&, const C3DImagePool*, const ImagePoolCanvas&)
    {}
};

// Iterates the maps of a custom material: name and pool image id of each.
struct CustomMaterialMap {
    std::string name;
    int imageId = -1;
};
std::vector<CustomMaterialMap> ReadCustomMaps(const C3DCustomMaterial& custom);

}  // namespace OrvalisSDK
