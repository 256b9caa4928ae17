// The material pass of the COLLADA driver: common materials, textures into the image pool,
// custom materials from effect extras.
#include "threedio/collada/C3DSubProgressDispatcher.h"
#include "threedio/collada/CColladaPimpl.h"
#include "threedio/collada/ColladaExtraKeys.h"
#include "threedio/events/C3DDataDispatcher.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/import/C3DImportResult.h"
#include "threedio/io/C3DFileDataSource.h"
#include "threedio/materials/C3DCommonMaterial.h"
#include "threedio/materials/C3DCustomMaterial.h"
#include "threedio/materials/C3DImagePool.h"
#include "threedio/materials/C3DImageWrapper.h"
#include "threedio/materials/TextureLoader.h"
#include "threedio/values/CScopedTagValueTree.h"

#include <algorithm>

namespace OrvalisSDK {

namespace {
// Turns COLLADA materials that have a common profile into common materials and hands each one to
// the dispatcher. ImportMaterials makes two passes: the first only measures transparency over the
// whole document, because that decides whether the second must invert it. In the second pass each
// material gets its colours, then its textures, then its custom materials, and is complete before
// it is dispatched and destroyed. Both the texture channels and the custom material maps get their
// images through AddImageToPool, where -1 means that no image is to be had.
int WrapCode(const std::string& wrap)
{
    // Any other text, "WRAP" and an empty string included, gives 2, the value
    // ReadCustomMaterialMap also uses when no wrap mode is written.
    return wrap == "MIRROR" ? 3 : wrap == "CLAMP" ? 0 : wrap == "BORDER" ? 1 : 2;
}

int FilterCode(const std::string& filter)
{
    // "LINEAR" has no case of its own: it shares 1 with empty and unknown names.
    return filter == "NEAREST"                  ? 0
           : filter == "NEAREST_MIPMAP_NEAREST" ? 2
           : filter == "LINEAR_MIPMAP_NEAREST"  ? 3
           : filter == "NEAREST_MIPMAP_LINEAR"  ? 4
           : filter == "LINEAR_MIPMAP_LINEAR"   ? 5
                                                : 1;
}

// Gives 1 minus the opacity that the effect describes. With AOne the opacity is alpha times the
// factor, so alpha 0.25 and factor 1 give 0.75. Every other opaque mode uses the mean of red,
// green and blue, so a colour of 0.2, 0.2, 0.2 with factor 1 gives 0.8. The result is not clamped
// to 0..1.
float EffectTransparency(const ColladaCommonProfile& profile)
{
    const std::array<float, 4>& c = profile.transparent.colour;
    const float f = profile.transparency;
    return profile.opaque == ColladaOpaque::AOne ? 1.0f - c[3] * f : 1.0f - (c[0] + c[1] + c[2]) * f / 3.0f;
}

// The factor scales red, green and blue only. Alpha is fixed at 1 because transparency travels
// separately, as FLOAT_TRANSPARENCY.
void SetOpaqueColour(C3DCommonMaterial* material, int index, const std::array<float, 4>& colour, float factor)
{
    const float rgba[4] = {colour[0] * factor, colour[1] * factor, colour[2] * factor, 1.0f};
    material->SetColour(index, rgba);
}

// metallic and absorbency under "QUORT"; whether either was given.
bool ReadMetallicAbsorbency(const ColladaExtra& extra, float& metallic, float& absorbency)
{
    metallic = absorbency = 0.0f;
    const ColladaTechnique* technique = extra.Technique(kQuortProfile);
    if (technique == nullptr) {
        return false;
    }
    bool found = false;
    // The number sits in a "float" child of the key's node. When either node is absent the value
    // keeps the 0 set above and does not count as found.
    auto read = [&](const char* key, float& value) {
        const ColladaExtraNode* node = technique->RootNode(key);
        const ColladaExtraNode* number = node != nullptr ? node->Child("float") : nullptr;
        if (number != nullptr) {
            ReadExtraFloat(number->content, value);
            found = true;
        }
    };
    read("metallic", metallic);
    read("absorbency", absorbency);
    return found;
}
}  // namespace

int CColladaPimpl::ImportMaterials(C3DProgressDispatcher* mapper)
{
    const auto& materials = m_document.Materials();
    const float n = static_cast<float>(materials.size());
    unsigned clear = 0, opaque = 0, partial = 0;
    for (size_t i = 0; i < materials.size(); ++i) {
        const ColladaMaterial* material = materials[i].get();
        if (material != nullptr && material->effect != nullptr && material->effect->hasCommonProfile) {
            const float t = EffectTransparency(material->effect->common);
            (t <= 0.005f ? clear : t >= 0.995f ? opaque : partial) += 1;
        }
        if (mapper != nullptr) {
            // The first pass fills the first quarter of the progress range and the second pass the
            // other three. With two materials the steps are 1 and 2 of 8, then 5 and 8 of 8.
            mapper->Progress(static_cast<float>(i + 1), 4 * n);
        }
    }
    // When more than half of the measured materials come out at 0.995 or above, the document is
    // taken to write transparency the other way round, and every value is flipped. With results 1,
    // 1, 1, 0.5 and 0 the count is 3 against 2, so they become 0, 0, 0, 0.5 and 1. A tie flips
    // nothing, and neither does a document for which m_ownExporter is set.
    const bool inverted = !m_ownExporter && opaque > clear + partial;
    for (size_t i = 0; i < materials.size(); ++i) {
        const ColladaMaterial* source = materials[i].get();
        // A material without an effect or a common profile has nothing to define; the ones after it still do.
        if (source == nullptr || source->effect == nullptr || !source->effect->hasCommonProfile) {
            continue;
        }
        const ColladaEffect& effect = *source->effect;
        const ColladaCommonProfile& profile = effect.common;
        C3DCommonMaterial* material = m_factory->CreateCommonMaterial();
        // Materials dispatched before this point stay defined; only the rest of the pass is given
        // up.
        if (material == nullptr) {
            return C3DImportResult::IMPORT_MALFORMED;
        }
        material->SetName(source->id.c_str());
        SetOpaqueColour(material, C3DCommonMaterial::COLOUR_EMISSION, profile.emission.colour,
                        profile.emissionFactor);
        SetOpaqueColour(material, C3DCommonMaterial::COLOUR_AMBIENT, profile.ambient.colour, 1.0f);
        SetOpaqueColour(material, C3DCommonMaterial::COLOUR_DIFFUSE, profile.diffuse.colour, 1.0f);
        SetOpaqueColour(material, C3DCommonMaterial::COLOUR_SPECULAR, profile.specular.colour, 1.0f);
        const float t = EffectTransparency(profile);
        material->SetFloat(C3DCommonMaterial::FLOAT_TRANSPARENCY, inverted ? 1.0f - t : t);
        // Shininess is written either as 0..1 or as an exponent up to 100; above 100 it is held at 100.
        float shininess = profile.shininess;
        // Exactly 1 still counts as a fraction and passes unchanged, while 50 becomes 0.5 and 250
        // becomes 1.
        if (shininess > 1.0f) {
            shininess = std::min(shininess, 100.0f) * 0.01f;
        }
        material->SetFloat(C3DCommonMaterial::FLOAT_SHININESS, shininess);
        material->SetFloat(C3DCommonMaterial::FLOAT_REFRACTION, profile.indexOfRefraction);
        material->SetShadingModel(
            profile.lighting == ColladaLighting::Constant  ? C3DCommonMaterial::SHADING_CONSTANT
            : profile.lighting == ColladaLighting::Lambert ? C3DCommonMaterial::SHADING_DIFFUSE
                                                           : C3DCommonMaterial::SHADING_FULL);
        // Textures come after the colours because a diffuse texture that cannot be had may replace
        // the diffuse colour set above. SetWrap takes no slot, so when both channels have a
        // sampler, the diffuse one's wrap modes are the last to be passed.
        ImportTextureChannel(material, profile.specular, 3);
        ImportTextureChannel(material, profile.diffuse, 2);
        float metallic = 0.0f, absorbency = 0.0f;
        // If only one of the two values is written, both are still set, the other one as 0.
        if (ReadMetallicAbsorbency(effect.extra, metallic, absorbency)) {
            material->SetFloat(C3DCommonMaterial::FLOAT_METAL, metallic);
            material->SetFloat(C3DCommonMaterial::FLOAT_ABSORBENCY, absorbency);
        }
        ReadCustomMaterials(material, effect);
        CScopedTagValueTree empty(m_factory);
        m_dispatcher->DefineMaterial(material, empty.Get());
        m_factory->DestroyCommonMaterial(material);
        if (mapper != nullptr) {
            mapper->Progress(n + 3.0f * static_cast<float>(i + 1), 4 * n);
        }
    }
    return 0;
}

void CColladaPimpl::ImportTextureChannel(C3DCommonMaterial* material, const ColladaChannel& channel, int slot)
{
    if (channel.textures.empty()) {
        return;
    }
    const ColladaTexture& texture = channel.textures.front();
    // AddImageToPool returns -1 for a null image, so past the check below texture.image can be
    // dereferenced. Only the first texture of a channel is used.
    const int index = AddImageToPool(texture.image);
    if (index == -1) {
        // A diffuse channel that is only a texture would otherwise be drawn in the COLLADA
        // default colour, black, when the texture cannot be had.
        if (slot == C3DCommonMaterial::COLOUR_DIFFUSE && !channel.hasColour) {
            material->SetColour(slot, C3DCommonMaterial::kNeutralDiffuse);
        }
        return;
    }
    material->SetTexture(slot, texture.image->path.c_str(), index, texture.texcoord.c_str());
    if (texture.hasSampler) {
        material->SetWrap(WrapCode(texture.sampler.wrapS), WrapCode(texture.sampler.wrapT));
        material->SetTextureFilter(slot, FilterCode(texture.sampler.minFilter),
                                   FilterCode(texture.sampler.magFilter));
    }
}

// Checks, decodes and pools one image, and returns its pool index. Every failure gives -1, which
// callers treat as having no texture, so a bad image does not stop the import.
int CColladaPimpl::AddImageToPool(const ColladaImage* image)
{
    if (image == nullptr || image->path.empty() || m_pool == nullptr) {
        return -1;
    }
    const char* name = image->writtenPath.c_str();
    // Images are read only from the model's own folder (or its package): /etc/passwd or ../x are refused.
    std::string path;
    if (!Contained(image->writtenPath, path)) {
        m_pool->NoteUnusableImage(name, kTextureOutsideModel);
        return -1;
    }
    // The contained path is opened exactly as it is: decoding it once more could leave the folder.
    C3DFileDataSource source(path, m_containment, m_factory);
    const C3DImageWrapper::ImageHandle handle = DecodeTexture(m_pool, &source, name);
    // A handle of 0 means that there is no decoded image, and nothing is added to the pool for it.
    return handle == 0 ? -1 : m_pool->AddImage(handle, path.c_str());
}

// Adds one custom material for each technique in the effect's extra, even when the technique has
// no "custom_material" node; it then carries just its profile. If the factory returns null, the
// custom materials added so far remain.
void CColladaPimpl::ReadCustomMaterials(C3DCommonMaterial* material, const ColladaEffect& effect)
{
    for (const ColladaTechnique& technique : effect.extra.techniques) {
        C3DCustomMaterial* custom = m_factory->CreateCustomMaterial();
        if (custom == nullptr) {
            return;
        }
        custom->SetProfile(technique.profile.c_str());
        if (const ColladaExtraNode* node = technique.RootNode("custom_material")) {
            if (const ColladaExtraNode* type = node->Child("type")) {
                custom->SetType(type->content.c_str());
            }
            // Applies a function to each child of the named group. An absent group is skipped, so
            // every group is optional.
            auto each = [&](const char* group, auto&& apply) {
                if (const ColladaExtraNode* list = node->Child(group)) {
                    for (const ColladaExtraNode& child : list->children) {
                        apply(child);
                    }
                }
            };
            each("texts",
                 [&](const ColladaExtraNode& c) { custom->SetText(c.name.c_str(), c.content.c_str()); });
            each("scalars", [&](const ColladaExtraNode& c) {
                float value = 0.0f;
                ReadExtraFloat(c.content, value);
                custom->SetScalar(c.name.c_str(), value);
            });
            each("colors", [&](const ColladaExtraNode& c) {
                // These defaults stand for any component that ReadExtraFloats does not write, so
                // the fourth starts at 1 and the others at 0.
                float rgba[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                ReadExtraFloats(c.content, rgba, 4);
                custom->SetColour(c.name.c_str(), rgba);
            });
            each("vectors", [&](const ColladaExtraNode& c) {
                float xyzw[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                ReadExtraFloats(c.content, xyzw, 4);
                custom->SetVector(c.name.c_str(), xyzw);
            });
            each("maps", [&](const ColladaExtraNode& c) { ReadCustomMaterialMap(custom, c); });
        }
        material->AddCustomMaterial(custom);
        m_factory->DestroyCustomMaterial(custom);
    }
}

void CColladaPimpl::ReadCustomMaterialMap(C3DCustomMaterial* custom, const ColladaExtraNode& map)
{
    auto text = [&](const char* key) {
        const ColladaExtraNode* node = map.Child(key);
        return node != nullptr ? node->content : std::string();
    };
    const std::string parameter = text("parameter");
    const std::string imageId = text("image_id");
    const std::string semantic = text("tcSemantic");
    // 2 is also WrapCode's fallback, so a missing sampler, a missing wrap node and an unknown wrap
    // name all end in the same mode.
    int wrapS = 2, wrapT = 2;
    if (const ColladaExtraNode* sampler = map.Child("sampler2D")) {
        auto wrap = [&](const char* key) {
            const ColladaExtraNode* node = sampler->Child(key);
            return node != nullptr ? WrapCode(node->content) : 2;
        };
        wrapS = wrap("wrap_s");
        wrapT = wrap("wrap_t");
    }
    // An image that is not found or cannot be decoded drops this map only; the custom material
    // keeps its other values.
    const int index = AddImageToPool(m_document.FindImage(imageId));
    if (index != -1) {
        custom->SetMap(parameter.c_str(), imageId.c_str(), index, semantic.c_str(), wrapS, wrapT);
    }
}

}  // namespace OrvalisSDK
