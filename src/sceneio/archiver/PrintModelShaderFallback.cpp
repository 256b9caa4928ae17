/*
 * Turns custom-material values into a print-model shader and writes such a shader back to a
 * material. The base class copies the named values; the hooks here give it the empty shader, keep
 * the two normal-map halves out of that copy, and then merge them into one two-channel float
 * canvas. Export fills the common material first and leaves the custom material to ExportCustom,
 * which counts on that order.
 */
#include "sceneio/archiver/PrintModelShaderFallback.h"

#include <algorithm>

#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvasF32.h"
#include "imaging/canvas/CCanvasU8.h"
#include "sceneio/archiver/WrapModeNames.h"
#include "sceneio/materials/VEImagePoolCanvas.h"
#include "shaders/print/CPrintModelShader.h"
#include "threedio/materials/C3DCommonMaterial.h"
#include "threedio/materials/C3DCustomMaterial.h"

namespace OrvalisSDK {

namespace {

const char kSource[] = "OrvalisCore/SceneIO/Private/Source/ShaderFallbacks";

// Reduces an 8-bit canvas to one channel and returns that same canvas. Null and canvases of
// another element size come back as null, which FinishShader treats as a missing map. The equal
// weights favour no colour channel.
CPtr<CCanvas> GreyChannel(const CPtr<CCanvas>& input, const char* condition)
{
    if (!input || input->ElemSize() != 1)
        return CPtr<CCanvas>();
    if (input->Channels() > 1) {
        const float third[3] = {0.33333334f, 0.33333334f, 0.33333334f};
        input->ColourToGrey(third);
    }
    if (input->Channels() != 1) {
        // Still not one channel: the map counts as missing rather than feeding a wrong layout on.
        AssertionFailed(condition, kSource, 0);
        return CPtr<CCanvas>();
    }
    return input;
}

}  // namespace

CPtr<CShader> PrintModelShaderFallback::NewShader() const
{
    return CPtr<CShader>(new CPrintModelShader);
}

// Without this the base class would also set each half as a canvas of its own under these names.
bool PrintModelShaderFallback::IsOwnMap(const std::string& name) const
{
    return name == "calcNormal_chan0" || name == "calcNormal_chan1";
}

void PrintModelShaderFallback::FinishShader(CShader& shader, const C3DCustomMaterial& custom,
                                            const C3DImagePool* pool, const ImagePoolCanvas& poolCanvas)
{
    CPtr<CCanvas> u, v;
    for (const CustomMaterialMap& map : ReadCustomMaps(custom)) {
        if (map.name == "calcNormal_chan0")
            u = poolCanvas.Canvas(pool, map.imageId);
        else if (map.name == "calcNormal_chan1")
            v = poolCanvas.Canvas(pool, map.imageId);
    }
    u = GreyChannel(u, "normalU->Channels() == 1");
    v = GreyChannel(v, "normalV->Channels() == 1");
    CPtr<CCanvasU8> normal;
    // One half alone is of no use: unless both are there, the flat map below takes their place.
    // Both are brought to the larger width and height, since they share one canvas: 512x256 and
    // 256x512 both become 512x512.
    if (u && v) {
        const uint32_t w = std::max(u->Width(), v->Width()), h = std::max(u->Height(), v->Height());
        u->Resize(w, h, 2, 0);
        v->Resize(w, h, 2, 0);
        normal = CPtr<CCanvasU8>(new CCanvasU8(w, h, 2, 0));
        normal->InsertChannel(*u, 0);
        normal->InsertChannel(*v, 1);
    } else {
        normal = CPtr<CCanvasU8>(new CCanvasU8(256, 256, 2, 0));
        for (uint32_t y = 0; y < 256; ++y)
            for (uint32_t x = 0; x < 256; ++x)
                for (uint32_t c = 0; c < 2; ++c)
                    *normal->PixelU8(x, y, c) = 128;
    }
    shader.SetCanvas("calcNormal", CPtr<CCanvas>(normal->DecodeToF32()));
}

bool PrintModelShaderFallback::Export(const std::string& typeName, C3DCommonMaterial* material,
                                      C3DImagePool* pool, const CPtr<CShader>& shader,
                                      C3DImportFactory* factory)
{
    // dynamic_cast of a null pointer gives null, so an empty shader is refused here too.
    if (!material || !pool || !dynamic_cast<CPrintModelShader*>(shader.Get()))
        return false;
    std::string name;
    if (shader->GetString("name", name))
        material->SetName(name.c_str());
    material->SetShadingModel(C3DCommonMaterial::SHADING_FULL);
    material->SetFloat(C3DCommonMaterial::FLOAT_SHININESS, 0.5f);
    material->SetFloat(C3DCommonMaterial::FLOAT_TRANSPARENCY, 0);
    // The results are ignored: a shader lacking either canvas still exports.
    ExportTexture(*shader, *material, *pool, C3DCommonMaterial::COLOUR_DIFFUSE, "calcRgba", "wrap_s",
                  "wrap_t");
    ExportTexture(*shader, *material, *pool, C3DCommonMaterial::COLOUR_SPECULAR, "calcSpecRgbH", "wrap_s",
                  "wrap_t");
    return ExportCustom(typeName, material, pool, shader, factory,
                        {"calcRgba", "calcSpecRgbH", "calcSpecInternalRgbH", "calcDiffGrating",
                         "calcDiffGratingFilter", "calcNormal"},
                        "wrap_s", "wrap_t");
}

}  // namespace OrvalisSDK
