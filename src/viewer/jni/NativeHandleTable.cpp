/*
 * Maps positive int handles to shared objects tagged with a kind, with one mutex guarding both the
 * map and the counter. Register stores a reference, Lookup copies it out under the lock, and both
 * Remove forms go through RemoveEntry, which gives the table's reference to the caller.
 */
#include "viewer/jni/NativeHandleTable.h"

#include <limits>

namespace OrvalisSDK {

NativeHandleTable& NativeHandleTable::Instance()
{
    static NativeHandleTable table;
    return table;
}

NativeHandleTable::NativeHandleTable(int32_t firstHandle) : m_next(firstHandle > 0 ? firstHandle : 1) {}

int32_t NativeHandleTable::Register(EHandleKind kind, std::shared_ptr<void> object)
{
    if (!object)
        return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    // This bound also lets the search below end: with fewer entries than positive int32 values,
    // some handle is free.
    if (m_entries.size() >= size_t(std::numeric_limits<int32_t>::max()))
        return 0;  // every handle is in use
    int32_t handle = m_next;
    // With m_next at 2147483647 and that handle in use, the search goes on to 1; if 1 is free it
    // is returned and m_next becomes 2.
    while (m_entries.count(handle) != 0)
        handle = handle == std::numeric_limits<int32_t>::max() ? 1 : handle + 1;
    m_next = handle == std::numeric_limits<int32_t>::max() ? 1 : handle + 1;
    m_entries.emplace(handle, Entry{kind, std::move(object)});
    return handle;
}

std::shared_ptr<void> NativeHandleTable::Lookup(int32_t handle, EHandleKind kind) const
{
    if (handle <= 0)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_entries.find(handle);
    if (found == m_entries.end() || found->second.kind != kind)
        return nullptr;
    return found->second.object;
}

std::shared_ptr<void> NativeHandleTable::Remove(int32_t handle)
{
    return RemoveEntry(handle, nullptr);
}

std::shared_ptr<void> NativeHandleTable::Remove(int32_t handle, EHandleKind kind)
{
    return RemoveEntry(handle, &kind);
}

std::shared_ptr<void> NativeHandleTable::RemoveEntry(int32_t handle, const EHandleKind* kind)
{
    std::shared_ptr<void> object;
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_entries.find(handle);
    if (found == m_entries.end() || (kind != nullptr && found->second.kind != *kind))
        return object;
    // Moved out before the erase, so no object's destructor runs while m_lock is held.
    object = std::move(found->second.object);
    m_entries.erase(found);
    return object;
}

size_t NativeHandleTable::Size() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_entries.size();
}

}  // namespace OrvalisSDK
