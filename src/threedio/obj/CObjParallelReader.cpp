#include "threedio/obj/CObjParallelReader.h"

#include "core/threads/CWorkerPool.h"
#include "core/threads/ParallelFor.h"
#include "threedio/io/C3DDataSource.h"
#include "threedio/io/LineReading.h"
#include "threedio/obj/CObjLineParser.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace OrvalisSDK {

namespace {

std::atomic<std::size_t> g_chunkBytes{128u << 10};

// The text of a chunk, its statements once parsed; reused from chunk to chunk.
struct CChunk {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t size = 0;
    CObjStatementList statements;
    // The parse of this chunk on the worker pool; last, so it is withdrawn or waited for before
    // the bytes and statements it uses go.
    CWorkerPool::CPosted parse;

    // Makes room for wanted bytes; answers the bytes moved to get it. The room at least doubles,
    // so a chunk that must grow far (a long line, lines continued far) moves each byte about
    // twice in all.
    std::size_t Hold(std::size_t wanted)
    {
        if (wanted <= capacity)
            return 0;
        const std::size_t grownSize = std::max(wanted, 2 * capacity);
        std::unique_ptr<char[]> grown(new char[grownSize]);
        if (size)
            std::memcpy(grown.get(), bytes.get(), size);
        bytes = std::move(grown);
        capacity = grownSize;
        return size;
    }
};

// The last carriage return or line feed in [data, data + size), or null; searched a block at a
// time from the end, so it costs about the distance from the end.
const char* FindLastLineEnd(const char* data, std::size_t size)
{
    constexpr std::size_t kBlock = 256;
    for (std::size_t end = size; end > 0;) {
        const std::size_t n = std::min(kBlock, end);
        const char* block = data + end - n;
        const char* lf = static_cast<const char*>(memrchr(block, '\n', n));
        const char* afterLf = lf ? lf + 1 : block;
        const char* cr = static_cast<const char*>(memrchr(afterLf, '\r', std::size_t(block + n - afterLf)));
        if (cr)
            return cr;
        if (lf)
            return lf;
        end -= n;
    }
    return nullptr;
}

}  // namespace

std::size_t CObjParallelReader::ChunkBytes()
{
    return g_chunkBytes;
}

void CObjParallelReader::SetChunkBytes(std::size_t bytes)
{
    g_chunkBytes = bytes;
}

CObjParallelReader::CObjParallelReader(C3DDataSource* source, unsigned threads)
    : m_source(source), m_threads(threads)
{
    if (m_threads == 0)
        m_threads = WorkerThreadCount();
}

std::size_t CObjParallelReader::SafeCut(const char* data, std::size_t size, std::size_t from)
{
    std::size_t end = size;  // line ends in [from, end) are still to be tried
    while (end > from) {
        const char* found = FindLastLineEnd(data + from, end - from);
        if (!found)
            return 0;
        const std::size_t at = std::size_t(found - data);
        end = at;
        std::size_t textEnd = at;
        if (data[at] == '\r') {
            // A carriage return ends its line together with a line feed right after it; one at
            // the end of the bytes may yet be followed by one.
            if (at + 1 == size || data[at + 1] == '\n')
                continue;
        } else if (at > 0 && data[at - 1] == '\r') {
            textEnd = at - 1;
        }
        // The line's text without its trailing white space: a final backslash would join the
        // next line onto it.
        std::size_t last = textEnd;
        while (last > 0 && data[last - 1] != '\n' && data[last - 1] != '\r' &&
               std::isspace(static_cast<unsigned char>(data[last - 1])))
            --last;
        if (last == 0 || data[last - 1] != '\\')
            return at + 1;
    }
    return 0;
}

void CObjParallelReader::ParseChunk(const char* data, std::size_t size, CObjStatementList& out)
{
    CLineWindow window{data, 0, size};
    auto readLine = [&window](char* buffer, std::int32_t bufferSize) {
        return ReadLineFromWindow(
            window, [](CLineWindow&) { return false; }, buffer, bufferSize);
    };
    std::unique_ptr<CObjLineParser::CBuffers> buffers;
    out.Reserve(size + size / 4);
    // Most chunks hold no carriage return and no zero byte at all: one look at the whole chunk
    // spares every line its own.
    const bool plainLines = !std::memchr(data, '\r', size) && !std::memchr(data, 0, size);
    // The most a line read into the line buffer holds, its line end included.
    constexpr std::size_t kRoom = std::size_t(CObjLineParser::kLineBuffer) - 1;
    while (window.pos < size) {
        // Most lines hold no zero byte and do not continue: those are parsed where they lie,
        // which is what reading them into the line buffer would give. That is a line with its
        // line end, or as much of a longer line as the buffer holds, or the rest of the chunk
        // (it ends where the data end).
        const char* start = data + window.pos;
        const std::size_t left = size - window.pos;
        const std::size_t look = std::min(left, kRoom);
        const char* lineEnd =
            plainLines ? static_cast<const char*>(std::memchr(start, '\n', look)) : FindLineEnd(start, look);
        const char* textEnd = lineEnd ? lineEnd : start + look;
        if (plainLines || !std::memchr(start, 0, std::size_t(textEnd - start))) {
            std::size_t consumed = lineEnd ? std::size_t(lineEnd - start) + 1 : look;
            // A carriage return takes a line feed right after it while the line buffer has room.
            if (lineEnd && *lineEnd == '\r' && consumed < kRoom && consumed < left && start[consumed] == '\n')
                ++consumed;
            const char* begin = start;
            const char* end = textEnd;
            while (begin < end && std::isspace(static_cast<unsigned char>(*begin)))
                ++begin;
            while (end > begin && std::isspace(static_cast<unsigned char>(end[-1])))
                --end;
            if (end == begin || end[-1] != '\\') {
                CObjLineParser::Parse(begin, std::size_t(end - begin), 1, std::uint64_t(consumed), out);
                window.pos += consumed;
                continue;
            }
        }
        // The line buffers only for the rare line read the slow way (they are large).
        if (!buffers)
            buffers.reset(new CObjLineParser::CBuffers);
        if (!CObjLineParser::ReadStatement(readLine, *buffers, out))
            break;
    }
}

void CObjParallelReader::Run(const std::function<bool(const CObjStatementList&)>& play)
{
    // Null only while the library unloads: the chunks are then parsed here, one by one.
    CWorkerPool* pool = CWorkerPool::Instance();
    std::deque<std::unique_ptr<CChunk>> inFlight;
    std::vector<std::unique_ptr<CChunk>> spare;
    std::vector<char> carry;  // bytes after the last cut, to begin the next chunk
    bool atEnd = false;
    const std::size_t maxInFlight = std::size_t(m_threads) + 1;
    const std::size_t chunkBytes = std::max<std::size_t>(1, g_chunkBytes.load());
    // Fills chunk with whole lines from the data; false when nothing is left.
    auto fill = [&](CChunk& chunk) {
        chunk.size = 0;
        chunk.Hold(carry.size() + chunkBytes);
        if (!carry.empty())
            std::memcpy(chunk.bytes.get(), carry.data(), carry.size());
        chunk.size = carry.size();
        m_bytesTouched += carry.size();
        carry.clear();
        // The bytes already searched for a cut: the carried ones were, as the previous chunk's.
        std::size_t searched = chunk.size;
        for (;;) {
            if (!atEnd) {
                m_bytesTouched += chunk.Hold(chunk.size + chunkBytes);
                const std::int64_t got = m_source->Read(chunk.bytes.get() + chunk.size, chunkBytes);
                if (got < 0)
                    m_failed = true;
                if (got <= 0)
                    atEnd = true;
                else
                    chunk.size += std::size_t(got);
            }
            if (atEnd)
                return chunk.size > 0;
            // No line end before the last byte searched allowed a cut, and none of them can
            // now: only the new bytes, and a carriage return that ended the old ones, are tried.
            const std::size_t from = searched > 0 ? searched - 1 : 0;
            m_bytesTouched += chunk.size - from;
            const std::size_t cut = SafeCut(chunk.bytes.get(), chunk.size, from);
            searched = chunk.size;
            if (cut > 0) {
                m_bytesTouched += chunk.size - cut;
                carry.assign(chunk.bytes.get() + cut, chunk.bytes.get() + chunk.size);
                chunk.size = cut;
                return true;
            }
        }
    };

    bool keepGoing = true;
    while (keepGoing) {
        while (inFlight.size() < maxInFlight && !(atEnd && carry.empty())) {
            std::unique_ptr<CChunk> chunk;
            if (spare.empty()) {
                chunk.reset(new CChunk);
            } else {
                chunk = std::move(spare.back());
                spare.pop_back();
            }
            if (!fill(*chunk))
                break;
            CChunk* parsed = chunk.get();
            auto parse = [parsed] {
                parsed->statements.Clear();
                ParseChunk(parsed->bytes.get(), parsed->size, parsed->statements);
            };
            if (pool)
                parsed->parse = pool->Post(parse);
            else
                parse();
            inFlight.push_back(std::move(chunk));
        }
        if (inFlight.empty())
            break;
        CChunk* front = inFlight.front().get();
        // Parsed here if no worker has taken it: the caller never waits for a worker to come.
        // While a worker parses it, the caller parses later chunks no worker has started (on a
        // busy machine the workers may wait long for a processor), and waits only when every
        // chunk read is taken.
        for (std::size_t next = 1;
             !front->parse.RunIfUntaken() && !front->parse.Done() && next < inFlight.size(); ++next)
            inFlight[next]->parse.RunIfUntaken();
        front->parse.Wait();
        keepGoing = play(front->statements);
        spare.push_back(std::move(inFlight.front()));
        inFlight.pop_front();
    }

    // Chunks read ahead of a stop are not wanted: those no worker has taken are dropped, the
    // others finished before their memory goes.
    for (std::unique_ptr<CChunk>& chunk : inFlight)
        chunk->parse.Withdraw();
}

}  // namespace OrvalisSDK
