/*
 * String helpers that keep no state between calls. The pointer versions accept a null text and
 * answer null, false, an empty string or nothing done. Characters are handled one byte at a time,
 * and each is cast to unsigned char before the C library's character functions, which are
 * undefined for negative values other than EOF.
 */
#include "threedio/io/TextUtilities.h"

#include <cctype>
#include <cstring>

namespace OrvalisSDK {

char* CopyString(const char* text)
{
    if (!text)
        return nullptr;
    const std::size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

void TrimWhiteSpace(char* text)
{
    if (!text)
        return;
    char* start = text;
    while (*start && std::isspace(static_cast<unsigned char>(*start)))
        ++start;
    // Text of white space alone leaves start at the terminator, so the length is 0 and the result
    // is empty.
    std::size_t length = std::strlen(start);
    while (length > 0 && std::isspace(static_cast<unsigned char>(start[length - 1])))
        --length;
    // The ranges may overlap, hence memmove; the terminator is written afterwards at the new
    // length.
    if (start != text)
        std::memmove(text, start, length);
    text[length] = 0;
}

void TrimWhiteSpace(std::string& text)
{
    std::size_t begin = 0;
    while (begin < text.size() && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    std::size_t end = text.size();
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    text = text.substr(begin, end - begin);
}

// With "/" as delimiter, "a//b" gives a, b, or with keepEmpty a, an empty token, b. A trailing
// delimiter adds nothing: "a/" gives just a.
void SplitString(const char* text, const char* delimiters, bool keepEmpty, std::vector<std::string>& tokens)
{
    if (!text)
        return;
    const char* p = text;
    while (*p) {
        // Null delimiters make the whole text one token.
        const std::size_t run = std::strcspn(p, delimiters ? delimiters : "");
        if (run > 0) {
            tokens.emplace_back(p, run);
            p += run;
            if (*p)
                ++p;  // the delimiter that ends the token
        } else {
            if (keepEmpty)
                tokens.emplace_back();
            ++p;
        }
    }
}

std::string ToLowerCase(const char* text)
{
    std::string lower = text ? text : "";
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool EndsWith(const char* text, const char* ending)
{
    if (!text || !ending)
        return false;
    const std::size_t length = std::strlen(text);
    const std::size_t endLength = std::strlen(ending);
    // The length test comes first, so the pointer cannot fall before text. An empty ending matches
    // any text.
    return length >= endLength && std::memcmp(text + length - endLength, ending, endLength) == 0;
}

void ReplaceChar(std::string& text, char from, char to)
{
    for (char& c : text)
        if (c == from)
            c = to;
}

void ReplaceChar(char* text, char from, char to)
{
    for (; text && *text; ++text)
        if (*text == from)
            *text = to;
}

// The result points into name and lives only as long as it does; "a." gives an empty extension,
// not null.
const char* GetFileExtension(const char* name)
{
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    return dot ? dot + 1 : nullptr;
}

std::uint32_t HostOrder32(std::uint32_t stored)
{
    // Both builds are little-endian hosts; a big-endian host would swap here.
    return stored;
}

}  // namespace OrvalisSDK
