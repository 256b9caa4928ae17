/*
 * Carries shader parameters to and from a custom block of a model material. Import gets a new
 * shader from NewShader, copies texts, scalars, colours, vectors and maps into it, and ends with
 * FinishShader; the base setters drop names the shader does not list. Export creates a block
 * through the factory, writes the parameters, puts map images in the pool and attaches the block
 * to the material. When a required object is missing, import returns an empty pointer and export
 * returns false.
 */
#include "sceneio/archiver/CustomMaterialShaderFallback.h"

#include <vector>

#include "imaging/canvas/CCanvasF32.h"
#include "imaging/canvas/CCanvasU8.h"
#include "sceneio/archiver/WrapModeNames.h"
#include "sceneio/materials/ImageImporter.h"
#include "sceneio/materials/VEImagePoolCanvas.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/materials/C3DCommonMaterial.h"
#include "threedio/materials/C3DCustomMaterial.h"
#include "threedio/materials/C3DImagePool.h"

namespace OrvalisSDK {

namespace {

// Names and texts of model files are read whole up to this size; longer ones are cut, never
// written past the buffer.
constexpr unsigned kTextBytes = 64 * 1024;

}  // namespace

// Maps that GetMapAt refuses are skipped, so the result can be shorter than NumMaps and its
// positions need not match the block's map indices.
std::vector<CustomMaterialMap> ReadCustomMaps(const C3DCustomMaterial& custom)
{
    std::vector<CustomMaterialMap> maps;
    // Three buffers of 64 KiB make 192 KiB, kept on the heap and reused for each map. File, set, s
    // and t are there to satisfy the call; just the name and image id are kept.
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
    // A null material or a negative index, which stands for no custom block, gives null here and
    // so an empty result.
    const C3DCustomMaterial* custom = material && index >= 0 ? material->GetCustomMaterial(index) : nullptr;
    if (!custom)
        return CPtr<CShader>();
    CPtr<CShader> shader = NewShader();
    const char* extra = custom->GetExtraText();
    // Set before the texts are read, so a text entry that is itself called "name" replaces it.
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
        // These maps are left out of the plain copy. FinishShader receives the block and the pool,
        // so it can still read them.
        if (IsOwnMap(map.name))
            continue;
        CPtr<CCanvas> canvas = poolCanvas.Canvas(pool, map.imageId);
        // An image that cannot be found leaves no entry at all, so GetCanvas later returns false
        // instead of true with a null canvas.
        if (canvas)
            shader->SetCanvas(map.name, canvas);
    }
    // Runs last, when the parameters copied above are already in the shader.
    FinishShader(*shader, *custom, pool, poolCanvas);
    return shader;
}

}  // namespace OrvalisSDK

namespace OrvalisSDK {

namespace {

// Hands a copy of canvas to the pool's image wrapper under file; the pool id, or -1 when the
// pool's wrapper keeps no canvases.
int AddMapImage(C3DImagePool& pool, const CPtr<CCanvas>& canvas, const std::string& file)
{
    auto* importer = dynamic_cast<ImageImporter*>(pool.GetImageWrapper());
    // A null canvas is refused as well, so callers can pass the result of ExtractChannel or Clone
    // without testing it.
    if (!importer || !canvas)
        return -1;
    return pool.AddImage(importer->Adopt(canvas), file.c_str());
}

}  // namespace

bool CustomMaterialShaderFallback::ExportCustom(const std::string& typeName, C3DCommonMaterial* material,
                                                C3DImagePool* pool, const CPtr<CShader>& shader,
                                                C3DImportFactory* factory,
                                                const std::vector<std::string>& mapNames,
                                                const std::string& wrapS, const std::string& wrapT)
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
    std::string s, t;
    shader->GetString(wrapS, s);
    shader->GetString(wrapT, t);
    // One pair of wrap modes is read from the shader and applied to every map of the block. Both
    // names may be the same parameter, as the board edge shader does with "wrap_st".
    const int wrapSNumber = WrapModeNumber(s), wrapTNumber = WrapModeNumber(t);
    for (const std::string& map : mapNames) {
        CPtr<CCanvas> canvas;
        // Both tests are needed, because GetCanvas returns true for an entry that holds a null
        // canvas.
        if (!shader->GetCanvas(map, canvas) || !canvas)
            continue;
        std::string set;
        // The parameter name is built from the map name: "mask" looks for "maskTexCoordSemantic"
        // and uses "texcoord" when there is no such entry.
        if (!shader->GetString(map + "TexCoordSemantic", set))
            set = "texcoord";
        // One byte per element means 8-bit data, stored as .png; every other size is treated as
        // float and stored as .exr.
        const bool isFloat = canvas->ElemSize() != 1;
        if (isFloat && map == "calcNormal") {
            // The normal map travels as 8-bit channels, one image each, which the import
            // puts back together.
            const CPtr<CCanvasF32> normal = canvas.DynamicCast<CCanvasF32>();
            // If the canvas is not a CCanvasF32, bytes stays null, the loop below does not run and
            // the map is left out.
            const CPtr<CCanvasU8> bytes(normal ? normal->EncodeToU8() : nullptr);
            for (uint32_t c = 0; bytes && c < bytes->Channels(); ++c) {
                const std::string channelMap = map + "_chan" + std::to_string(c);
                // For a shader named "edge", channel 1 gives map "calcNormal_chan1" and file
                // "edge_calcNormal_chan1.png".
                const std::string file = name + "_" + channelMap + ".png";
                const int id = AddMapImage(*pool, CPtr<CCanvas>(bytes->ExtractChannel(c)), file);
                if (id >= 0)
                    custom->SetMap(channelMap.c_str(), file.c_str(), id, set.c_str(), wrapSNumber,
                                   wrapTNumber);
            }
            // Keeps the normal map from also being written below as one float image.
            continue;
        }
        const std::string file = name + "_" + map + (isFloat ? ".exr" : ".png");
        // A map showing the image of a texture shares that texture's image.
        int id = -1;
        // With name "board" and map "image" the file is "board_image.png". If the diffuse texture
        // has that file name, its image id is taken, the specular slot is not consulted and no
        // second copy enters the pool.
        for (int slot : {C3DCommonMaterial::COLOUR_DIFFUSE, C3DCommonMaterial::COLOUR_SPECULAR}) {
            const char* textureFile = material->GetTextureFile(slot);
            if (id < 0 && textureFile && file == textureFile)
                material->GetTextureImage(slot, &id);
        }
        // The pool gets a clone, so the shader's own canvas is not handed over.
        if (id < 0)
            id = AddMapImage(*pool, CPtr<CCanvas>(canvas->Clone()), file);
        // A map whose image could not be added is left out, and the export still goes on and
        // returns true.
        if (id >= 0)
            custom->SetMap(map.c_str(), file.c_str(), id, set.c_str(), wrapSNumber, wrapTNumber);
    }
    material->AddCustomMaterial(custom);
    // The factory created the block, so it is also the one to destroy it, and only after
    // AddCustomMaterial has used it.
    factory->DestroyCustomMaterial(custom);
    return true;
}

}  // namespace OrvalisSDK
