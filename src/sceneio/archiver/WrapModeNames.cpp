/*
 * Translates wrap settings between numbers and names, and puts one shader canvas into the pool and
 * a material's texture slot. ExportTexture checks importer and canvas first, so a refused canvas
 * leaves pool and material unchanged.
 */
#include "sceneio/archiver/WrapModeNames.h"

#include "imaging/canvas/CCanvasU8.h"
#include "scene/shading/CShader.h"
#include "sceneio/materials/ImageImporter.h"
#include "threedio/materials/C3DCommonMaterial.h"
#include "threedio/materials/C3DImagePool.h"

namespace OrvalisSDK {

namespace {

// The position is the wrap number, so the order must stay: "WRAP" is 2 in both directions.
const char* const kNames[] = {"CLAMP", "BORDER", "WRAP", "MIRROR"};

}  // namespace

const char* WrapModeName(int number)
{
    return number >= 0 && number < 4 ? kNames[number] : nullptr;
}

int WrapModeNumber(const std::string& name)
{
    for (int i = 0; i < 4; ++i)
        if (name == kNames[i])
            return i;
    return 0;
}

int ExportTexture(CShader& shader, C3DCommonMaterial& material, C3DImagePool& pool, int slot,
                  const std::string& param, const std::string& wrapS, const std::string& wrapT)
{
    CPtr<CCanvas> canvas;
    auto* importer = dynamic_cast<ImageImporter*>(pool.GetImageWrapper());
    if (!importer || !shader.GetCanvas(param, canvas) || !canvas || canvas->ElemSize() != 1)
        return -1;
    // The profile conversion changes pixels, so it is done on a copy and the shader keeps its own
    // canvas as it is.
    CPtr<CCanvasU8> copy(new CCanvasU8(*canvas));
    copy->ConvertRGBColourProfile(1, 2, nullptr);
    std::string name;
    shader.GetString("name", name);
    // A shader named "gold" with "diffuse" gives "gold_diffuse.png"; one without a name gives
    // "_diffuse.png".
    const std::string file = name + "_" + param + ".png";
    const int id = pool.AddImage(importer->Adopt(copy), file.c_str());
    std::string set;
    if (!shader.GetString(param + "TexCoordSemantic", set))
        set = "texcoord";
    material.SetTexture(slot, file.c_str(), id, set.c_str());
    std::string s, t;
    shader.GetString(wrapS, s);
    shader.GetString(wrapT, t);
    material.SetWrap(WrapModeNumber(s), WrapModeNumber(t));
    material.SetTextureFilter(slot, 5, 1);
    return id;
}

}  // namespace OrvalisSDK
