#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace OrvalisSDK {

// Bytes [pos, end) of data are available to the line reader.
struct CLineWindow {
    const char* data = nullptr;
    std::size_t pos = 0;
    std::size_t end = 0;
};

// The first carriage return or line feed in [data, data + size), or null. Both are looked for a
// block at a time, so finding a line's end costs about the line's length however far away the
// other kind of line end lies (a text whose lines end in carriage returns alone has no line
// feed at all).
inline const char* FindLineEnd(const char* data, std::size_t size)
{
    constexpr std::size_t kBlock = 256;
    for (std::size_t at = 0; at < size; at += kBlock) {
        const char* block = data + at;
        const std::size_t n = std::min(kBlock, size - at);
        const char* lf = static_cast<const char*>(std::memchr(block, '\n', n));
        const char* cr = static_cast<const char*>(std::memchr(block, '\r', lf ? std::size_t(lf - block) : n));
        if (cr)
            return cr;
        if (lf)
            return lf;
    }
    return nullptr;
}

// The file sources' ReadLine rule, written once: reads up to a line feed, a carriage return
// (with a line feed right after it) or the end of the data, storing at most bufferSize - 1
// bytes (a carriage return that fills the last place leaves its line feed for the next
// call). refill(window) makes more bytes available when pos reached end, or answers false.
// Answers the bytes consumed (0 when nothing was read) with the text terminated and up to two
// trailing line-end bytes removed.
template <class Refill>
std::int32_t ReadLineFromWindow(CLineWindow& window, Refill&& refill, char* buffer, std::int32_t bufferSize)
{
    const std::size_t room = std::size_t(bufferSize) - 1;
    std::size_t stored = 0;
    bool ended = false;
    while (stored < room && !ended) {
        if (window.pos == window.end && !refill(window))
            break;
        const char* start = window.data + window.pos;
        const std::size_t span = std::min(window.end - window.pos, room - stored);
        const char* lineEnd = FindLineEnd(start, span);
        const bool cr = lineEnd && *lineEnd == '\r';
        const std::size_t take = lineEnd ? std::size_t(lineEnd - start) + 1 : span;
        ended = lineEnd != nullptr;
        std::memcpy(buffer + stored, start, take);
        stored += take;
        window.pos += take;
        if (cr && stored < room) {
            if (window.pos == window.end)
                refill(window);
            if (window.pos < window.end && window.data[window.pos] == '\n') {
                buffer[stored++] = '\n';
                ++window.pos;
            }
        }
    }
    if (stored == 0)
        return 0;
    buffer[stored] = 0;
    const auto consumed = std::int32_t(stored);
    for (int i = 0; i < 2 && stored > 0 && (buffer[stored - 1] == '\n' || buffer[stored - 1] == '\r'); ++i)
        buffer[--stored] = 0;
    return consumed;
}

}  // namespace OrvalisSDK
