/*
 * Connects the board edge shader to material import and export. For import it supplies a new
 * shader for the base class to fill. Export writes a black material with the image as its diffuse
 * texture, then ExportCustom adds the full parameters. The texture goes first because ExportCustom
 * looks for a texture file on the material whose image it can share.
 */
#include "sceneio/archiver/BoardEdgeShaderFallback.h"

#include "sceneio/archiver/WrapModeNames.h"
#include "shaders/edge/CBoardEdgeShader.h"
#include "threedio/materials/C3DCommonMaterial.h"

namespace OrvalisSDK {

CPtr<CShader> BoardEdgeShaderFallback::NewShader() const
{
    return CPtr<CShader>(new CBoardEdgeShader);
}

bool BoardEdgeShaderFallback::Export(const std::string& typeName, C3DCommonMaterial* material,
                                     C3DImagePool* pool, const CPtr<CShader>& shader,
                                     C3DImportFactory* factory)
{
    // The cast of a null pointer gives null, so this also refuses an empty shader.
    if (!material || !pool || !dynamic_cast<CBoardEdgeShader*>(shader.Get()))
        return false;
    std::string name;
    // A shader without this entry leaves the material's present name alone.
    if (shader->GetString("name", name))
        material->SetName(name.c_str());
    material->SetShadingModel(C3DCommonMaterial::SHADING_FULL);
    const float black[4] = {0, 0, 0, 1};
    for (int c : {C3DCommonMaterial::COLOUR_EMISSION, C3DCommonMaterial::COLOUR_DIFFUSE,
                  C3DCommonMaterial::COLOUR_SPECULAR})
        material->SetColour(c, black);
    material->SetFloat(C3DCommonMaterial::FLOAT_SHININESS, 0);
    material->SetFloat(C3DCommonMaterial::FLOAT_TRANSPARENCY, 0);
    ExportTexture(*shader, *material, *pool, C3DCommonMaterial::COLOUR_DIFFUSE, "image", "wrap_st",
                  "wrap_st");
    return ExportCustom(typeName, material, pool, shader, factory, {"image", "mask"}, "wrap_st", "wrap_st");
}

}  // namespace OrvalisSDK
