#include "threedio/zel/CZelCompDataSource.h"

#include "core/memory/CLoadAllowance.h"
#include "threedio/io/LineReading.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace OrvalisSDK {

namespace {

constexpr std::size_t kWindowBytes = 64 * 1024;
constexpr std::size_t kInputBytes = 64 * 1024;

}  // namespace

struct CZelCompDataSource::CStream {
    z_stream z{};
    bool started = false;
    bool ended = false;
    ~CStream()
    {
        if (started)
            inflateEnd(&z);
    }
};

CZelCompDataSource::CZelCompDataSource(CZelFormatImporter* importer, C3DDataSource* container,
                                       const CZelFormatImporter::CEntry& entry)
    : m_importer(importer), m_container(container)
{
    // The directory has checked the entry against the container and the importer its limits.
    if (!container || entry.storedSize < 4 || entry.storedSize > container->Size())
        return;
    unsigned char prefix[4];
    const std::uint64_t saved = container->Tell();
    const bool read = container->Seek(entry.offset) && container->Read(prefix, 4) == 4;
    container->Seek(saved);
    if (!read)
        return;
    const std::uint64_t claimed = (std::uint64_t(prefix[0]) << 24) | (std::uint64_t(prefix[1]) << 16) |
                                  (std::uint64_t(prefix[2]) << 8) | std::uint64_t(prefix[3]);
    if (claimed != entry.rawSize)
        return;
    m_offset = entry.offset + 4;
    m_storedSize = entry.storedSize - 4;
    m_rawSize = entry.rawSize;
    if (importer)
        m_identity = importer->EntryIdentity(entry);
    const CZelFormatImporter::Inflated before =
        importer ? importer->InflatedBefore(entry) : CZelFormatImporter::Inflated::not_yet;
    if (before == CZelFormatImporter::Inflated::broken)
        return;
    m_window.resize(kWindowBytes);
    if (!Restart()) {
        Close();
        return;
    }
    if (before == CZelFormatImporter::Inflated::whole) {
        m_open = true;
        return;
    }
    // One pass through the whole stream first: an entry that does not inflate to exactly its
    // size is not opened at all, so no importer sees part of it. The import remembers how the
    // pass went, so the entry is inflated through (and charged) once however often it is named.
    if (!CLoadAllowance::ChargeCurrent(CLoadAllowance::Kind::unpack, m_rawSize,
                                       "the packages would unpack")) {
        Close();
        return;
    }
    while (Refill()) {}
    m_open = !m_failed && m_windowStart + m_windowEnd == m_rawSize && m_stream->ended;
    if (importer)
        importer->NoteInflated(entry, m_open);
    if (m_open)
        m_open = Restart();
    if (!m_open)
        Close();
}

CZelCompDataSource::~CZelCompDataSource() = default;

void CZelCompDataSource::Close()
{
    m_stream.reset();
    std::vector<char>().swap(m_window);
    std::vector<unsigned char>().swap(m_input);
    m_windowStart = m_windowEnd = 0;
    m_open = false;
}

C3DDataSource* CZelCompDataSource::OpenRelative(const char* name)
{
    return m_importer ? m_importer->OpenEntry(name) : nullptr;
}

std::string CZelCompDataSource::RelativeFailure(const char* name) const
{
    return m_importer ? m_importer->EntryFailure(name) : C3DDataSource::RelativeFailure(name);
}

bool CZelCompDataSource::Restart()
{
    if (!m_stream)
        m_stream.reset(new CStream);
    CStream& stream = *m_stream;
    if (!stream.started) {
        if (inflateInit(&stream.z) != Z_OK)
            return false;
        stream.started = true;
    } else if (inflateReset(&stream.z) != Z_OK) {
        return false;
    }
    stream.z.avail_in = 0;
    stream.ended = false;
    m_consumed = 0;
    m_windowStart = 0;
    m_windowEnd = 0;
    m_failed = false;
    return true;
}

bool CZelCompDataSource::Feed()
{
    const std::uint64_t more = std::min<std::uint64_t>(kInputBytes, m_storedSize - m_consumed);
    if (more == 0)
        return false;
    m_input.resize(std::size_t(more));
    // The container's position is put back: the importer and other entries read it too.
    const std::uint64_t saved = m_container->Tell();
    const bool read = m_container->Seek(m_offset + m_consumed) &&
                      m_container->Read(m_input.data(), more) == std::int64_t(more);
    m_container->Seek(saved);
    if (!read)
        return false;
    m_consumed += more;
    m_stream->z.next_in = m_input.data();
    m_stream->z.avail_in = uInt(more);
    return true;
}

bool CZelCompDataSource::Refill()
{
    if (!m_stream || m_failed)
        return false;
    CStream& stream = *m_stream;
    // The window moves on only when new bytes arrive: a refill that finds the end leaves it
    // where it was, so a position read from it stays within the entry.
    const std::uint64_t next = m_windowStart + m_windowEnd;
    // Never more than the entry's size: what the stream holds beyond it is never stored.
    const std::uint64_t left = m_rawSize - std::min(m_rawSize, next);
    const std::size_t room = std::size_t(std::min<std::uint64_t>(kWindowBytes, left));
    if (room == 0) {
        if (!stream.ended) {
            // At the entry's size the stream must end: one byte of room tells.
            unsigned char extra = 0;
            stream.z.next_out = &extra;
            stream.z.avail_out = 1;
            for (;;) {
                if (stream.z.avail_in == 0 && !Feed())
                    break;
                const int code = inflate(&stream.z, Z_NO_FLUSH);
                if (code == Z_STREAM_END && stream.z.avail_out == 1) {
                    stream.ended = true;
                    break;
                }
                if ((code != Z_OK && code != Z_BUF_ERROR) || stream.z.avail_out == 0)
                    break;
            }
            m_failed = !stream.ended;
        }
        return false;
    }
    stream.z.next_out = reinterpret_cast<Bytef*>(m_window.data());
    stream.z.avail_out = uInt(room);
    while (stream.z.avail_out > 0 && !stream.ended) {
        if (stream.z.avail_in == 0 && !Feed()) {
            m_failed = true;
            break;
        }
        const int code = inflate(&stream.z, Z_NO_FLUSH);
        if (code == Z_STREAM_END)
            stream.ended = true;
        else if (code != Z_OK && code != Z_BUF_ERROR) {
            m_failed = true;
            break;
        }
    }
    const std::size_t produced = room - stream.z.avail_out;
    // A stream that ends short of the entry's size is broken.
    if (stream.ended && next + produced < m_rawSize)
        m_failed = true;
    if (produced == 0)
        return false;
    m_windowStart = next;
    m_windowEnd = produced;
    return true;
}

bool CZelCompDataSource::Reach()
{
    if (m_position >= m_rawSize)
        return false;
    if (m_position < m_windowStart && !Restart())
        return false;
    while (m_position >= m_windowStart + m_windowEnd)
        if (!Refill())
            return false;
    return true;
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
    if (!Reach())
        return m_failed ? -1 : 0;
    CLineWindow window{m_window.data(), std::size_t(m_position - m_windowStart), m_windowEnd};
    const std::int32_t consumed = ReadLineFromWindow(
        window,
        [this](CLineWindow& w) {
            if (!Refill())
                return false;
            w.pos = 0;
            w.end = m_windowEnd;
            return true;
        },
        buffer, bufferSize);
    m_position = m_windowStart + window.pos;
    if (consumed == 0 && m_failed)
        return -1;
    return consumed;
}

std::int64_t CZelCompDataSource::Read(void* buffer, std::uint64_t count)
{
    if (!IsOpen())
        return -1;
    auto* out = static_cast<unsigned char*>(buffer);
    std::uint64_t done = 0;
    while (done < count && Reach()) {
        const std::size_t at = std::size_t(m_position - m_windowStart);
        const std::uint64_t n = std::min<std::uint64_t>(count - done, m_windowEnd - at);
        std::memcpy(out + done, m_window.data() + at, std::size_t(n));
        done += n;
        m_position += n;
    }
    if (done == 0 && m_failed)
        return -1;
    return std::int64_t(done);
}

}  // namespace OrvalisSDK
