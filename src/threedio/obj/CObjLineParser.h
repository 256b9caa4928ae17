#pragma once

#include "threedio/obj/CObjStatementList.h"

#include "threedio/io/TextUtilities.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OrvalisSDK {

// Reads one OBJ line (trimmed, continuation lines joined) into a statement record. Holds
// nothing between lines, so lines can be parsed on several threads at once.
class CObjLineParser {
public:
    static constexpr std::int32_t kLineBuffer = 65536;

    struct CBuffers {
        std::vector<char> line = std::vector<char>(kLineBuffer);
        std::vector<char> more = std::vector<char>(kLineBuffer);
        std::string joined;
    };

    // Reads the lines of one statement with readLine (the ReadLine contract of data sources):
    // one line, trimmed, joined with the lines that follow while it ends in a backslash, and
    // parsed into out. False at the end of the data.
    template <class ReadLine>
    static bool ReadStatement(ReadLine&& readLine, CBuffers& buffers, CObjStatementList& out)
    {
        const std::int32_t count = readLine(buffers.line.data(), kLineBuffer);
        if (count == 0)
            return false;
        if (count < 0) {
            out.AddHeader(CObjStatementList::OBJ_READ_ERROR, 1, 0);
            return true;
        }
        buffers.line[kLineBuffer - 1] = 0;
        TrimWhiteSpace(buffers.line.data());
        const char* line = buffers.line.data();
        std::size_t length = std::strlen(line);
        std::uint64_t bytes = std::uint64_t(count);
        std::uint32_t lines = 1;
        if (length > 0 && line[length - 1] == '\\') {
            std::string& joined = buffers.joined;
            joined.assign(line, length);
            joined.back() = ' ';
            for (;;) {
                const std::int32_t next = readLine(buffers.more.data(), kLineBuffer);
                if (next == 0)
                    break;
                ++lines;
                if (next < 0) {
                    out.AddHeader(CObjStatementList::OBJ_READ_ERROR, lines, bytes);
                    return true;
                }
                bytes += std::uint64_t(next);
                buffers.more[kLineBuffer - 1] = 0;
                joined += buffers.more.data();
                if (joined.empty() || joined.back() != '\\')
                    break;
                joined.back() = ' ';
            }
            line = joined.c_str();
            length = joined.size();
        }
        Parse(line, length, lines, bytes, out);
        return true;
    }

    static void Parse(const char* line, std::size_t length, std::uint32_t lines, std::uint64_t bytes,
                      CObjStatementList& out);
};

}  // namespace OrvalisSDK
