#include "threedio/zel/CZelCompDataSource.h"

#include "core/memory/CompressedBlock.h"
#include "threedio/io/LineReading.h"

#include <algorithm>
#include <climits>

namespace OrvalisSDK {

CZelCompDataSource::CZelCompDataSource(CZelFormatImporter* importer, C3DDataSource* container,
                                       const CZelFormatImporter::CEntry& entry)
    : m_importer(importer)
{
    // The directory has checked the entry against the container and the raw size cap.
    if (!container || entry.storedSize < 4 || entry.storedSize > container->Size())
        return;
    const std::uint64_t saved = container->Tell();
    std::vector<unsigned char> stored(std::size_t(entry.storedSize));
    if (!container->Seek(entry.offset) ||
        container->Read(stored.data(), entry.storedSize) != std::int64_t(entry.storedSize)) {
        container->Seek(saved);
        return;
    }
    const std::uint64_t prefix = (std::uint64_t(stored[0]) << 24) | (std::uint64_t(stored[1]) << 16) |
                                 (std::uint64_t(stored[2]) << 8) | std::uint64_t(stored[3]);
    if (prefix != entry.rawSize || entry.rawSize > CZelFormatImporter::kMaxRawSize) {
        container->Seek(saved);
        return;
    }
    // The inflated copy grows with what the stream produces: a size the entry only claims
    // costs nothing.
    try {
        DecompressBlock(stored, m_bytes, std::size_t(entry.rawSize));
        m_open = m_bytes.size() == entry.rawSize;
    } catch (const char*) {
        m_open = false;
    }
    if (!m_open)
        std::vector<unsigned char>().swap(m_bytes);
    container->Seek(saved);
}

void CZelCompDataSource::Close()
{
    std::vector<unsigned char>().swap(m_bytes);
    m_open = false;
}

C3DDataSource* CZelCompDataSource::OpenRelative(const char* name)
{
    return m_importer ? m_importer->OpenEntry(name) : nullptr;
}

bool CZelCompDataSource::Seek(std::uint64_t offset)
{
    m_position = offset;
    return true;
}

std::int32_t CZelCompDataSource::ReadLine(char* buffer, std::int32_t bufferSize)
{
    if (!IsOpen() || !buffer || bufferSize < 2)
        return -1;
    const std::size_t at = std::size_t(std::min<std::uint64_t>(m_position, m_bytes.size()));
    CLineWindow window{reinterpret_cast<const char*>(m_bytes.data()), at, m_bytes.size()};
    const std::int32_t consumed = ReadLineFromWindow(
        window, [](CLineWindow&) { return false; }, buffer, bufferSize);
    m_position = window.pos;
    return consumed;
}

std::int64_t CZelCompDataSource::Read(void* buffer, std::uint64_t count)
{
    if (!IsOpen())
        return -1;
    if (m_position >= m_bytes.size())
        return 0;
    const std::uint64_t n = std::min<std::uint64_t>(count, m_bytes.size() - m_position);
    std::copy_n(m_bytes.data() + m_position, n, static_cast<unsigned char*>(buffer));
    m_position += n;
    return std::int64_t(n);
}

}  // namespace OrvalisSDK
