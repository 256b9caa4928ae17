/*
 * Turns the text of one OBJ statement into one record at the end of a CObjStatementList: a header
 * with the kind and the lines and bytes it took, then the values of that kind. Parse picks the
 * kind by keyword, and the helpers walk a pointer along the line without copying it. Comments,
 * blank lines and unknown keywords give a record too, so that the importer's line and byte counts
 * stay right. CObjFormatImporter::Play reads the values back in the order written here, so the two
 * must change together.
 */
#include "threedio/obj/CObjLineParser.h"

#include "threedio/obj/ObjNumbers.h"

#include <cctype>
#include <cmath>

namespace OrvalisSDK {

namespace {

// Points into the line being parsed and is valid only as long as that buffer.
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
    // The cast matters for names with bytes above 127: isspace is undefined for negative values.
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(end[-1])))
        --end;
    return {begin, end};
}

const char* SkipToken(const char* p, const char* end)
{
    while (p < end && !IsSplit(*p))
        ++p;
    return p;
}

// Values of a statement: each token read as atof reads it; false when there are too few.
bool ReadFloats(const char*& p, const char* end, float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        while (p < end && IsSplit(*p))
            ++p;
        if (p >= end)
            return false;
        const char* stop = p;
        values[i] = static_cast<float>(ParseObjDouble(p, end, &stop));
        // Drops what is left of the token after the number, so "1.5abc" counts as the one value
        // 1.5. Tokens beyond count are not looked at.
        p = SkipToken(stop, end);
    }
    return true;
}

// One corner token from p: its fields split at the first and second "/" (the third runs to
// the token's end). A field read as strtol reads it, saturating beyond 32 bits; an empty
// field is absent.
const char* ParseCorner(const char* p, const char* end, CObjStatementList::CCorner& corner)
{
    // "7//3" gives the values 7, 0, 3 and present 5: bit 0 for the position, bit 2 for the normal.
    // A field without digits, as in "x/1", is present with value 0, which ResolveCorner turns
    // down.
    corner.value[0] = corner.value[1] = corner.value[2] = 0;
    corner.present = 0;
    for (int field = 0; field < 3; ++field) {
        if (p < end && !IsSplit(*p) && *p != '/') {
            corner.present |= std::uint8_t(1u << field);
            bool negative = false;
            if (*p == '+' || *p == '-')
                negative = *p++ == '-';
            std::int64_t value = 0;
            while (p < end && *p >= '0' && *p <= '9') {
                // Digits stop counting once the value reaches 2^40, so a long run cannot overflow
                // 64 bits; they are still stepped over. The value is then far beyond 32 bits and
                // is clamped below.
                if (value < (std::int64_t(1) << 40))
                    value = value * 10 + (*p - '0');
                ++p;
            }
            value = negative ? -value : value;
            corner.value[field] =
                value > INT32_MAX ? INT32_MAX : (value < INT32_MIN ? INT32_MIN : std::int32_t(value));
            // The rest of the field is not read.
            while (p < end && !IsSplit(*p) && (field == 2 || *p != '/'))
                ++p;
        }
        if (p >= end || IsSplit(*p))
            break;
        ++p;  // over the "/"
        if (field == 1 && (p >= end || IsSplit(*p)))
            break;
    }
    return SkipToken(p, end);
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
            // Normals are brought to length 1: 0 3 4 has length 5 and becomes 0 0.6 0.8. One of
            // length zero is kept as it is, since it cannot be divided.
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
        out.AddHeader(CObjStatementList::OBJ_FACE, lines, bytes);
        // The number of corners is known only after the last one, but the reader needs it first,
        // so its place is reserved here and filled in by Patch. A face without corners is recorded
        // with 0 and refused by PlayFace.
        const std::size_t countAt = out.AddPlaceholder(sizeof(std::uint32_t));
        std::uint32_t count = 0;
        CObjStatementList::CCorner corner;
        for (;;) {
            while (p < end && IsSplit(*p))
                ++p;
            if (p >= end)
                break;
            p = ParseCorner(p, end, corner);
            out.AddValue(corner);
            ++count;
        }
        out.Patch(countAt, count);
        return;
    }
    if (keyword.Is("g") || keyword.Is("s")) {
        CToken name;
        const bool hasName = NextToken(p, end, name);
        out.AddHeader(CObjStatementList::OBJ_GROUP, lines, bytes);
        // The flag tells the reader whether a text follows. Only the first word after the keyword
        // becomes the name.
        out.AddValue(std::uint8_t(hasName));
        if (hasName)
            out.AddText(name.begin, name.Length());
        return;
    }
    if (keyword.Is("mtllib") || keyword.Is("usemtl")) {
        // Takes the whole rest of the line, as these names may hold spaces.
        const CToken rest = RestOfLine(keyword.end, end);
        out.AddHeader(keyword.Is("mtllib") ? CObjStatementList::OBJ_MTLLIB : CObjStatementList::OBJ_USEMTL,
                      lines, bytes);
        out.AddText(rest.begin, rest.Length());
        return;
    }
    out.AddHeader(CObjStatementList::OBJ_NOTHING, lines, bytes);
}

}  // namespace OrvalisSDK
