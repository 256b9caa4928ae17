/*
 * Keeps decoded images in a table by id, and beside it a list of files that could not be used. The
 * pool holds an image from AddImage until RemoveImage hands it out or the destructor releases it.
 * Look-ups with an unknown id or index give 0, false or null.
 */
#include "threedio/materials/C3DImagePoolImpl.h"

#include <algorithm>

namespace OrvalisSDK {

C3DImagePoolImpl::~C3DImagePoolImpl()
{
    // The wrapper has to outlive the pool. Images taken out by RemoveImage are no longer in the
    // table, so they are not released here.
    if (m_wrapper)
        for (const auto& entry : m_entries)
            m_wrapper->ReleaseImage(entry.second.image);
}

int C3DImagePoolImpl::AddImage(ImageHandle image, const char* name)
{
    // The counter only goes up, so removing id 3 does not make a later image take its place.
    const int id = m_nextId++;
    m_entries[id] = CEntry{image, name ? name : "", false};
    return id;
}

bool C3DImagePoolImpl::GetImageFlag(int id) const
{
    const auto entry = m_entries.find(id);
    return entry != m_entries.end() && entry->second.flag;
}

void C3DImagePoolImpl::SetImageFlag(int id, bool value)
{
    const auto entry = m_entries.find(id);
    if (entry != m_entries.end())
        entry->second.flag = value;
}

C3DImagePool::ImageHandle C3DImagePoolImpl::RemoveImage(int id)
{
    const auto entry = m_entries.find(id);
    if (entry == m_entries.end())
        return 0;
    // Read before the erase, which destroys the entry.
    const ImageHandle image = entry->second.image;
    m_entries.erase(entry);
    return image;
}

C3DImagePool::ImageHandle C3DImagePoolImpl::GetImage(int id) const
{
    const auto entry = m_entries.find(id);
    return entry == m_entries.end() ? 0 : entry->second.image;
}

const char* C3DImagePoolImpl::GetImageName(int id) const
{
    const auto entry = m_entries.find(id);
    return entry == m_entries.end() ? nullptr : entry->second.name.c_str();
}

void C3DImagePoolImpl::NoteUnusableImage(const char* name, const char* why)
{
    NoteUnreadFile("texture file", name, why);
}

void C3DImagePoolImpl::NoteUnreadFile(const char* kind, const char* name, const char* why)
{
    std::string text = name ? name : "";
    std::string what = kind ? kind : "";
    // The pair is new only when emplace says so, which keeps the first reason if the same kind and
    // name come again with another. The set takes copies, leaving both strings whole for the moves
    // below.
    if (m_unusableNames.emplace(what, text).second)
        m_unusable.push_back({std::move(what), std::move(text), why ? why : ""});
}

const char* C3DImagePoolImpl::GetUnusableImageName(unsigned index) const
{
    return index < m_unusable.size() ? m_unusable[index].name.c_str() : nullptr;
}

const char* C3DImagePoolImpl::GetUnusableImageReason(unsigned index) const
{
    return index < m_unusable.size() ? m_unusable[index].why.c_str() : nullptr;
}

const char* C3DImagePoolImpl::GetUnusableImageKind(unsigned index) const
{
    return index < m_unusable.size() ? m_unusable[index].kind.c_str() : nullptr;
}

}  // namespace OrvalisSDK
