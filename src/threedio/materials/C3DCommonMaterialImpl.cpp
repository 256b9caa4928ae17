/*
 * Stores a material's colours, numbers and texture slots in fixed arrays, and its own clones of
 * the custom materials added to it. The indexed setters check their arguments before writing, so a
 * refused call returns false and changes nothing; the matching getters leave the caller's output
 * alone when they refuse. Clone builds an independent material from the same state, and the
 * destructor disposes of the custom clones.
 */
#include "threedio/materials/C3DCommonMaterialImpl.h"

#include "threedio/import/C3DImportFactory.h"
#include "threedio/materials/C3DCustomMaterial.h"

#include <cstring>

namespace OrvalisSDK {

C3DCommonMaterialImpl::~C3DCommonMaterialImpl()
{
    // The factory is called here when there is one, so it has to outlive a material that holds
    // custom materials.
    for (C3DCustomMaterial* custom : m_custom) {
        if (m_factory)
            m_factory->DestroyCustomMaterial(custom);
        else
            delete custom;
    }
}

C3DCommonMaterial* C3DCommonMaterialImpl::Clone() const
{
    // The downcast is valid only while the factory's CreateCommonMaterial makes a
    // C3DCommonMaterialImpl, since private members are written through it below.
    auto* copy = m_factory ? static_cast<C3DCommonMaterialImpl*>(m_factory->CreateCommonMaterial())
                           : new C3DCommonMaterialImpl(nullptr);
    copy->m_name = m_name;
    copy->m_hasName = m_hasName;
    copy->m_colours = m_colours;
    copy->m_floats = m_floats;
    copy->m_textures = m_textures;
    copy->m_wrapS = m_wrapS;
    copy->m_wrapT = m_wrapT;
    copy->m_shading = m_shading;
    // Copying the pointers would make both destructors destroy the same objects. AddCustomMaterial
    // clones each one instead, and going in order keeps the indices equal in both materials.
    for (const C3DCustomMaterial* custom : m_custom)
        copy->AddCustomMaterial(custom);
    return copy;
}

void C3DCommonMaterialImpl::SetName(const char* name)
{
    m_hasName = name != nullptr;
    m_name = name ? name : "";
}

void C3DCommonMaterialImpl::AddCustomMaterial(const C3DCustomMaterial* material)
{
    // A null is skipped without a trace: the count stays as it was.
    if (material)
        m_custom.push_back(material->Clone());
}

C3DCustomMaterial* C3DCommonMaterialImpl::GetCustomMaterial(int index) const
{
    // The sign is tested before the cast, because unsigned(-1) is a huge number and no longer
    // negative. The material returned is still owned here, so the caller must not destroy it.
    return index >= 0 && unsigned(index) < m_custom.size() ? m_custom[std::size_t(index)] : nullptr;
}

bool C3DCommonMaterialImpl::GetColour(int index, float* rgba) const
{
    if (index < 0 || index >= NUM_COLOURS || !rgba)
        return false;
    // The caller's array needs room for four floats.
    std::memcpy(rgba, m_colours[std::size_t(index)].data(), sizeof(float) * 4);
    return true;
}

bool C3DCommonMaterialImpl::SetColour(int index, const float* rgba)
{
    if (index < 0 || index >= NUM_COLOURS || !rgba)
        return false;
    std::memcpy(m_colours[std::size_t(index)].data(), rgba, sizeof(float) * 4);
    return true;
}

bool C3DCommonMaterialImpl::GetFloat(int index, float* value) const
{
    if (index < 0 || index >= NUM_FLOATS || !value)
        return false;
    *value = m_floats[std::size_t(index)];
    return true;
}

bool C3DCommonMaterialImpl::SetFloat(int index, float value)
{
    // Accepts 0 to 5, one slot more than the interface has names for.
    if (index < 0 || index >= NUM_FLOATS)
        return false;
    m_floats[std::size_t(index)] = value;
    return true;
}

const char* C3DCommonMaterialImpl::GetTextureFile(int index) const
{
    // The range is tested first so that a bad index never reaches the array. A file set as an
    // empty text comes back as an empty text, not as null.
    if (index < 0 || index >= NUM_TEXTURES || !m_textures[std::size_t(index)].hasFile)
        return nullptr;
    return m_textures[std::size_t(index)].file.c_str();
}

bool C3DCommonMaterialImpl::GetTextureImage(int index, int* imageId) const
{
    if (index < 0 || index >= NUM_TEXTURES || !imageId)
        return false;
    *imageId = m_textures[std::size_t(index)].imageId;
    return true;
}

const char* C3DCommonMaterialImpl::GetTextureCoordSet(int index) const
{
    if (index < 0 || index >= NUM_TEXTURES || !m_textures[std::size_t(index)].hasCoordSet)
        return nullptr;
    return m_textures[std::size_t(index)].coordSet.c_str();
}

bool C3DCommonMaterialImpl::SetTexture(int index, const char* file, int imageId, const char* coordSet)
{
    if (index < 0 || index >= NUM_TEXTURES)
        return false;
    // File, image and coordinate set are replaced together, while the slot's filters stay as they
    // were. A null text clears its flag, so the getter returns null again.
    CTexture& texture = m_textures[std::size_t(index)];
    texture.hasFile = file != nullptr;
    texture.file = file ? file : "";
    texture.imageId = imageId;
    texture.hasCoordSet = coordSet != nullptr;
    texture.coordSet = coordSet ? coordSet : "";
    return true;
}

void C3DCommonMaterialImpl::GetWrap(int* s, int* t) const
{
    if (s)
        *s = m_wrapS;
    if (t)
        *t = m_wrapT;
}

bool C3DCommonMaterialImpl::SetWrap(int s, int t)
{
    // Both values are checked before either is stored: SetWrap(2, 7) is refused and the old pair
    // stays whole.
    if (s < 0 || s > WRAP_MIRROR || t < 0 || t > WRAP_MIRROR)
        return false;
    m_wrapS = s;
    m_wrapT = t;
    return true;
}

bool C3DCommonMaterialImpl::GetTextureFilter(int index, int* minification, int* magnification) const
{
    if (index < 0 || index >= NUM_TEXTURES)
        return false;
    // Either output may be null when the caller wants just the other one.
    if (minification)
        *minification = m_textures[std::size_t(index)].minification;
    if (magnification)
        *magnification = m_textures[std::size_t(index)].magnification;
    return true;
}

bool C3DCommonMaterialImpl::SetTextureFilter(int index, int minification, int magnification)
{
    // Filters run from 0 to 5, and one bad value refuses the pair.
    if (index < 0 || index >= NUM_TEXTURES || minification < 0 || minification > 5 || magnification < 0 ||
        magnification > 5)
        return false;
    m_textures[std::size_t(index)].minification = minification;
    m_textures[std::size_t(index)].magnification = magnification;
    return true;
}

bool C3DCommonMaterialImpl::SetShadingModel(int model)
{
    if (model < 0 || model > SHADING_CONSTANT)
        return false;
    m_shading = model;
    return true;
}

}  // namespace OrvalisSDK
