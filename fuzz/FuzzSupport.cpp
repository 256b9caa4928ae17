#include "FuzzSupport.h"

#include "core/archive/CArrayEncryptedArchive.h"
#include "core/archive/EncryptedArchiveFactory.h"

#include <cstdio>
#include <cstring>

namespace OrvalisSDK {
namespace FuzzSupport {

bool MemoryArchive::Seek(int position)
{
    if (position < 0 || static_cast<std::size_t>(position) >= m_bytes.size())
        return false;
    m_read = static_cast<std::size_t>(position);
    return true;
}

void MemoryArchive::DeviceWrite(const void* data, unsigned length)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + length);
}

void MemoryArchive::DeviceRead(void* buffer, unsigned length)
{
    if (m_bytes.size() - m_read < length)
        throw kArchiveReadingError;
    if (length != 0)
        std::memcpy(buffer, m_bytes.data() + m_read, length);
    m_read += length;
}

std::unique_ptr<CTgxBinaryArchive> OpenInput(const std::uint8_t* data, std::size_t size, Bytes& stored)
{
    if (size == 0)
        return nullptr;
    if (data[0] % 2 == static_cast<unsigned char>(Device::Plain))
        return std::make_unique<MemoryArchive>(data + 1, size - 1);
    stored.assign(data + 1, data + size);
    return std::unique_ptr<CTgxBinaryArchive>(CreateEncryptedMemoryArchive(&stored, false));
}

Bytes EncipherRecord(void (*write)(CTgxBinaryArchive&, void*), void* context)
{
    Bytes stored;
    std::unique_ptr<CArrayEncryptedArchive> archive(CreateEncryptedMemoryArchive(&stored, true));
    write(*archive, context);
    archive.reset();
    return stored;
}

bool SeedSet::WriteTo(const std::string& folder) const
{
    for (const Seed& seed : m_seeds) {
        const std::string path = folder + "/" + seed.name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return false;
        const bool written = std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), file) == seed.bytes.size();
        if (std::fclose(file) != 0 || !written)
            return false;
    }
    return true;
}

}  // namespace FuzzSupport
}  // namespace OrvalisSDK
