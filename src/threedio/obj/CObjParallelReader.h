#pragma once

#include "threedio/obj/CObjStatementList.h"

#include <cstdint>
#include <functional>

namespace OrvalisSDK {

class C3DDataSource;

// Parses a large OBJ file on several threads: the bytes are cut into chunks after line ends
// that no continuation line crosses, each chunk is read line by line with the file sources'
// line rule and parsed into statements on the process's worker pool (or by the caller, when no
// worker has taken it by the time its turn comes, or while a worker still parses the chunk whose
// turn it is), and the chunks' statements are handed to the caller in file order on the
// caller's thread, so the events it sends are exactly those of a sequential read.
class CObjParallelReader {
public:
    // threads (0: as many as are worth using) sets how far the reading runs ahead: up to
    // threads + 1 chunks are held at once, the one being handed over included.
    explicit CObjParallelReader(C3DDataSource* source, unsigned threads = 0);

    // Calls play for each chunk in order until it answers false or the data end.
    void Run(const std::function<bool(const CObjStatementList&)>& play);
    // The source could not be read to its end.
    bool Failed() const { return m_failed; }

    // The bytes searched for a cut or moved while chunks were put together: a small multiple of
    // the bytes read, however long the lines are and however they end.
    std::uint64_t BytesTouched() const { return m_bytesTouched; }

    // The bytes read for each chunk (128 KiB unless changed).
    static void SetChunkBytes(std::size_t bytes);
    static std::size_t ChunkBytes();

    // Where a chunk may end within [data, data + size): just after the last line end (a line
    // feed, or a carriage return with something other than a line feed after it) whose line
    // does not continue onto the next; 0 when there is none. Line ends before from are not
    // tried (the caller found no cut among them).
    static std::size_t SafeCut(const char* data, std::size_t size, std::size_t from = 0);
    // Parses a chunk of whole lines into statements, exactly as a sequential read would.
    static void ParseChunk(const char* data, std::size_t size, CObjStatementList& out);

private:
    C3DDataSource* m_source;
    unsigned m_threads;
    bool m_failed = false;
    std::uint64_t m_bytesTouched = 0;
};

}  // namespace OrvalisSDK
