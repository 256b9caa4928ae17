/*
 * Stores a format's description in a separately allocated record that the accessors read and the
 * setters change. The record is created with the object and lives as long as it does, so the
 * methods use it without a null check.
 */
#include "threedio/import/C3DTypeInfo.h"

#include <cstring>
#include <string>
#include <vector>

namespace OrvalisSDK {

struct C3DTypeInfo::CRecord {
    int id = 0;
    int userValue = 0;
    std::vector<std::string> extensions;
    unsigned dispatchMode = 0;
};

C3DTypeInfo::C3DTypeInfo() : m_record(new CRecord) {}

// Defined here because unique_ptr needs the complete CRecord to delete it.
C3DTypeInfo::~C3DTypeInfo() = default;

unsigned C3DTypeInfo::NumExtensions() const
{
    return unsigned(m_record->extensions.size());
}

bool C3DTypeInfo::GetExtension(char* buffer, unsigned bufferSize, unsigned index) const
{
    if (index >= m_record->extensions.size() || !buffer || bufferSize == 0)
        return false;
    const std::string& extension = m_record->extensions[index];
    // One byte is kept for the terminator: "obj" fits in 4 bytes, while a 3-byte buffer receives
    // "ob" and the call still returns true.
    const std::size_t length = extension.size() < bufferSize - 1 ? extension.size() : bufferSize - 1;
    std::memcpy(buffer, extension.data(), length);
    buffer[length] = 0;
    return true;
}

unsigned C3DTypeInfo::GetDispatchMode() const
{
    return m_record->dispatchMode;
}
int C3DTypeInfo::GetId() const
{
    return m_record->id;
}
int C3DTypeInfo::GetUserValue() const
{
    return m_record->userValue;
}

void C3DTypeInfo::AddExtension(const char* extension)
{
    // Null is ignored; duplicates are kept in the order added.
    if (extension)
        m_record->extensions.emplace_back(extension);
}

void C3DTypeInfo::SetId(int id)
{
    m_record->id = id;
}
void C3DTypeInfo::SetUserValue(int value)
{
    m_record->userValue = value;
}
void C3DTypeInfo::SetDispatchMode(unsigned mode)
{
    m_record->dispatchMode = mode;
}

}  // namespace OrvalisSDK
