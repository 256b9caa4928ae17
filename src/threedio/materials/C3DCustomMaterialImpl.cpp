/*
 * Keeps shader parameters in maps keyed by name and reads them back by position. Setters turn null
 * names and texts into empty strings and overwrite an entry of the same name. The positional
 * getters share one path: find the entry, return false if the index is past the end, then fill
 * whichever outputs the caller supplied. Adding a name can shift the positions of the others in
 * that map, so a walk should not be mixed with setting.
 */
#include "threedio/materials/C3DCustomMaterialImpl.h"

#include "threedio/import/C3DImportFactory.h"

#include <cstring>
#include <iterator>

namespace OrvalisSDK {

namespace {

// Copies text into a caller's buffer, cut to its size less one and always terminated.
void CopyOut(const std::string& text, char* buffer, unsigned size)
{
    // Size 0 must leave here, since size - 1 would wrap to the largest unsigned value and the copy
    // would overrun the buffer.
    if (!buffer || size == 0)
        return;
    // With a size of 8, the 13 letters of "diffuseColour" are cut to the 7 of "diffuse", and the
    // terminator takes the last byte.
    const std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = 0;
}

// Gives end() for an index past the range, which the callers test for before reading the entry.
template <class Map>
typename Map::const_iterator EntryAt(const Map& map, unsigned index)
{
    if (index >= map.size())
        return map.end();
    // Map iterators move one entry at a time, so the cost grows with the index and a full walk by
    // position is quadratic.
    return std::next(map.begin(), index);
}

std::array<float, 4> FourFloats(const float* values)
{
    // Zeroed first, so that a null pointer stores four zeros instead of leaving the values
    // undefined.
    std::array<float, 4> four{};
    if (values)
        std::memcpy(four.data(), values, sizeof(float) * 4);
    return four;
}

}  // namespace

C3DCustomMaterial* C3DCustomMaterialImpl::Clone() const
{
    // The cast relies on the factory's CreateCustomMaterial making this very class.
    auto* copy = m_factory ? static_cast<C3DCustomMaterialImpl*>(m_factory->CreateCustomMaterial())
                           : new C3DCustomMaterialImpl(nullptr);
    copy->m_profile = m_profile;
    copy->m_extraText = m_extraText;
    copy->m_type = m_type;
    copy->m_colours = m_colours;
    copy->m_scalars = m_scalars;
    copy->m_texts = m_texts;
    copy->m_vectors = m_vectors;
    copy->m_maps = m_maps;
    return copy;
}

void C3DCustomMaterialImpl::SetColour(const char* name, const float* rgba)
{
    // Setting a name again replaces its value and leaves the count unchanged. A null name shares
    // one entry with the empty name.
    m_colours[name ? name : ""] = FourFloats(rgba);
}

bool C3DCustomMaterialImpl::GetColourAt(unsigned index, char* name, unsigned nameSize, float* rgba) const
{
    const auto entry = EntryAt(m_colours, index);
    if (entry == m_colours.end())
        return false;
    CopyOut(entry->first, name, nameSize);
    // The name has been copied by now, so a caller may pass null here to list names alone.
    if (rgba)
        std::memcpy(rgba, entry->second.data(), sizeof(float) * 4);
    return true;
}

void C3DCustomMaterialImpl::SetText(const char* name, const char* text)
{
    m_texts[name ? name : ""] = text ? text : "";
}

bool C3DCustomMaterialImpl::GetTextAt(unsigned index, char* name, unsigned nameSize, char* text,
                                      unsigned textSize) const
{
    const auto entry = EntryAt(m_texts, index);
    if (entry == m_texts.end())
        return false;
    CopyOut(entry->first, name, nameSize);
    CopyOut(entry->second, text, textSize);
    return true;
}

void C3DCustomMaterialImpl::SetScalar(const char* name, float value)
{
    m_scalars[name ? name : ""] = value;
}

bool C3DCustomMaterialImpl::GetScalarAt(unsigned index, char* name, unsigned nameSize, float* value) const
{
    const auto entry = EntryAt(m_scalars, index);
    if (entry == m_scalars.end())
        return false;
    CopyOut(entry->first, name, nameSize);
    if (value)
        *value = entry->second;
    return true;
}

void C3DCustomMaterialImpl::SetVector(const char* name, const float* xyzw)
{
    m_vectors[name ? name : ""] = FourFloats(xyzw);
}

bool C3DCustomMaterialImpl::GetVectorAt(unsigned index, char* name, unsigned nameSize, float* xyzw) const
{
    const auto entry = EntryAt(m_vectors, index);
    if (entry == m_vectors.end())
        return false;
    CopyOut(entry->first, name, nameSize);
    if (xyzw)
        std::memcpy(xyzw, entry->second.data(), sizeof(float) * 4);
    return true;
}

void C3DCustomMaterialImpl::SetMap(const char* name, const char* imageId, int poolImageId,
                                   const char* semantic, int wrapS, int wrapT)
{
    // The whole entry is replaced, so nothing of an earlier map under this name survives.
    m_maps[name ? name : ""] =
        CMapEntry{imageId ? imageId : "", poolImageId, semantic ? semantic : "", wrapS, wrapT};
}

bool C3DCustomMaterialImpl::GetMapAt(unsigned index, char* name, unsigned nameSize, char* imageId,
                                     unsigned imageIdSize, int* poolImageId, char* semantic,
                                     unsigned semanticSize, int* wrapS, int* wrapT) const
{
    const auto entry = EntryAt(m_maps, index);
    if (entry == m_maps.end())
        return false;
    // Each text is cut to its own buffer, and a null buffer or zero size skips just that text.
    CopyOut(entry->first, name, nameSize);
    CopyOut(entry->second.imageId, imageId, imageIdSize);
    CopyOut(entry->second.semantic, semantic, semanticSize);
    if (poolImageId)
        *poolImageId = entry->second.poolImageId;
    if (wrapS)
        *wrapS = entry->second.wrapS;
    if (wrapT)
        *wrapT = entry->second.wrapT;
    return true;
}

}  // namespace OrvalisSDK
