/*
 * Serves a stored entry by turning its own offsets into offsets of the shared container. Start
 * notes the container's position before the first seek or read, and Close puts it back. In
 * between, ReadAt seeks the container before each read, so it doesn't depend on where another
 * reader left it. Read goes straight to the container, while ReadLine keeps a lookahead between
 * calls that Seek and Read throw away.
 */
#include "threedio/zel/CZelDataSource.h"

#include "threedio/io/LineReading.h"

#include <algorithm>

namespace OrvalisSDK {

namespace {

constexpr std::size_t kLookahead = 64 * 1024;

}  // namespace

CZelDataSource::CZelDataSource(CZelFormatImporter* importer, const CZelFormatImporter::CEntry& entry)
    : m_importer(importer),
      m_identity(importer ? importer->EntryIdentity(entry) : std::string()),
      m_offset(entry.offset),
      m_size(entry.storedSize)
{}

CZelDataSource::~CZelDataSource()
{
    Close();
}

void CZelDataSource::Start()
{
    // Only the first call saves the position. A later one would save a place this source had moved
    // to, and Close would restore that.
    if (m_started || !m_importer)
        return;
    m_savedPosition = m_importer->Container()->Tell();
    m_started = true;
}

void CZelDataSource::Close()
{
    if (m_importer && m_started)
        m_importer->Container()->Seek(m_savedPosition);
    m_size = 0;
    m_started = false;
    m_lookaheadPos = m_lookaheadEnd = 0;
}

C3DDataSource* CZelDataSource::OpenRelative(const char* name)
{
    return m_importer ? m_importer->OpenEntry(name) : nullptr;
}

std::string CZelDataSource::RelativeFailure(const char* name) const
{
    return m_importer ? m_importer->EntryFailure(name) : C3DDataSource::RelativeFailure(name);
}

bool CZelDataSource::Seek(std::uint64_t offset)
{
    Start();
    // Offsets are not checked here: one at or past the end makes the next ReadAt return 0 bytes.
    m_position = offset;
    m_lookaheadPos = m_lookaheadEnd = 0;
    return true;
}

std::int64_t CZelDataSource::ReadAt(std::uint64_t at, void* out, std::uint64_t count)
{
    if (at >= m_size)
        return 0;
    // Subtracting from the size can't overflow as at + count could. In an entry of 100 bytes, 64
    // bytes asked for at 90 become 10.
    count = std::min(count, m_size - at);
    C3DDataSource* container = m_importer->Container();
    if (!container->Seek(m_offset + at))
        return -1;
    return container->Read(out, count);
}

std::int32_t CZelDataSource::ReadLine(char* buffer, std::int32_t bufferSize)
{
    if (!m_importer || !buffer || bufferSize < 2)
        return -1;
    Start();
    bool failed = false;
    // Has to come before the window takes the data pointer. Later calls ask for the same size, so
    // the buffer stays where it is.
    m_lookahead.resize(kLookahead);
    CLineWindow window{m_lookahead.data(), m_lookaheadPos, m_lookaheadEnd};
    const std::uint64_t lineStart = m_position;
    // Bytes in the lookahead have already been read, so the next refill starts behind them: at
    // position 100 with 40 bytes left, it reads from 140.
    std::uint64_t nextRead = m_position + (m_lookaheadEnd - m_lookaheadPos);
    auto refill = [&](CLineWindow& w) {
        const std::int64_t got = ReadAt(nextRead, m_lookahead.data(), kLookahead);
        // A refill returns false both at the end and on an error; this flag lets the caller get 0
        // for the one and -1 for the other.
        if (got < 0)
            failed = true;
        if (got <= 0)
            return false;
        nextRead += std::uint64_t(got);
        w.pos = 0;
        w.end = std::size_t(got);
        return true;
    };
    const std::int32_t consumed = ReadLineFromWindow(window, refill, buffer, bufferSize);
    m_lookaheadPos = window.pos;
    m_lookaheadEnd = window.end;
    // Must match the first unread lookahead byte, since the next call works out its refill offset
    // from both.
    m_position = lineStart + std::uint64_t(consumed);
    if (consumed == 0)
        return failed ? -1 : 0;
    return consumed;
}

std::int64_t CZelDataSource::Read(void* buffer, std::uint64_t count)
{
    if (!m_importer)
        return -1;
    Start();
    const std::int64_t got = ReadAt(m_position, buffer, count);
    if (got > 0)
        m_position += std::uint64_t(got);
    // The lookahead belongs to the old position; if kept, a later ReadLine would return bytes from
    // there.
    m_lookaheadPos = m_lookaheadEnd = 0;
    return got;
}

}  // namespace OrvalisSDK
