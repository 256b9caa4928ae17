/*
 * Turns the stored bytes of a description tag into wide text. DescriptionFromTag picks a reader by
 * the four-byte signature: 8-bit text goes to NarrowText, while LocalisedDescription first chooses
 * a record and then passes its range to Utf16Text. Both text readers rely on the length they are
 * given, so a caller has to bound it by the tag's size first. No state is kept between calls.
 */
#include "imaging/colour/ProfileDescriptionTag.h"

#include "core/text/Strings.h"

#include <algorithm>
#include <cstring>

namespace OrvalisSDK {

namespace {

std::uint32_t BigEndian32(const std::uint8_t* at)
{
    return (std::uint32_t(at[0]) << 24) | (std::uint32_t(at[1]) << 16) | (std::uint32_t(at[2]) << 8) |
           std::uint32_t(at[3]);
}

std::uint16_t BigEndian16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

// Up to limit bytes of 8-bit text, ending at the first zero.
std::wstring NarrowText(const std::uint8_t* text, std::size_t limit)
{
    const std::uint8_t* end = static_cast<const std::uint8_t*>(std::memchr(text, 0, limit));
    const std::string bytes(reinterpret_cast<const char*>(text), end ? std::size_t(end - text) : limit);
    // The byte-by-byte fallback runs only when Utf8ToWide throws, so it depends on that function
    // reporting bad input by exception.
    try {
        return Utf8ToWide(bytes);
    } catch (...) {
        // Older profiles carry 8-bit code pages: each byte as its own character.
        std::wstring wide;
        for (unsigned char c : bytes)
            wide += static_cast<wchar_t>(c);
        return wide;
    }
}

// Up to units UTF-16 big-endian code units, ending at the first zero; at most maxChars
// characters. Unpaired surrogates become U+FFFD.
std::wstring Utf16Text(const std::uint8_t* text, std::size_t units, std::size_t maxChars)
{
    std::wstring wide;
    for (std::size_t i = 0; i < units && wide.size() < maxChars; ++i) {
        const std::uint32_t unit = BigEndian16(text + 2 * i);
        if (unit == 0)
            break;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
            const std::uint32_t low = BigEndian16(text + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra ++i below steps over the low half.
                wide += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        wide += (unit >= 0xD800 && unit < 0xE000) ? L'\uFFFD' : static_cast<wchar_t>(unit);
    }
    return wide;
}

std::wstring LocalisedDescription(const std::uint8_t* tag, std::size_t size, std::size_t maxChars)
{
    if (size < 16)
        return std::wstring();
    const std::uint32_t records = BigEndian32(tag + 8);
    const std::uint32_t recordSize = BigEndian32(tag + 12);
    // Dividing the room after the 16-byte header avoids a product that could overflow. A 40-byte
    // tag with 12-byte records has room for 24 / 12 = 2, so a count of 3 is refused.
    if (records == 0 || recordSize < 12 || (size - 16) / recordSize < records)
        return std::wstring();
    auto record = [&](std::uint32_t i) { return tag + 16 + std::size_t(i) * recordSize; };
    std::uint32_t chosen = 0;
    int rank = 0;  // 2: en-US, 1: English
    for (std::uint32_t i = 0; i < records && rank < 2; ++i) {
        const std::uint8_t* r = record(i);
        if (r[0] == 'e' && r[1] == 'n') {
            const int here = (r[2] == 'U' && r[3] == 'S') ? 2 : 1;
            if (here > rank) {
                rank = here;
                chosen = i;
            }
        }
    }
    const std::uint32_t length = BigEndian32(record(chosen) + 4);
    const std::uint32_t offset = BigEndian32(record(chosen) + 8);
    // The offset is tested first so that size - offset cannot wrap around.
    if (offset > size || length > size - offset)
        return std::wstring();
    // The length is in bytes, so halving gives code units and drops an odd last byte.
    return Utf16Text(tag + offset, length / 2, maxChars);
}

}  // namespace

std::wstring DescriptionFromTag(const std::uint8_t* tag, std::size_t size, std::size_t maxChars)
{
    if (!tag || size < 8 || maxChars == 0)
        return std::wstring();
    std::wstring text;
    if (std::memcmp(tag, "desc", 4) == 0 && size > 12) {
        const std::size_t count = BigEndian32(tag + 8);
        // The stored count is only one of three limits; size > 12 above keeps size - 12 from
        // wrapping.
        text = NarrowText(tag + 12, std::min({count, size - 12, maxChars}));
    } else if (std::memcmp(tag, "text", 4) == 0) {
        text = NarrowText(tag + 8, std::min(size - 8, maxChars));
    } else if (std::memcmp(tag, "mluc", 4) == 0) {
        text = LocalisedDescription(tag, size, maxChars);
    }
    if (text.size() > maxChars)
        text.resize(maxChars);
    return text;
}

}  // namespace OrvalisSDK
