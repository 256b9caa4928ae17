#include "threedio/obj/CObjParallelReader.h"

#include "threedio/io/C3DDataSource.h"
#include "threedio/io/LineReading.h"
#include "threedio/obj/CObjLineParser.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace OrvalisSDK {

namespace {

constexpr std::size_t kChunkBytes = 4u << 20;

struct CChunk {
    std::vector<char> bytes;
    CObjStatementList statements;
    bool parsed = false;
};

}  // namespace

CObjParallelReader::CObjParallelReader(C3DDataSource* source, unsigned threads)
    : m_source(source), m_threads(threads)
{
    if (m_threads == 0)
        m_threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
}

std::size_t CObjParallelReader::SafeCut(const char* data, std::size_t size)
{
    std::size_t end = size;
    while (end > 0) {
        const void* found = memrchr(data, '\n', end);
        if (!found)
            return 0;
        const std::size_t lf = std::size_t(static_cast<const char*>(found) - data);
        // The line before this line feed, without its trailing white space: a final backslash
        // would join the next line onto it.
        std::size_t last = lf;
        while (last > 0 && data[last - 1] != '\n' && std::isspace(static_cast<unsigned char>(data[last - 1])))
            --last;
        if (last == 0 || data[last - 1] != '\\')
            return lf + 1;
        end = lf;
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
    CObjLineParser::CBuffers buffers;
    out.Reserve(size + size / 2);
    while (CObjLineParser::ReadStatement(readLine, buffers, out)) {}
}

void CObjParallelReader::Run(const std::function<bool(const CObjStatementList&)>& play)
{
    std::mutex mutex;
    std::condition_variable workReady;
    std::condition_variable chunkParsed;
    std::deque<CChunk*> pending;
    bool stopping = false;

    std::vector<std::thread> workers;
    for (unsigned i = 0; i < m_threads; ++i)
        workers.emplace_back([&] {
            for (;;) {
                CChunk* chunk = nullptr;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    workReady.wait(lock, [&] { return stopping || !pending.empty(); });
                    if (pending.empty())
                        return;
                    chunk = pending.front();
                    pending.pop_front();
                }
                ParseChunk(chunk->bytes.data(), chunk->bytes.size(), chunk->statements);
                std::vector<char>().swap(chunk->bytes);
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    chunk->parsed = true;
                }
                chunkParsed.notify_all();
            }
        });

    std::deque<std::unique_ptr<CChunk>> inFlight;
    std::vector<char> carry;
    bool atEnd = false;
    const std::size_t maxInFlight = 2 * std::size_t(m_threads);
    bool keepGoing = true;
    // Reads on until one chunk can be cut off; false when the data ended with nothing left.
    auto nextChunk = [&](std::vector<char>& out) {
        for (;;) {
            const std::size_t cut = SafeCut(carry.data(), carry.size());
            if (cut > 0 && (carry.size() >= kChunkBytes || atEnd)) {
                out.assign(carry.begin(), carry.begin() + std::ptrdiff_t(cut));
                carry.erase(carry.begin(), carry.begin() + std::ptrdiff_t(cut));
                return true;
            }
            if (atEnd) {
                if (carry.empty())
                    return false;
                out.swap(carry);
                carry.clear();
                return true;
            }
            const std::size_t at = carry.size();
            carry.resize(at + kChunkBytes);
            const std::int64_t got = m_source->Read(carry.data() + at, kChunkBytes);
            if (got < 0) {
                m_failed = true;
                atEnd = true;
                carry.resize(at);
            } else {
                carry.resize(at + std::size_t(got));
                atEnd = got == 0;
            }
        }
    };

    while (keepGoing) {
        while (inFlight.size() < maxInFlight && !(atEnd && carry.empty())) {
            std::unique_ptr<CChunk> chunk(new CChunk);
            if (!nextChunk(chunk->bytes))
                break;
            {
                std::lock_guard<std::mutex> lock(mutex);
                pending.push_back(chunk.get());
            }
            workReady.notify_one();
            inFlight.push_back(std::move(chunk));
        }
        if (inFlight.empty())
            break;
        CChunk* front = inFlight.front().get();
        {
            std::unique_lock<std::mutex> lock(mutex);
            chunkParsed.wait(lock, [&] { return front->parsed; });
        }
        keepGoing = play(front->statements);
        inFlight.pop_front();
    }

    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        pending.clear();
    }
    workReady.notify_all();
    for (std::thread& worker : workers)
        worker.join();
    // Chunks a worker may still hold were taken from pending before the stop: they are parsed
    // and dropped with inFlight after the join.
}

}  // namespace OrvalisSDK
