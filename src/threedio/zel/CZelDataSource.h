#pragma once

#include "threedio/io/C3DDataSource.h"
#include "threedio/zel/CZelFormatImporter.h"

#include <string>
#include <vector>

namespace OrvalisSDK {

// A stored (not compressed) entry: a window onto the container, read with the file sources'
// line rule and never past the entry's end. The container's position is put back afterwards.
class CZelDataSource : public C3DDataSource {
public:
    CZelDataSource(CZelFormatImporter* importer, const CZelFormatImporter::CEntry& entry);
    ~CZelDataSource() override;

    const char* GetPath() const override { return nullptr; }
    std::string Identity() const override { return m_identity; }
    void Close() override;
    C3DDataSource* OpenRelative(const char* name) override;
    std::string RelativeFailure(const char* name) const override;
    void ReleaseRelative(C3DDataSource* source) override { delete source; }
    bool IsOpen() const override { return m_importer && m_size != 0; }
    std::uint64_t Size() const override { return m_size; }
    bool Seek(std::uint64_t offset) override;
    std::uint64_t Tell() const override { return m_position; }
    std::int32_t ReadLine(char* buffer, std::int32_t bufferSize) override;
    std::int64_t Read(void* buffer, std::uint64_t count) override;

private:
    void Start();
    // Reads the entry's bytes from position at into out; the count read, or -1.
    std::int64_t ReadAt(std::uint64_t at, void* out, std::uint64_t count);

    CZelFormatImporter* m_importer;
    std::string m_identity;
    std::uint64_t m_offset;
    std::uint64_t m_size;
    bool m_started = false;
    std::uint64_t m_savedPosition = 0;
    std::uint64_t m_position = 0;
    // Bytes read ahead for ReadLine, starting at m_position.
    std::vector<char> m_lookahead;
    std::size_t m_lookaheadPos = 0;
    std::size_t m_lookaheadEnd = 0;
};

}  // namespace OrvalisSDK
