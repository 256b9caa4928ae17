#pragma once

#include "threedio/io/C3DDataSource.h"
#include "threedio/zel/CZelFormatImporter.h"

#include <memory>
#include <string>
#include <vector>

namespace OrvalisSDK {

// A compressed entry: four bytes of raw size (big-endian), then a zlib stream that must
// inflate to exactly that size. It is inflated as a stream through a small window, so an entry
// costs the window, not its inflated size: once at opening to check that it inflates whole
// (a broken entry never opens; the import remembers the outcome, so this happens once per entry
// and import), then again as it is read. A seek back starts the stream over.
// Lines follow the file sources' rule, so an empty line between two line feeds stays a line.
class CZelCompDataSource : public C3DDataSource {
public:
    // Reads the entry from the container (the importer's, while it imports).
    CZelCompDataSource(CZelFormatImporter* importer, C3DDataSource* container,
                       const CZelFormatImporter::CEntry& entry);
    ~CZelCompDataSource() override;

    const char* GetPath() const override { return nullptr; }
    std::string Identity() const override { return m_identity; }
    void Close() override;
    C3DDataSource* OpenRelative(const char* name) override;
    std::string RelativeFailure(const char* name) const override;
    void ReleaseRelative(C3DDataSource* source) override { delete source; }
    bool IsOpen() const override { return m_importer && m_open; }
    std::uint64_t Size() const override { return m_open ? m_rawSize : 0; }
    bool Seek(std::uint64_t offset) override;
    std::uint64_t Tell() const override { return m_position; }
    std::int32_t ReadLine(char* buffer, std::int32_t bufferSize) override;
    std::int64_t Read(void* buffer, std::uint64_t count) override;

private:
    struct CStream;
    // Starts the stream at the entry's first byte; false when zlib cannot start.
    bool Restart();
    // Hands zlib the next stored bytes; false when none are left or they cannot be read.
    bool Feed();
    // Inflates the next bytes into the window (the window's start moves on); false at the end
    // of the entry or on a broken stream (m_failed).
    bool Refill();
    // Moves the window so that it holds m_position, inflating (and starting over) as needed.
    bool Reach();

    CZelFormatImporter* m_importer;
    C3DDataSource* m_container;
    std::string m_identity;
    std::uint64_t m_offset = 0;      // of the zlib stream in the container
    std::uint64_t m_storedSize = 0;  // of the zlib stream
    std::uint64_t m_rawSize = 0;
    bool m_open = false;
    bool m_failed = false;
    std::uint64_t m_position = 0;
    std::unique_ptr<CStream> m_stream;
    std::uint64_t m_consumed = 0;     // stored bytes handed to zlib so far
    std::uint64_t m_windowStart = 0;  // inflated offset of m_window[0]
    std::vector<char> m_window;
    std::size_t m_windowEnd = 0;
    std::vector<unsigned char> m_input;
};

}  // namespace OrvalisSDK
