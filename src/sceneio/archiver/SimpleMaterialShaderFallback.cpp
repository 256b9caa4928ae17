/*
 * Maps the common material's fixed colour, number and texture slots to the parameters of a
 * simple-material shader and back. CreateShader lets the shading model decide which slots are
 * read, and the small helpers copy only what the material really holds, so absent values keep the
 * shader's defaults. Export writes parameters back into the slots and hands the textures to
 * ExportTexture, which puts the images into the pool. Nothing is kept between calls.
 */
#include "sceneio/archiver/SimpleMaterialShaderFallback.h"

#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvasU8.h"
#include "sceneio/archiver/WrapModeNames.h"
#include "sceneio/materials/VEImagePoolCanvas.h"
#include "shaders/material/CSimpleMaterialShader.h"
#include "threedio/materials/C3DCommonMaterial.h"
#include "threedio/materials/C3DImagePool.h"

namespace OrvalisSDK {

namespace {

const char kSource[] = "OrvalisCore/SceneIO/Private/Source/ShaderFallbacks";

// Sets one texture and the settings that go with it. With no image, or one that is not 8-bit, the
// shader is left as it was, wrap names included.
void ApplyTexture(CShader& shader, const C3DCommonMaterial& material, int slot, const std::string& param,
                  const C3DImagePool* pool, const ImagePoolCanvas& poolCanvas)
{
    int id = -1;
    if (!material.GetTextureImage(slot, &id) || id == -1)
        return;
    // Untagged images are sRGB; every material naming one image shares one canvas.
    const CPtr<CCanvas> canvas = poolCanvas.SharedCanvas(pool, id, 1);
    if (!canvas || canvas->ElemSize() != 1)
        return;
    shader.SetCanvas(param, canvas);
    const char* set = material.GetTextureCoordSet(slot);
    shader.SetString(param + "TexCoordSemantic", set ? set : "");
    // The wrap pair belongs to the material, not the slot, so the diffuse and specular calls write
    // the same two names. Both start at -1, so a number GetWrap does not fill gives no name and
    // the shader keeps its own.
    int s = -1, t = -1;
    material.GetWrap(&s, &t);
    if (const char* name = WrapModeName(s))
        shader.SetString("wrap_s", name);
    if (const char* name = WrapModeName(t))
        shader.SetString("wrap_t", name);
}

void SetColourFrom(CShader& shader, const C3DCommonMaterial& material, int index, const std::string& param)
{
    float rgba[4];
    if (material.GetColour(index, rgba))
        shader.SetColour(param, Colour(rgba[0], rgba[1], rgba[2], rgba[3], 0));
}

void SetFloatFrom(CShader& shader, const C3DCommonMaterial& material, int index, const std::string& param)
{
    float value = 0;
    if (material.GetFloat(index, &value))
        shader.SetFloat(param, value);
}

}  // namespace

CPtr<CShader> SimpleMaterialShaderFallback::CreateShader(const C3DCommonMaterial* material, int,
                                                         C3DImagePool* pool,
                                                         const ImagePoolCanvas& poolCanvas)
{
    CPtr<CShader> shader(new CSimpleMaterialShader);
    // Without a material the caller still gets a shader, with its default values.
    if (!material)
        return shader;
    const Colour black(0.0f, 0.0f, 0.0f, 1.0f, 0);
    const int model = material->GetShadingModel();
    // A constant-shaded material gets a black diffuse outright; its diffuse colour and texture are
    // not read.
    if (model == C3DCommonMaterial::SHADING_CONSTANT) {
        shader->SetColour("diffuse", black);
    } else {
        SetColourFrom(*shader, *material, C3DCommonMaterial::COLOUR_DIFFUSE, "diffuse");
        ApplyTexture(*shader, *material, C3DCommonMaterial::COLOUR_DIFFUSE, "diffuse", pool, poolCanvas);
    }
    // Only full shading carries a highlight. For the other models specular and shininess are put
    // to black and 0 rather than left at the shader's defaults.
    if (model != C3DCommonMaterial::SHADING_FULL) {
        shader->SetColour("specular", black);
        shader->SetFloat("shininess", 0.0f);
    } else {
        SetColourFrom(*shader, *material, C3DCommonMaterial::COLOUR_SPECULAR, "specular");
        SetFloatFrom(*shader, *material, C3DCommonMaterial::FLOAT_SHININESS, "shininess");
        ApplyTexture(*shader, *material, C3DCommonMaterial::COLOUR_SPECULAR, "specular", pool, poolCanvas);
    }
    SetFloatFrom(*shader, *material, C3DCommonMaterial::FLOAT_TRANSPARENCY, "transparency");
    SetFloatFrom(*shader, *material, C3DCommonMaterial::FLOAT_METAL, "metal");
    return shader;
}

bool SimpleMaterialShaderFallback::Export(const std::string&, C3DCommonMaterial* material, C3DImagePool* pool,
                                          const CPtr<CShader>& shader, C3DImportFactory*)
{
    if (!material)
        AssertionFailed("material != NULL", kSource, 0);
    if (!pool)
        AssertionFailed("imagePool != NULL", kSource, 0);
    // The call must fail here even when the reports above return.
    if (!material || !pool || !dynamic_cast<CSimpleMaterialShader*>(shader.Get()))
        return false;
    std::string name;
    if (shader->GetString("name", name))
        material->SetName(name.c_str());
    // CreateShader reads specular and shininess back only from full shading; another model here
    // would lose them.
    material->SetShadingModel(C3DCommonMaterial::SHADING_FULL);
    const struct {
        int index;
        const char* param;
    } colours[] = {{C3DCommonMaterial::COLOUR_EMISSION, "emission"},
                   {C3DCommonMaterial::COLOUR_DIFFUSE, "diffuse"},
                   {C3DCommonMaterial::COLOUR_SPECULAR, "specular"}};
    for (const auto& c : colours) {
        // Preset to opaque black for a parameter the shader lacks, so all three colour slots are
        // written. The numbers below differ: one the shader lacks leaves its slot alone.
        Colour colour(0.0f, 0.0f, 0.0f, 1.0f, 0);
        shader->GetColour(c.param, colour);
        const float rgba[4] = {colour.Red(), colour.Green(), colour.Blue(), colour.Alpha()};
        material->SetColour(c.index, rgba);
    }
    const struct {
        int index;
        const char* param;
    } floats[] = {{C3DCommonMaterial::FLOAT_SHININESS, "shininess"},
                  {C3DCommonMaterial::FLOAT_TRANSPARENCY, "transparency"},
                  {C3DCommonMaterial::FLOAT_METAL, "metal"}};
    for (const auto& f : floats) {
        float value = 0;
        if (shader->GetFloat(f.param, value))
            material->SetFloat(f.index, value);
    }
    ExportTexture(*shader, *material, *pool, C3DCommonMaterial::COLOUR_DIFFUSE, "diffuse", "wrap_s",
                  "wrap_t");
    ExportTexture(*shader, *material, *pool, C3DCommonMaterial::COLOUR_SPECULAR, "specular", "wrap_s",
                  "wrap_t");
    return true;
}

}  // namespace OrvalisSDK
