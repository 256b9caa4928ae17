#pragma once

#include "threedio/io/C3DDataSource.h"
#include "threedio/zel/CZelFormatImporter.h"

#include <vector>

namespace OrvalisSDK {

// A compressed entry, inflated whole at construction: four bytes of raw size (big-endian),
// then a zlib stream that must inflate to exactly that size. Lines follow the file sources'
// rule, so an empty line between two line feeds stays a line.
class CZelCompDataSource : public C3DDataSource {
public:
    // Reads the entry from the container (the importer's, while it imports).
    CZelCompDataSource(CZelFormatImporter* importer, C3DDataSource* container,
                       const CZelFormatImporter::CEntry& entry);

    const char* GetPath() const override { return nullptr; }
    void Close() override;
    C3DDataSource* OpenRelative(const char* name) override;
    void ReleaseRelative(C3DDataSource* source) override { delete source; }
    bool IsOpen() const override { return m_importer && m_open; }
    std::uint64_t Size() const override { return m_open ? m_bytes.size() : 0; }
    bool Seek(std::uint64_t offset) override;
    std::uint64_t Tell() const override { return m_position; }
    std::int32_t ReadLine(char* buffer, std::int32_t bufferSize) override;
    std::int64_t Read(void* buffer, std::uint64_t count) override;

private:
    CZelFormatImporter* m_importer;
    std::vector<unsigned char> m_bytes;
    bool m_open = false;
    std::uint64_t m_position = 0;
};

}  // namespace OrvalisSDK
