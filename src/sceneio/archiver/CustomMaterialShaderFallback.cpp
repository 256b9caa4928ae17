#include "sceneio/archiver/CustomMaterialShaderFallback.h"

#include <vector>

#include "sceneio/archiver/WrapModeNames.h"
#include "sceneio/materials/VEImagePoolCanvas.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/materials/C3DCommonMaterial.h"
#include "threedio/materials/C3DCustomMaterial.h"

namespace OrvalisSDK {

namespace {

// Names and texts of model files are read whole up to this size; longer ones are cut, never
// written past the buffer.
constexpr unsigned kTextBytes = 64 * 1024;

}  // namespace

std::vector<CustomMaterialMap> ReadCustomMaps(const C3DCustomMaterial& custom)
{
    std::vector<CustomMaterialMap> maps;
    std::vector<char> name(kTextBytes), file(kTextBytes), set(kTextBytes);
    for (unsigned i = 0; i < custom.NumMaps(); ++i) {
        CustomMaterialMap map;
        int s = 0, t = 0;
        if (!custom.GetMapAt(i, name.data(), kTextBytes, file.data(), kTextBytes, &map.imageId, set.data(),
                             kTextBytes, &s, &t))
            continue;
        map.name = name.data();
        maps.push_back(map);
    }
    return maps;
}

CPtr<CShader> CustomMaterialShaderFallback::CreateShader(const C3DCommonMaterial* material, int index,
                                                         C3DImagePool* pool,
                                                         const ImagePoolCanvas& poolCanvas)
{
    const C3DCustomMaterial* custom = material && index >= 0 ? material->GetCustomMaterial(index) : nullptr;
    if (!custom)
        return CPtr<CShader>();
    CPtr<CShader> shader = NewShader();
    const char* extra = custom->GetExtraText();
    shader->SetString("name", extra ? extra : "");
    std::vector<char> name(kTextBytes), text(kTextBytes);
    for (unsigned i = 0; i < custom->NumTexts(); ++i)
        if (custom->GetTextAt(i, name.data(), kTextBytes, text.data(), kTextBytes))
            shader->SetString(name.data(), text.data());
    for (unsigned i = 0; i < custom->NumScalars(); ++i) {
        float value = 0;
        if (custom->GetScalarAt(i, name.data(), kTextBytes, &value))
            shader->SetFloat(name.data(), value);
    }
    for (unsigned i = 0; i < custom->NumColours(); ++i) {
        float rgba[4] = {0, 0, 0, 1};
        if (custom->GetColourAt(i, name.data(), kTextBytes, rgba))
            shader->SetColour(name.data(), Colour(rgba[0], rgba[1], rgba[2], rgba[3], 0));
    }
    for (unsigned i = 0; i < custom->NumVectors(); ++i) {
        CVector4 value;
        if (custom->GetVectorAt(i, name.data(), kTextBytes, &value[0]))
            shader->SetVector(name.data(), value);
    }
    for (const CustomMaterialMap& map : ReadCustomMaps(*custom)) {
        if (IsOwnMap(map.name))
            continue;
        CPtr<CCanvas> canvas = poolCanvas.Canvas(pool, map.imageId);
        if (canvas)
            shader->SetCanvas(map.name, canvas);
    }
    FinishShader(*shader, *custom, pool, poolCanvas);
    return shader;
}

}  // namespace OrvalisSDK

namespace OrvalisSDK {

bool CustomMaterialShaderFallback::ExportCustom(const std::string& typeName, C3DCommonMaterial* material,
                                                C3DImagePool* pool, const CPtr<CShader>& shader,
                                                C3DImportFactory* factory,
                                                const std::vector<std::string>& mapNames)
{
    if (!material || !pool || !factory || !shader)
        return false;
    std::string name;
    shader->GetString("name", name);
    C3DCustomMaterial* custom = factory->CreateCustomMaterial();
    if (!custom)
        return false;
    custom->SetExtraText(name.c_str());
    custom->SetType(typeName.c_str());
    WriteCustomMaterial(custom, shader);
    for (const std::string& map : mapNames) {
        int id = -1;
        for (int slot : {C3DCommonMaterial::COLOUR_DIFFUSE, C3DCommonMaterial::COLOUR_SPECULAR}) {
            const char* file = material->GetTextureFile(slot);
            if (file && name + "_" + map + ".png" == file)
                material->GetTextureImage(slot, &id);
        }
        if (id < 0)
            id = ExportTexture(*shader, *material, *pool, -1, map, "wrap_s", "wrap_t");
        if (id < 0)
            continue;
        std::string set;
        if (!shader->GetString(map + "TexCoordSemantic", set))
            set = "texcoord";
        std::string s, t;
        shader->GetString("wrap_s", s);
        shader->GetString("wrap_t", t);
        const std::string file = name + "_" + map + ".png";
        custom->SetMap(map.c_str(), file.c_str(), id, set.c_str(), WrapModeNumber(s), WrapModeNumber(t));
    }
    material->AddCustomMaterial(custom);
    factory->DestroyCustomMaterial(custom);
    return true;
}

}  // namespace OrvalisSDK
