#include "threedio/obj/CObjLineParser.h"

#include "threedio/obj/ObjNumbers.h"

#include <cctype>
#include <cmath>

namespace OrvalisSDK {

namespace {

struct CToken {
    const char* begin;
    const char* end;
    std::size_t Length() const { return std::size_t(end - begin); }
    bool Is(const char* word) const
    {
        const std::size_t n = std::strlen(word);
        return Length() == n && std::memcmp(begin, word, n) == 0;
    }
};

bool IsSplit(char c)
{
    return c == ' ' || c == '\t';
}

// The next token at or after p, or false at the end.
bool NextToken(const char*& p, const char* end, CToken& token)
{
    while (p < end && IsSplit(*p))
        ++p;
    if (p >= end)
        return false;
    token.begin = p;
    while (p < end && !IsSplit(*p))
        ++p;
    token.end = p;
    return true;
}

// The rest of the line after the keyword, with white space trimmed off both ends.
CToken RestOfLine(const char* afterKeyword, const char* end)
{
    const char* begin = afterKeyword;
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(end[-1])))
        --end;
    return {begin, end};
}

bool ReadFloats(const char*& p, const char* end, float* values, int count)
{
    CToken token;
    for (int i = 0; i < count; ++i) {
        if (!NextToken(p, end, token))
            return false;
        values[i] = static_cast<float>(ParseObjDouble(token.begin, token.end));
    }
    return true;
}

void ParseCorner(const CToken& token, CObjStatementList::CCorner& corner)
{
    corner.value[0] = corner.value[1] = corner.value[2] = 0;
    corner.present = 0;
    const char* fieldBegin = token.begin;
    for (int field = 0; field < 3; ++field) {
        const char* fieldEnd = fieldBegin;
        // The third field runs to the end of the token; the others end at a "/".
        while (fieldEnd < token.end && (field == 2 || *fieldEnd != '/'))
            ++fieldEnd;
        if (fieldEnd > fieldBegin) {
            bool hasDigits = false;
            corner.value[field] = ParseObjIndex(fieldBegin, fieldEnd, hasDigits);
            corner.present |= std::uint8_t(1u << field);
        }
        if (fieldEnd >= token.end)
            break;
        fieldBegin = fieldEnd + 1;  // over the "/"
    }
}

}  // namespace

void CObjLineParser::Parse(const char* line, std::size_t length, std::uint32_t lines, std::uint64_t bytes,
                           CObjStatementList& out)
{
    const char* end = line + length;
    const char* p = line;
    CToken keyword;
    if (length == 0 || line[0] == '#' || !NextToken(p, end, keyword)) {
        out.AddHeader(CObjStatementList::OBJ_NOTHING, lines, bytes);
        return;
    }
    float values[3];
    if (keyword.Is("v") || keyword.Is("vn")) {
        if (!ReadFloats(p, end, values, 3)) {
            out.AddHeader(CObjStatementList::OBJ_MALFORMED, lines, bytes);
            return;
        }
        const bool normal = keyword.Length() == 2;
        if (normal) {
            const float size =
                std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2]);
            if (size > 0) {
                values[0] /= size;
                values[1] /= size;
                values[2] /= size;
            }
        }
        out.AddHeader(normal ? CObjStatementList::OBJ_NORMAL : CObjStatementList::OBJ_POSITION, lines, bytes);
        out.AddValue(values);
        return;
    }
    if (keyword.Is("vt")) {
        if (!ReadFloats(p, end, values, 2)) {
            out.AddHeader(CObjStatementList::OBJ_MALFORMED, lines, bytes);
            return;
        }
        out.AddHeader(CObjStatementList::OBJ_TEXCOORD, lines, bytes);
        out.AddValue(values[0]);
        out.AddValue(values[1]);
        return;
    }
    if (keyword.Is("f")) {
        // Count first, so the record can state its size before its corners.
        std::uint32_t count = 0;
        CToken token;
        for (const char* q = p; NextToken(q, end, token);)
            ++count;
        out.AddHeader(CObjStatementList::OBJ_FACE, lines, bytes);
        out.AddValue(count);
        CObjStatementList::CCorner corner;
        while (NextToken(p, end, token)) {
            ParseCorner(token, corner);
            out.AddValue(corner);
        }
        return;
    }
    if (keyword.Is("g") || keyword.Is("s")) {
        CToken name;
        const bool hasName = NextToken(p, end, name);
        out.AddHeader(CObjStatementList::OBJ_GROUP, lines, bytes);
        out.AddValue(std::uint8_t(hasName));
        if (hasName)
            out.AddText(name.begin, name.Length());
        return;
    }
    if (keyword.Is("mtllib") || keyword.Is("usemtl")) {
        const CToken rest = RestOfLine(keyword.end, end);
        out.AddHeader(keyword.Is("mtllib") ? CObjStatementList::OBJ_MTLLIB : CObjStatementList::OBJ_USEMTL,
                      lines, bytes);
        out.AddText(rest.begin, rest.Length());
        return;
    }
    out.AddHeader(CObjStatementList::OBJ_NOTHING, lines, bytes);
}

}  // namespace OrvalisSDK
