/*
 * Reads a COLLADA document into linked records in two stages. Load and LoadText hand the bytes
 * piece by piece to Reader::Parse, which runs libxml2's push parser with hooks that enforce the
 * limits and divert the large number lists of meshes into CapturedList, while the rest becomes an
 * XML tree. Reader then walks that tree, fills the records and, as its last step, turns ids into
 * pointers, so a record may refer to one that comes later in the document. A failure in either
 * stage returns false with the error text set and the records empty.
 */
#include "threedio/collada/dom/CColladaDocument.h"
#include "threedio/collada/dom/CXmlPrepass.h"

#include "core/threads/ParallelFor.h"
#include "threedio/io/FileSystemUtilities.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace OrvalisSDK {

namespace {

// The bytes handed to the parser at a time: small enough to stay in the processor's caches.
constexpr size_t kPieceBytes = size_t(256) << 10;

// A malformed document: thrown inside the reader only, caught in Load.
struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Null is accepted and gives false, so callers can test a parent's parent without a check of their
// own. Only the element's name is compared; its namespace plays no part.
bool Is(const xmlNode* node, const char* name)
{
    return node != nullptr && node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

template <class F>
void ForChildren(const xmlNode* node, F&& f)
{
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            f(child);
        }
    }
}

// Null in gives null out, so lookups can be nested, as in FirstChild(FirstChild(node, "optics"),
// "technique_common"). Where an element repeats, the first one wins.
const xmlNode* FirstChild(const xmlNode* node, const char* name)
{
    if (node == nullptr) {
        return nullptr;
    }
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (Is(child, name)) {
            return child;
        }
    }
    return nullptr;
}

// libxml2 keeps an attribute's value as a list of child nodes, so their contents are joined. A
// missing attribute and an empty one both give an empty string; HasAttribute tells them apart.
std::string Attribute(const xmlNode* node, const char* name)
{
    for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        if (std::strcmp(reinterpret_cast<const char*>(attribute->name), name) == 0) {
            std::string value;
            for (const xmlNode* text = attribute->children; text != nullptr; text = text->next) {
                if (text->content != nullptr) {
                    value += reinterpret_cast<const char*>(text->content);
                }
            }
            return value;
        }
    }
    return std::string();
}

bool HasAttribute(const xmlNode* node, const char* name)
{
    for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        if (std::strcmp(reinterpret_cast<const char*>(attribute->name), name) == 0) {
            return true;
        }
    }
    return false;
}

bool IsSpace(char c)
{
    // ' ' and the five control characters '\t' '\n' '\v' '\f' '\r', which are contiguous: two
    // comparisons in the innermost loop of the number parsers.
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && IsSpace(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// The element's own character data (text and CDATA children), trimmed.
std::string Text(const xmlNode* node)
{
    std::string text;
    if (node == nullptr) {
        return text;
    }
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) &&
            child->content != nullptr) {
            text += reinterpret_cast<const char*>(child->content);
        }
    }
    return Trim(text);
}

// Calls f(begin, end) for each run of character data of the element, without copying it.
template <class F>
void ForTextRuns(const xmlNode* node, F&& f)
{
    // Each text or CDATA child is a run of its own, so a token cannot continue from one child into
    // the next: "12<!-- -->3" gives 12 and 3. The parser hooks end a captured run at the same
    // places, so both ways of reading give the same numbers.
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) &&
            child->content != nullptr) {
            const char* begin = reinterpret_cast<const char*>(child->content);
            f(begin, begin + std::strlen(begin));
        }
    }
}

// A decimal number in the common form (sign, up to 15 digits, a fraction, a small exponent) is read
// directly; anything else goes through the exact library conversion.
const char* ParseFloat(const char* p, const char* end, float& value)
{
    const char* start = p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    // The digits are gathered as one integer and the position of the decimal point as a power of
    // ten: "-12.50" gives mantissa 1250 and scale -2, which is 1250 / 100 = 12.5, then negated.
    uint64_t mantissa = 0;
    int digits = 0, scale = 0;
    while (p < end && static_cast<unsigned>(*p - '0') < 10) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        // Leading zeros do not count, because the mantissa is still 0: "0.00025" has 2 digits and
        // scale -5. With very many digits the mantissa may wrap around, but digits is then above
        // 15 and the value is not used.
        digits += mantissa != 0 ? 1 : 0;
        ++p;
    }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && static_cast<unsigned>(*p - '0') < 10) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            digits += mantissa != 0 ? 1 : 0;
            --scale;
            ++p;
        }
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* exponentStart = ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '-' || *p == '+')) {
            negativeExponent = *p == '-';
            ++p;
        }
        int exponent = 0;
        // Stopping once the exponent has reached 1000 keeps the integer from overflowing. A digit
        // left unread makes the plain test below fail, which sends the token to the library
        // conversion.
        while (p < end && static_cast<unsigned>(*p - '0') < 10 && exponent < 1000) {
            exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (p == exponentStart) {
            digits = 99;  // a bare "e": leave it to the exact conversion
        }
        scale += negativeExponent ? -exponent : exponent;
    }
    static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // The direct way needs the whole token consumed and something after the sign. At most 15
    // digits stay below 2^53, and powers of ten up to 1e22 are exact in a double, so both operands
    // are exact and the one multiplication or division rounds once before the result is narrowed
    // to float. Widening either bound would lose that.
    const bool plain = p > start && (p == end || IsSpace(*p)) && digits <= 15 && scale >= -22 &&
                       scale <= 22 && (p - start) > (negative || *start == '+' ? 1 : 0);
    if (plain) {
        const double magnitude = scale < 0 ? static_cast<double>(mantissa) / kPowers[-scale]
                                           : static_cast<double>(mantissa) * kPowers[scale];
        value = static_cast<float>(negative ? -magnitude : magnitude);
        return p;
    }
    // std::from_chars refuses a leading plus sign, so it is stepped over. The returned pointer
    // stands where the number ended: for "1.#QNAN" the value is 1 and the pointer rests on the
    // "#", which leaves the rest of the token to the caller.
    const char* from = start < end && *start == '+' ? start + 1 : start;
    const std::from_chars_result parsed = std::from_chars(from, end, value);
    // from_chars writes nothing when there is no number or when it lies outside the range of
    // float, as 1e50 does; the value is then set to 0, so the slot is always defined.
    if (parsed.ec != std::errc()) {
        value = 0.0f;
    }
    return parsed.ptr > from ? parsed.ptr : from;
}

// Set bits of a 16-bit mask (without a library call where the target has no population count).
size_t BitCount16(uint32_t bits)
{
    // Adds neighbouring fields in parallel: bits into pairs, pairs into groups of four, those into
    // bytes, and the two bytes into one. 0x8005 becomes 0x4005, 0x1002, 0x0102 and finally 3. The
    // last mask keeps five bits because the result can be 16.
    bits = bits - ((bits >> 1) & 0x5555u);
    bits = (bits & 0x3333u) + ((bits >> 2) & 0x3333u);
    bits = (bits + (bits >> 4)) & 0x0F0Fu;
    return (bits + (bits >> 8)) & 0x1Fu;
}

// The number of whitespace-separated tokens in [p, end): the places where a token starts, sixteen
// bytes at a time where SSE2 is there (counting must not cost as much as parsing).
size_t CountTokens(const char* p, const char* end)
{
    const size_t length = static_cast<size_t>(end - p);
    size_t count = 0;
    size_t i = 0;
    uint32_t afterSpace = 1;  // the run begins as if after white space
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i controls = _mm_set1_epi8('\r' - '\t');
    for (; i + 16 <= length; i += 16) {
        // After the tab is subtracted, the control characters that count as white space lie in 0
        // to 4 and every other byte is above that when read as unsigned. SSE2 has no unsigned byte
        // comparison, so "at most 4" is tested as min(x, 4) == x.
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i fromTab = _mm_sub_epi8(bytes, tab);
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, controls), fromTab);
        const __m128i space = _mm_or_si128(_mm_cmpeq_epi8(bytes, blank), control);
        const uint32_t spaces = static_cast<uint32_t>(_mm_movemask_epi8(space));
        // A token starts at a byte that is no space and follows one. In a block holding "1 23 4"
        // and then blanks, bits 1, 4 and 6 to 15 are spaces; shifting them up by one and adding
        // afterSpace leaves starts at bits 0, 2 and 5, so three tokens.
        const uint32_t starts = ~spaces & ((spaces << 1) | afterSpace) & 0xFFFFu;
        count += BitCount16(starts);
        // The last byte of the block decides whether the next block's first byte starts a token;
        // without it, a token lying across the border would be counted twice.
        afterSpace = (spaces >> 15) & 1u;
    }
#endif
    // Counts the last bytes that do not fill a block, or the whole run without SSE2, by the same
    // rule and with afterSpace carried over.
    for (; i < length; ++i) {
        const uint32_t space = IsSpace(p[i]) ? 1u : 0u;
        count += afterSpace & (space ^ 1u);
        afterSpace = space;
    }
    return count;
}

// Appends the values of one run of whitespace-separated tokens to out; parseRun(begin, end, to)
// writes one value per token to to, and returns false when a token is refused. The tokens are
// counted first so that the values are written in place, without growing the vector token by
// token; long runs (the arrays of large meshes) are cut at white space into pieces of about
// 256 KiB, counted and parsed on the worker pool by up to WorkerThreadCount() threads.
template <class Vector, class ParseRun>
bool ParseRunInPieces(const char* begin, const char* end, Vector& out, ParseRun parseRun)
{
    const size_t length = static_cast<size_t>(end - begin);
    // A run of 3 MiB makes 13 pieces for at most 4 threads; a run below 256 KiB stays one piece on
    // one thread. Having more pieces than threads lets a thread that finishes early take another.
    const size_t pieces = length / (size_t(1) << 18) + 1;
    const unsigned threads =
        static_cast<unsigned>(std::min<size_t>(WorkerThreadCount(), length / (size_t(1) << 20) + 1));
    std::vector<const char*> cuts{begin};
    for (size_t i = 1; i < pieces; ++i) {
        // Each cut moves forward from its even share to the next white space, so no token is
        // split. It never goes behind the previous cut: a token longer than a piece makes several
        // cuts meet, and the pieces between them are empty.
        const char* cut = std::max(cuts.back(), begin + length * i / pieces);
        while (cut < end && !IsSpace(*cut)) {
            ++cut;
        }
        cuts.push_back(cut);
    }
    cuts.push_back(end);
    // Each piece stores its count one slot further on, so the loop below can turn the counts into
    // start positions in place. With 5 values already in out and counts of 3 and 4, firsts becomes
    // 5, 8, 12, and the second piece writes from index 8.
    std::vector<size_t> firsts(pieces + 1, 0);
    ParallelFor(pieces, threads, [&](size_t i) { firsts[i + 1] = CountTokens(cuts[i], cuts[i + 1]); });
    firsts[0] = out.size();
    for (size_t i = 0; i < pieces; ++i) {
        firsts[i + 1] += firsts[i];
    }
    out.resize(firsts[pieces]);
    // One char a piece, not a bool: std::vector<bool> packs its elements into shared words, which
    // several threads must not write at once.
    std::vector<char> ok(pieces, 1);
    // The pieces write to separate ranges of out, so they need no lock. This relies on parseRun
    // writing exactly as many values as CountTokens counted, with both splitting tokens by
    // IsSpace. When a token is refused, out keeps its new size with values left unwritten, so the
    // caller must not use it.
    ParallelFor(pieces, threads,
                [&](size_t i) { ok[i] = parseRun(cuts[i], cuts[i + 1], out.data() + firsts[i]) ? 1 : 0; });
    return std::find(ok.begin(), ok.end(), 0) == ok.end();
}

// Writes one value for each token and never refuses one, so the result is always true. The caller
// must have room for as many values as CountTokens finds.
bool ParseFloatRun(const char* p, const char* end, float* out)
{
    while (true) {
        while (p < end && IsSpace(*p)) {
            ++p;
        }
        if (p >= end) {
            return true;
        }
        p = ParseFloat(p, end, *out++);
        // Skips what ParseFloat left of the token. Without this, "1.5abc" would be taken up again
        // at "abc", giving more values than were counted.
        while (p < end && !IsSpace(*p)) {
            ++p;
        }
    }
}

// Accepts digits with an optional plus sign. A minus sign, a fraction or trailing letters refuse
// the whole run, as an index cannot be guessed the way a bad float is replaced by 0.
bool ParseIndexRun(const char* p, const char* end, uint32_t* out)
{
    while (true) {
        while (p < end && IsSpace(*p)) {
            ++p;
        }
        if (p >= end) {
            return true;
        }
        if (*p == '+') {
            ++p;
        }
        const char* start = p;
        uint64_t value = 0;
        // The loop stops as soon as the value passes 32 bits, so the 64-bit sum cannot overflow
        // however long the token is. 4294967295 is accepted and 4294967296 is refused.
        while (p < end && static_cast<unsigned>(*p - '0') < 10 && value <= 0xFFFFFFFFu) {
            value = value * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        if (p == start || value > 0xFFFFFFFFu || (p < end && !IsSpace(*p))) {
            return false;
        }
        *out++ = static_cast<uint32_t>(value);
    }
}

// A number list of a mesh (float array, vertex counts, index list) read while the document is
// parsed, straight from the parser's character data: the large lists of a large mesh never become
// text nodes (each grown piece by piece) nor a copy of their own. Runs of character data (what one
// text node would hold) are parsed as they arrive; a token cut at the end of a piece waits in carry.
struct CapturedList {
    bool floats = false;
    bool refused = false;  // an index token that is not a non-negative 32-bit integer
    UninitialisedVector<float> floatValues;
    UninitialisedVector<uint32_t> indexValues;
    // The unfinished last token, kept as text until a blank or markup shows where it ends.
    std::string carry;

    // Whole tokens of [p, end), which begins and ends at token boundaries.
    void ParseTokens(const char* p, const char* end)
    {
        // A refused index list stays refused and later tokens are dropped. The refusal is only
        // noted here, because nothing may be thrown through the parser; ReadIndices raises the
        // error once parsing is over.
        if (floats) {
            ParseRunInPieces(p, end, floatValues, ParseFloatRun);
        } else if (!refused && !ParseRunInPieces(p, end, indexValues, ParseIndexRun)) {
            refused = true;
        }
    }

    void Feed(const char* p, const char* end)
    {
        // Completes a token cut by the piece border. "12 3" followed by "4 5" first parses 12 and
        // keeps "3"; the next call extends it to "34", parses that, and keeps "5". If the new
        // piece holds no blank at all, the token goes on and everything stays in carry.
        if (!carry.empty()) {
            const char* q = p;
            while (q < end && !IsSpace(*q)) {
                ++q;
            }
            carry.append(p, q);
            if (q == end) {
                return;
            }
            EndRun();
            p = q;
        }
        // Walks back from the end to the last blank. What lies before is whole tokens and is
        // parsed at once; the rest may go on in the next piece.
        const char* tail = end;
        while (tail > p && !IsSpace(tail[-1])) {
            --tail;
        }
        if (tail > p) {
            ParseTokens(p, tail);
        }
        carry.assign(tail, end);
    }

    // Where a run ends (markup follows), so does its last token.
    void EndRun()
    {
        if (!carry.empty()) {
            ParseTokens(carry.data(), carry.data() + carry.size());
            carry.clear();
        }
    }
};

using CapturedLists = std::unordered_map<const xmlNode*, CapturedList>;

// Whether node is a number list the records read: library_geometries/geometry/mesh/source/
// float_array, .../mesh/polylist/vcount, .../mesh/<primitive>/p and .../mesh/polygons/ph/p. The
// whole path is checked, so that an element of the same name in an <extra> keeps its text.
bool IsCapturedList(const xmlNode* node)
{
    // The parents are already linked when the start hook asks, since the tree builder has just
    // added the node.
    const xmlNode* parent = node->parent;
    if (parent == nullptr) {
        return false;
    }
    const xmlNode* mesh = nullptr;
    if (Is(node, "float_array")) {
        mesh = Is(parent, "source") ? parent->parent : nullptr;
    } else if (Is(node, "vcount")) {
        mesh = Is(parent, "polylist") ? parent->parent : nullptr;
    } else if (Is(node, "p")) {
        if (Is(parent, "ph")) {
            mesh = Is(parent->parent, "polygons") ? parent->parent->parent : nullptr;
        } else if (Is(parent, "triangles") || Is(parent, "polylist") || Is(parent, "polygons") ||
                   Is(parent, "tristrips") || Is(parent, "trifans") || Is(parent, "lines") ||
                   Is(parent, "linestrips")) {
            mesh = parent->parent;
        }
    }
    // Is gives false for null, so a node whose nearer parents did not match ends here. The test
    // that mesh is a "mesh" also makes reading its parent valid.
    if (!Is(mesh, "mesh") || !Is(mesh->parent, "geometry")) {
        return false;
    }
    const xmlNode* library = mesh->parent->parent;
    if (!Is(library, "library_geometries") || !Is(library->parent, "COLLADA")) {
        return false;
    }
    // COLLADA must be the top element, directly below the document node; the same path deeper
    // inside another element does not count.
    const xmlNode* document = library->parent->parent;
    return document != nullptr && document->type == XML_DOCUMENT_NODE;
}

// Parser state shared with the SAX hooks through the context's _private pointer.
struct ParseGuard {
    size_t elements = 0;
    size_t maxElements = 0;
    int maxDepth = 0;
    // Why the parse was stopped, empty as long as it was not. Parse reads it afterwards to choose
    // the error text, since the stopped parser by itself does not tell a limit from bad XML.
    std::string refusal;
    bool outOfMemory = false;
    // The tree builder's own hooks, called for everything not captured.
    startElementNsSAX2Func startElement = nullptr;
    endElementNsSAX2Func endElement = nullptr;
    charactersSAXFunc characters = nullptr;
    cdataBlockSAXFunc cdataBlock = nullptr;
    commentSAXFunc comment = nullptr;
    processingInstructionSAXFunc processingInstruction = nullptr;
    // The number list being read (else null) and every list read.
    const xmlNode* capturing = nullptr;
    // Points into captured and is set and reset together with capturing: either both are null or
    // both belong to the open list element.
    CapturedList* list = nullptr;
    CapturedLists captured;
    xmlParserCtxtPtr parser = nullptr;

    // Markup ends the run of character data before it.
    void EndRun()
    {
        if (list != nullptr) {
            Guarded([this] { list->EndRun(); });
        }
    }

    void Feed(const char* begin, size_t length)
    {
        Guarded([&] { list->Feed(begin, begin + length); });
    }

    // Nothing may be thrown through the parser: a failure stops it instead.
    template <class F>
    void Guarded(F&& f)
    {
        // The hooks are called from C code, which an exception must not cross. Clearing list and
        // capturing keeps any later hook call away from the list whose feeding failed.
        try {
            f();
        } catch (const std::exception&) {
            refusal = "out of memory reading the document";
            outOfMemory = true;
            list = nullptr;
            capturing = nullptr;
            xmlStopParser(parser);
        }
    }
};

ParseGuard& GuardOf(void* context)
{
    return *static_cast<ParseGuard*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

void GuardedStartElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                         int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                         const xmlChar** attributes)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    ParseGuard& guard = GuardOf(context);
    // The run is closed before anything else, while the list that owns it is still the current
    // one.
    guard.EndRun();
    // The limits are checked before the tree builder is called, so a refused element is never
    // added to the tree.
    if (++guard.elements > guard.maxElements) {
        guard.refusal = "too many elements";
        xmlStopParser(parser);
        return;
    }
    // nameNr is the parser's count of names on its stack of open elements. The bound also limits
    // the recursion of ReadNode, ReadExtraNode, IndexNodes and ResolveInstances, which go one call
    // deeper for each level of nesting.
    if (parser->nameNr > guard.maxDepth) {
        guard.refusal = "elements nested too deeply";
        xmlStopParser(parser);
        return;
    }
    guard.startElement(context, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted,
                       attributes);
    // The tree builder has made the new element the current node, so its place in the tree can be
    // tested. While a list is open no second one is started; an element inside a list is built as
    // usual and its text is not taken for numbers.
    if (guard.capturing == nullptr && parser->node != nullptr && IsCapturedList(parser->node)) {
        guard.Guarded([&] {
            // References to elements of a std::unordered_map survive rehashing, so the pointer
            // kept in the guard stays valid when further lists are added.
            CapturedList& list = guard.captured[parser->node];
            list.floats = Is(parser->node, "float_array");
            guard.list = &list;
            guard.capturing = parser->node;
        });
    }
}

void GuardedEndElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri)
{
    ParseGuard& guard = GuardOf(context);
    guard.EndRun();
    // The comparison comes before the call below, because the tree builder makes the parent the
    // current node when it closes the element.
    if (static_cast<xmlParserCtxtPtr>(context)->node == guard.capturing) {
        guard.capturing = nullptr;
        guard.list = nullptr;
    }
    guard.endElement(context, localname, prefix, uri);
}

void GuardedCharacters(void* context, const xmlChar* text, int length)
{
    ParseGuard& guard = GuardOf(context);
    // Character data is captured only when it belongs to the list element itself. Text of an
    // element nested inside the list goes to the tree.
    if (guard.capturing == nullptr || static_cast<xmlParserCtxtPtr>(context)->node != guard.capturing) {
        guard.characters(context, text, length);
    } else if (length > 0) {
        guard.Feed(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    }
}

// A CDATA section is a node of its own: a run of its own.
void GuardedCdataBlock(void* context, const xmlChar* text, int length)
{
    ParseGuard& guard = GuardOf(context);
    // Closing the run on both sides means that "12<![CDATA[3]]>" gives 12 and 3, not 123, just as
    // two separate nodes in the tree would.
    guard.EndRun();
    if (guard.capturing == nullptr || static_cast<xmlParserCtxtPtr>(context)->node != guard.capturing) {
        guard.cdataBlock(context, text, length);
        return;
    }
    if (length > 0) {
        guard.Feed(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    }
    guard.EndRun();
}

void GuardedComment(void* context, const xmlChar* text)
{
    ParseGuard& guard = GuardOf(context);
    guard.EndRun();
    guard.comment(context, text);
}

void GuardedProcessingInstruction(void* context, const xmlChar* target, const xmlChar* data)
{
    ParseGuard& guard = GuardOf(context);
    guard.EndRun();
    guard.processingInstruction(context, target, data);
}

// Entity declarations are what entity expansion attacks are made of; a COLLADA document has no use for them.
void RefuseEntity(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    // The declaration is not passed on to the tree builder. Character references and the entities
    // built into XML, such as "&lt;", need no declaration and still work.
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    static_cast<ParseGuard*>(parser->_private)->refusal = "the document declares entities";
    xmlStopParser(parser);
}

// Appends the numbers of a list to out: the captured list's own (taken: each list is read once),
// else those of the element's text. A float token keeps the number it begins with, or 0 (some
// writers put "1.#QNAN" where a number belongs); an integer token that does not read makes the
// document malformed.
template <class Vector>
void TakeList(Vector& from, Vector& out)
{
    // The first list is taken over by swapping, without a copy; a further one, as when a primitive
    // set has several "p" elements, is appended. The assignment below frees the source's memory at
    // once instead of at the end of the read.
    if (out.empty()) {
        out.swap(from);
    } else {
        out.insert(out.end(), from.begin(), from.end());
    }
    from = Vector();
}

void ReadFloats(const xmlNode* node, CapturedLists& captured, UninitialisedVector<float>& out)
{
    // A captured element has no text nodes of its own left, so its numbers must come from the map;
    // for an element that is not in the map they are read from the tree.
    const auto found = captured.find(node);
    if (found != captured.end()) {
        TakeList(found->second.floatValues, out);
        return;
    }
    ForTextRuns(node, [&](const char* p, const char* end) { ParseRunInPieces(p, end, out, ParseFloatRun); });
}

void ReadIndices(const xmlNode* node, CapturedLists& captured, UninitialisedVector<uint32_t>& out)
{
    const auto found = captured.find(node);
    bool ok = true;
    if (found != captured.end()) {
        // A refused list is noticed only here, so the document is called malformed only when an
        // index list is really read for a record.
        ok = !found->second.refused;
        TakeList(found->second.indexValues, out);
    } else {
        ForTextRuns(node, [&](const char* p, const char* end) {
            ok = ok && ParseRunInPieces(p, end, out, ParseIndexRun);
        });
    }
    if (!ok) {
        throw Malformed("an index list holds something other than non-negative integers");
    }
}

// The numbers of a small element (a colour, a transform, a single value): never a captured list.
std::vector<float> Floats(const xmlNode* node)
{
    std::vector<float> values;
    if (node != nullptr) {
        ForTextRuns(node,
                    [&](const char* p, const char* end) { ParseRunInPieces(p, end, values, ParseFloatRun); });
    }
    return values;
}

// The fallback applies when the element is missing or holds no token. A token that does not read
// as a number counts as 0, not as the fallback.
float FloatOf(const xmlNode* node, float fallback)
{
    const std::vector<float> values = Floats(node);
    return values.empty() ? fallback : values[0];
}

// The whole trimmed text must be one number that fits 32 bits: "3.0", "-1" and "+1" all make the
// document malformed. A missing or blank attribute gives the fallback.
uint32_t UnsignedAttribute(const xmlNode* node, const char* name, uint32_t fallback)
{
    const std::string text = Trim(Attribute(node, name));
    if (text.empty()) {
        return fallback;
    }
    uint32_t value = 0;
    const std::from_chars_result parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) {
        throw Malformed(std::string("attribute ") + name + " is not a non-negative integer");
    }
    return value;
}

// "#id" -> "id"; anything else unchanged (an id written without the hash is accepted).
std::string LocalId(const std::string& url)
{
    return !url.empty() && url[0] == '#' ? url.substr(1) : url;
}

}  // namespace

// Builds the records from the parsed tree: libraries first, references resolved once all are read.
class CColladaDocument::Reader {
public:
    Reader(CColladaDocument& document, CapturedLists& captured) : m_doc(document), m_captured(captured) {}

    // The next piece of the document's bytes (size 0 at its end); -1 when they cannot be read.
    using Pieces = std::function<std::ptrdiff_t(const char*& piece)>;
    // Parses the document whose bytes come in pieces and builds its records; false with the
    // document's error set. The parser copies each piece as it comes and lets go of what it has
    // read, so it never holds a copy of the whole document.
    static bool Parse(CColladaDocument& doc, const std::string& path, const ColladaLimits& limits,
                      const Pieces& next);

    // The libraries may come in any order. What depends on other elements is only noted on the
    // way: visual scenes as tree nodes, links as id strings. The noted nodes are valid while the
    // XML tree lives, and Parse frees it only after this method has ended.
    void Read(const xmlNode* root)
    {
        if (!Is(root, "COLLADA")) {
            throw Malformed("the top element is not COLLADA");
        }
        ForChildren(root, [&](const xmlNode* child) {
            if (Is(child, "asset")) {
                ReadAsset(child);
            } else if (Is(child, "library_images")) {
                ForChildren(child, [&](const xmlNode* n) {
                    if (Is(n, "image")) {
                        ReadImage(n);
                    }
                });
            } else if (Is(child, "library_effects")) {
                ForChildren(child, [&](const xmlNode* n) {
                    if (Is(n, "effect")) {
                        ReadEffect(n);
                    }
                });
            } else if (Is(child, "library_materials")) {
                m_doc.m_hasMaterialLibrary = true;
                ForChildren(child, [&](const xmlNode* n) {
                    if (Is(n, "material")) {
                        ReadMaterial(n);
                    }
                });
            } else if (Is(child, "library_geometries")) {
                ForChildren(child, [&](const xmlNode* n) {
                    if (Is(n, "geometry")) {
                        ReadGeometry(n);
                    }
                });
            } else if (Is(child, "library_cameras")) {
                ForChildren(child, [&](const xmlNode* n) {
                    if (Is(n, "camera")) {
                        ReadCamera(n);
                    }
                });
            } else if (Is(child, "library_nodes")) {
                ForChildren(child, [&](const xmlNode* n) {
                    if (Is(n, "node")) {
                        // The node is added first and filled in place. It lives on the heap, so
                        // its address stays the same when more library nodes are added.
                        m_doc.m_libraryNodes.push_back(std::make_unique<ColladaNode>());
                        ReadNode(n, *m_doc.m_libraryNodes.back());
                    }
                });
            } else if (Is(child, "library_visual_scenes")) {
                ForChildren(child, [&](const xmlNode* n) {
                    if (Is(n, "visual_scene")) {
                        m_visualScenes.push_back(n);
                    }
                });
            } else if (Is(child, "scene")) {
                if (const xmlNode* instance = FirstChild(child, "instance_visual_scene")) {
                    m_sceneUrl = LocalId(Attribute(instance, "url"));
                }
            }
        });
        // The scene element, which names the visual scene to use, may follow the library, so the
        // choice waits until all children were seen. Resolve must come after it, because it
        // indexes the nodes of the chosen scene as well.
        ReadVisualScene();
        Resolve();
    }

private:
    void ReadAsset(const xmlNode* node)
    {
        ColladaAsset& asset = m_doc.m_asset;
        ForChildren(node, [&](const xmlNode* child) {
            if (Is(child, "contributor")) {
                if (const xmlNode* tool = FirstChild(child, "authoring_tool")) {
                    asset.authoringTools.push_back(Text(tool));
                }
            } else if (Is(child, "unit") && HasAttribute(child, "meter")) {
                const std::string text = Trim(Attribute(child, "meter"));
                double value = 0.0;
                // Only the beginning of the text has to be a number. If it is not, hasUnit stays
                // as it was, so a reader can tell that no usable unit was given.
                const std::from_chars_result parsed =
                    std::from_chars(text.data(), text.data() + text.size(), value);
                if (parsed.ec == std::errc()) {
                    asset.hasUnit = true;
                    asset.unitInMetres = value;
                }
            } else if (Is(child, "up_axis")) {
                const std::string axis = Text(child);
                const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
                // An unknown axis name gives null and leaves both the flag and the vector
                // untouched.
                const double* up = axis == "X_UP" ? x : axis == "Z_UP" ? z : axis == "Y_UP" ? y : nullptr;
                if (up != nullptr) {
                    asset.hasUpAxis = true;
                    std::memcpy(asset.up, up, sizeof(asset.up));
                }
            }
        });
    }

    void ReadImage(const xmlNode* node)
    {
        auto image = std::make_unique<ColladaImage>();
        image->id = Attribute(node, "id");
        const xmlNode* init = FirstChild(node, "init_from");
        if (init != nullptr && FirstChild(init, "ref") != nullptr) {
            init = FirstChild(init, "ref");  // the later schema's form
        }
        image->initFrom = Text(init);
        if (!image->initFrom.empty()) {
            const CColladaUri uri(image->initFrom, m_doc.m_folder);
            image->path = uri.Path();
            image->writtenPath = uri.WrittenPath();
        }
        m_doc.m_images.push_back(std::move(image));
    }

    // ---- effects ----
    struct EffectParams {
        std::map<std::string, std::string> surfaceImage;  // surface sid -> image id
        std::map<std::string, std::pair<std::string, ColladaSampler>>
            samplers;  // sid -> (surface sid, states)
    };

    // A sid defined again replaces the earlier entry. Callers read the outer scope first and the
    // inner one later, so the innermost definition wins.
    void ReadNewParams(const xmlNode* scope, EffectParams& params)
    {
        ForChildren(scope, [&](const xmlNode* param) {
            if (!Is(param, "newparam")) {
                return;
            }
            const std::string sid = Attribute(param, "sid");
            if (const xmlNode* surface = FirstChild(param, "surface")) {
                params.surfaceImage[sid] = Text(FirstChild(surface, "init_from"));
            }
            const xmlNode* sampler = FirstChild(param, "sampler2D");
            if (sampler == nullptr) {
                sampler = FirstChild(param, "samplerRECT");
            }
            if (sampler != nullptr) {
                ColladaSampler states;
                states.wrapS = Text(FirstChild(sampler, "wrap_s"));
                states.wrapT = Text(FirstChild(sampler, "wrap_t"));
                states.minFilter = Text(FirstChild(sampler, "minfilter"));
                states.magFilter = Text(FirstChild(sampler, "magfilter"));
                params.samplers[sid] = {Text(FirstChild(sampler, "source")), states};
            }
        });
    }

    // A missing element leaves the channel at its defaults. A texture name is followed in up to
    // two steps: texture "s" finds sampler "s" with source "surf", and surface "surf" holds image
    // id "img", so "img" is noted for Resolve.
    void ReadChannel(const xmlNode* node, ColladaChannel& channel, const EffectParams& params)
    {
        if (node == nullptr) {
            return;
        }
        ForChildren(node, [&](const xmlNode* child) {
            if (Is(child, "color")) {
                const std::vector<float> values = Floats(child);
                channel.hasColour = true;
                // A colour with fewer than four numbers keeps the channel's defaults for the rest,
                // and numbers beyond the fourth are ignored.
                for (size_t i = 0; i < 4 && i < values.size(); ++i) {
                    channel.colour[i] = values[i];
                }
            } else if (Is(child, "texture")) {
                ColladaTexture texture;
                texture.texcoord = Attribute(child, "texcoord");
                const std::string name = Attribute(child, "texture");
                std::string imageId = name;  // some writers name the image itself
                const auto sampler = params.samplers.find(name);
                if (sampler != params.samplers.end()) {
                    texture.hasSampler = true;
                    texture.sampler = sampler->second.second;
                    const auto surface = params.surfaceImage.find(sampler->second.first);
                    // Without a surface of that name, the sampler's source is itself taken as the
                    // image id.
                    imageId = surface != params.surfaceImage.end() ? surface->second : sampler->second.first;
                }
                // The channel is kept by address and the texture by index. The effect sits on the
                // heap, so its channels do not move, but the list of textures may still grow and
                // move its elements.
                m_textureImages.push_back({&channel, channel.textures.size(), imageId});
                channel.textures.push_back(texture);
            }
        });
    }

    void ReadEffect(const xmlNode* node)
    {
        m_doc.m_effects.push_back(std::make_unique<ColladaEffect>());
        ColladaEffect& effect = *m_doc.m_effects.back();
        effect.id = Attribute(node, "id");
        EffectParams params;
        // The parameters are read before the children are walked, so a profile can use one that
        // stands after it in the effect. Only the first common profile is read.
        ReadNewParams(node, params);
        ForChildren(node, [&](const xmlNode* child) {
            if (Is(child, "extra")) {
                ReadExtra(child, effect.extra);
            } else if (Is(child, "profile_COMMON") && !effect.hasCommonProfile) {
                effect.hasCommonProfile = true;
                ReadCommonProfile(child, effect.common, params);
            }
        });
    }

    // params is a copy on purpose of scope: what the profile and its technique add does not leak
    // back into the effect.
    void ReadCommonProfile(const xmlNode* profileNode, ColladaCommonProfile& profile, EffectParams params)
    {
        ReadNewParams(profileNode, params);
        // The profile's own extras are stored before those of its technique. ReadDoubleSided takes
        // the first technique that has the key, so a value at profile level comes before one
        // further in.
        ForChildren(profileNode, [&](const xmlNode* child) {
            if (Is(child, "extra")) {
                ReadExtra(child, profile.extra);
            }
        });
        const xmlNode* technique = FirstChild(profileNode, "technique");
        if (technique == nullptr) {
            return;
        }
        ReadNewParams(technique, params);
        ForChildren(technique, [&](const xmlNode* child) {
            if (Is(child, "extra")) {
                ReadExtra(child, profile.extra);
                return;
            }
            const bool known =
                Is(child, "constant") || Is(child, "lambert") || Is(child, "phong") || Is(child, "blinn");
            if (!known) {
                return;
            }
            // The constant, lambert and blinn models are named by their tests and phong is what
            // remains after the check above. If several models are present, the later one
            // overwrites the scalar values of the earlier.
            profile.lighting = Is(child, "constant")  ? ColladaLighting::Constant
                               : Is(child, "lambert") ? ColladaLighting::Lambert
                               : Is(child, "blinn")   ? ColladaLighting::Blinn
                                                      : ColladaLighting::Phong;
            ReadChannel(FirstChild(child, "emission"), profile.emission, params);
            ReadChannel(FirstChild(child, "ambient"), profile.ambient, params);
            ReadChannel(FirstChild(child, "diffuse"), profile.diffuse, params);
            ReadChannel(FirstChild(child, "specular"), profile.specular, params);
            // FirstChild passes null through, so a missing element at either level ends in
            // FloatOf's fallback: 0 for shininess, 1 for the index of refraction and for
            // transparency.
            profile.shininess = FloatOf(FirstChild(FirstChild(child, "shininess"), "float"), 0.0f);
            profile.indexOfRefraction =
                FloatOf(FirstChild(FirstChild(child, "index_of_refraction"), "float"), 1.0f);
            if (const xmlNode* transparent = FirstChild(child, "transparent")) {
                // Only the exact text "RGB_ZERO" selects that mode; a missing attribute or any
                // other text gives AOne.
                profile.opaque = Attribute(transparent, "opaque") == "RGB_ZERO" ? ColladaOpaque::RgbZero
                                                                                : ColladaOpaque::AOne;
                ReadChannel(transparent, profile.transparent, params);
            }
            profile.transparency = FloatOf(FirstChild(FirstChild(child, "transparency"), "float"), 1.0f);
        });
    }

    void ReadMaterial(const xmlNode* node)
    {
        auto material = std::make_unique<ColladaMaterial>();
        material->id = Attribute(node, "id");
        ForChildren(node, [&](const xmlNode* child) {
            if (Is(child, "instance_effect")) {
                // The raw pointer stays valid after the unique_ptr is moved into the document,
                // because the material itself does not move. With several effects listed, Resolve
                // works through them in order and the last one stays.
                m_materialEffects.push_back({material.get(), LocalId(Attribute(child, "url"))});
            } else if (Is(child, "extra")) {
                ReadExtra(child, material->extra);
            }
        });
        m_doc.m_materials.push_back(std::move(material));
    }

    // ---- extra ----
    void ReadExtraNode(const xmlNode* node, ColladaExtraNode& out)
    {
        out.name = reinterpret_cast<const char*>(node->name);
        out.content = Text(node);
        for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
            const char* name = reinterpret_cast<const char*>(attribute->name);
            out.attributes.emplace_back(name, Attribute(node, name));
        }
        ForChildren(node, [&](const xmlNode* child) {
            // The child is added first and filled in place; the recursion adds only to that
            // child's own lists, so the reference to it remains valid meanwhile.
            out.children.emplace_back();
            ReadExtraNode(child, out.children.back());
        });
    }

    void ReadExtra(const xmlNode* node, ColladaExtra& extra)
    {
        if (HasAttribute(node, "type")) {
            return;  // only the untyped extra carries data we read
        }
        ForChildren(node, [&](const xmlNode* technique) {
            if (!Is(technique, "technique")) {
                return;
            }
            // Techniques from several extra elements are collected in one list in document order,
            // which is the order in which lookups search them.
            extra.techniques.emplace_back();
            ColladaTechnique& out = extra.techniques.back();
            out.profile = Attribute(technique, "profile");
            ForChildren(technique, [&](const xmlNode* child) {
                out.nodes.emplace_back();
                ReadExtraNode(child, out.nodes.back());
            });
        });
    }

    // ---- geometry ----
    void ReadSource(const xmlNode* node, ColladaSource& source)
    {
        source.id = Attribute(node, "id");
        const xmlNode* array = FirstChild(node, "float_array");
        const xmlNode* accessor = FirstChild(FirstChild(node, "technique_common"), "accessor");
        if (array == nullptr || accessor == nullptr) {
            return;  // names, integers or a source without accessor: nothing the importer reads
        }
        UninitialisedVector<float> values;
        ReadFloats(array, m_captured, values);
        // The three values are held in 64 bits: even with all of them at the 32-bit maximum,
        // offset + count * stride stays below 2^64, so the range check below cannot wrap.
        const uint64_t count = UnsignedAttribute(accessor, "count", 0);
        const uint64_t stride = UnsignedAttribute(accessor, "stride", 1);
        const uint64_t offset = UnsignedAttribute(accessor, "offset", 0);
        // Without this test a stride of 0 would pass the range check with any count, since count *
        // 0 asks for no values at all.
        if (stride == 0 && count > 0) {
            throw Malformed("source " + source.id + " has a stride of 0");
        }
        if (offset + count * stride > values.size()) {
            throw Malformed("source " + source.id + " reads past the end of its array");
        }
        source.stride = static_cast<uint32_t>(stride);
        source.count = static_cast<uint32_t>(count);
        // When the accessor covers the array exactly, the values are moved without a copy.
        // Otherwise only its part is copied: offset 3, count 4 and stride 3 over 24 values take
        // those from index 3 up to 15, so readers of a source never have to deal with the offset.
        if (offset == 0 && values.size() == count * stride) {
            source.values = std::move(values);
        } else {
            source.values.assign(values.begin() + static_cast<std::ptrdiff_t>(offset),
                                 values.begin() + static_cast<std::ptrdiff_t>(offset + count * stride));
        }
    }

    // An input as written, its source still an id. Inputs of the "vertices" element have no offset
    // or set of their own and hold 0 there; they take both from the VERTEX input that refers to
    // them.
    struct RawInput {
        std::string semantic;
        std::string source;
        uint32_t offset = 0;
        uint32_t set = 0;
    };

    static ColladaSemantic SemanticOf(const std::string& name)
    {
        if (name == "POSITION") {
            return ColladaSemantic::Position;
        }
        if (name == "NORMAL") {
            return ColladaSemantic::Normal;
        }
        if (name == "TEXCOORD") {
            return ColladaSemantic::TexCoord;
        }
        return ColladaSemantic::Other;
    }

    void ReadGeometry(const xmlNode* node)
    {
        m_doc.m_geometries.push_back(std::make_unique<ColladaGeometry>());
        ColladaGeometry& geometry = *m_doc.m_geometries.back();
        geometry.id = Attribute(node, "id");
        ForChildren(node, [&](const xmlNode* child) {
            if (Is(child, "extra")) {
                ReadExtra(child, geometry.extra);
            } else if (Is(child, "mesh") && !geometry.hasMesh) {
                geometry.hasMesh = true;
                ReadMesh(child, geometry.mesh);
            }
        });
    }

    void ReadMesh(const xmlNode* node, ColladaMesh& mesh)
    {
        // The mesh is walked several times, so that every source and the vertices element are
        // known before the first primitive set is read, whatever their order in the document.
        size_t sourceCount = 0;
        ForChildren(node, [&](const xmlNode* child) { sourceCount += Is(child, "source") ? 1 : 0; });
        mesh.sources.resize(sourceCount);  // sized once: inputs point into it
        std::map<std::string, const ColladaSource*> sources;
        size_t next = 0;
        ForChildren(node, [&](const xmlNode* child) {
            if (Is(child, "source")) {
                ReadSource(child, mesh.sources[next]);
                // If two sources share an id, emplace keeps the first, and inputs naming that id
                // get that one.
                sources.emplace(mesh.sources[next].id, &mesh.sources[next]);
                ++next;
            }
        });
        std::vector<RawInput> vertices;
        if (const xmlNode* vertexNode = FirstChild(node, "vertices")) {
            ForChildren(vertexNode, [&](const xmlNode* input) {
                if (Is(input, "input")) {
                    vertices.push_back(
                        {Attribute(input, "semantic"), LocalId(Attribute(input, "source")), 0, 0});
                }
            });
        }
        ForChildren(node, [&](const xmlNode* child) {
            if (Is(child, "triangles") || Is(child, "polylist") || Is(child, "polygons") ||
                Is(child, "tristrips") || Is(child, "trifans") || Is(child, "lines") ||
                Is(child, "linestrips")) {
                mesh.primitiveSets.emplace_back();
                ReadPrimitiveSet(child, mesh.primitiveSets.back(), vertices, sources);
            }
        });
    }

    void ReadPrimitiveSet(const xmlNode* node, ColladaPrimitiveSet& set,
                          const std::vector<RawInput>& vertices,
                          const std::map<std::string, const ColladaSource*>& sources)
    {
        set.materialSymbol = Attribute(node, "material");
        std::vector<RawInput> inputs;
        uint32_t tupleSize = 0;
        ForChildren(node, [&](const xmlNode* child) {
            if (Is(child, "input")) {
                RawInput input{Attribute(child, "semantic"), LocalId(Attribute(child, "source")),
                               UnsignedAttribute(child, "offset", 0), UnsignedAttribute(child, "set", 0)};
                // The bound keeps offset + 1 from overflowing and limits the tuple size, which
                // sets the length of largestIndex whatever amount of index data follows.
                if (input.offset >= 65536) {
                    throw Malformed("an input offset is out of range");
                }
                // A tuple is as long as the highest offset needs: offsets 0, 1 and 1 make tuples
                // of 2 indices, so "0 0 1 1 2 2" holds three corners. Inputs the importer later
                // drops count here too, or every index after them would be read from the wrong
                // place.
                tupleSize = std::max(tupleSize, input.offset + 1);
                inputs.push_back(input);
            } else if (Is(child, "extra")) {
                ReadExtra(child, set.extra);
            }
        });
        // Line sets keep their type, material and extra data, but their indices are not read.
        if (Is(node, "lines") || Is(node, "linestrips")) {
            set.type = ColladaPrimitiveType::Lines;
            return;
        }
        if (tupleSize == 0) {
            return;  // no inputs: a set with nothing to draw
        }
        // Tuples of the index data and the triangle corners over them, as tuple numbers.
        UninitialisedVector<uint32_t>& p = set.tuples;
        UninitialisedVector<uint32_t>& corners = set.corners;
        // Tells how many tuples have been read and refuses a list that stops in the middle of one.
        // For sets with several lists it runs around each, so a remainder in one cannot be made up
        // by the next.
        auto tuplesSoFar = [&]() -> uint64_t {
            if (p.size() % tupleSize != 0) {
                throw Malformed("an index list does not hold whole vertices");
            }
            return p.size() / tupleSize;
        };
        // The largest index at each offset over the tuples the triangles use, read where the
        // tuples lie in order rather than through the corners.
        std::vector<uint32_t>& largest = set.largestIndex;
        largest.assign(tupleSize, 0);
        // Only tuples that end up in a triangle are scanned. An index in a skipped polygon of one
        // or two vertices therefore does not raise the maximum.
        auto useTuples = [&](uint64_t first, uint64_t n) {
            const uint32_t* tuple = p.data() + first * tupleSize;
            const uint32_t* const last = tuple + n * tupleSize;
            for (; tuple < last; tuple += tupleSize) {
                for (uint32_t o = 0; o < tupleSize; ++o) {
                    largest[o] = std::max(largest[o], tuple[o]);
                }
            }
        };
        // Cuts a polygon of n vertices into n - 2 triangles that share its first vertex: five
        // vertices from tuple 10 give (10, 11, 12), (10, 12, 13) and (10, 13, 14). The order of
        // the vertices keeps the winding.
        auto fan = [&](uint64_t first, uint64_t n) {
            if (n < 3) {
                return;
            }
            useTuples(first, n);
            const size_t at = corners.size();
            corners.resize(at + 3 * static_cast<size_t>(n - 2));
            uint32_t* to = corners.data() + at;
            for (uint64_t k = 1; k + 1 < n; ++k) {
                *to++ = static_cast<uint32_t>(first);
                *to++ = static_cast<uint32_t>(first + k);
                *to++ = static_cast<uint32_t>(first + k + 1);
            }
        };
        if (Is(node, "triangles")) {
            if (const xmlNode* list = FirstChild(node, "p")) {
                ReadIndices(list, m_captured, p);
            }
            const uint64_t tuples = tuplesSoFar();
            // Tuples left over after the last whole triangle are dropped: 8 tuples make 6 corners.
            // The corners of plain triangles are just the tuple numbers in order.
            corners.resize(tuples - tuples % 3);
            for (size_t i = 0; i < corners.size(); ++i) {
                corners[i] = static_cast<uint32_t>(i);
            }
            useTuples(0, corners.size());
        } else if (Is(node, "polylist")) {
            UninitialisedVector<uint32_t> counts;
            if (const xmlNode* vcount = FirstChild(node, "vcount")) {
                ReadIndices(vcount, m_captured, counts);
            }
            if (const xmlNode* list = FirstChild(node, "p")) {
                ReadIndices(list, m_captured, p);
            }
            const uint64_t tuples = tuplesSoFar();
            // The first pass checks the counts and adds up the corners before anything is written,
            // since the second pass writes through a bare pointer. Tuples beyond the last counted
            // polygon are ignored.
            uint64_t first = 0, fanCorners = 0;
            for (uint32_t n : counts) {
                if (first + n > tuples) {
                    throw Malformed("a polygon list counts more vertices than it holds");
                }
                first += n;
                fanCorners += n > 2 ? 3 * (uint64_t(n) - 2) : 0;
            }
            // At most three corners a tuple read, so the size is bounded by the data present. The
            // polygons lie one after another: the tuples they use are scanned in runs, not one by one.
            corners.resize(static_cast<size_t>(fanCorners));
            uint32_t* to = corners.data();
            // With counts 4, 2 and 3, the first polygon uses tuples 0 to 3 and the second is
            // skipped. The third starts at 6, not at usedTo 4, so 0 to 3 are scanned and a new run
            // begins, which the call after the loop scans as 6 to 8. Neighbouring polygons form
            // one run.
            uint64_t usedFrom = 0, usedTo = 0;
            first = 0;
            for (uint32_t n : counts) {
                if (n >= 3) {
                    if (first != usedTo) {
                        useTuples(usedFrom, usedTo - usedFrom);
                        usedFrom = first;
                    }
                    usedTo = first + n;
                    for (uint32_t k = 1; k + 1 < n; ++k) {
                        *to++ = static_cast<uint32_t>(first);
                        *to++ = static_cast<uint32_t>(first + k);
                        *to++ = static_cast<uint32_t>(first + k + 1);
                    }
                }
                first += n;
            }
            useTuples(usedFrom, usedTo - usedFrom);
        } else {
            const bool strips = Is(node, "tristrips");
            const bool fans = Is(node, "trifans");
            ForChildren(node, [&](const xmlNode* child) {
                const xmlNode* list = Is(child, "p")    ? child
                                      : Is(child, "ph") ? FirstChild(child, "p")
                                                        : nullptr;
                if (list == nullptr) {
                    return;  // holes of a polygon are not cut out
                }
                // The tuples before this list belong to earlier ones, so each list starts counting
                // at first and no triangle joins the vertices of two lists.
                const uint64_t first = tuplesSoFar();
                ReadIndices(list, m_captured, p);
                const uint64_t n = tuplesSoFar() - first;
                if (strips) {
                    if (n >= 3) {
                        useTuples(first, n);
                    }
                    // Each further vertex makes a triangle with the two before it. Odd triangles
                    // swap their first two corners so that all face the same way: four vertices
                    // give (0, 1, 2) and (2, 1, 3). Fewer than three vertices give none.
                    for (uint64_t k = 0; k + 2 < n; ++k) {
                        const uint64_t a = first + k + (k % 2 ? 1 : 0), b = first + k + (k % 2 ? 0 : 1);
                        corners.push_back(static_cast<uint32_t>(a));
                        corners.push_back(static_cast<uint32_t>(b));
                        corners.push_back(static_cast<uint32_t>(first + k + 2));
                    }
                } else {
                    (void)fans;
                    fan(first, n);
                }
            });
        }
        // The tuple numbers above were cast to 32 bits, which holds only within this bound, so the
        // check must come before the set is used. There is at most one triangle for each tuple, so
        // triangleCount fits as well.
        if (p.size() > std::numeric_limits<uint32_t>::max()) {
            throw Malformed("a primitive set is too large");
        }
        set.triangleCount = static_cast<uint32_t>(corners.size() / 3);
        set.tupleSize = tupleSize;
        auto addInput = [&](ColladaSemantic semantic, const std::string& name, const std::string& sourceId,
                            uint32_t offset, uint32_t setNumber) {
            ColladaInput input;
            input.semantic = semantic;
            input.semanticName = name;
            input.set = setNumber;
            input.offset = offset;
            // An unknown source id leaves a null pointer and is not an error here, so users of an
            // input must test its source.
            const auto found = sources.find(sourceId);
            input.source = found != sources.end() ? found->second : nullptr;
            set.inputs.push_back(std::move(input));
        };
        for (const RawInput& input : inputs) {
            // One VERTEX input expands into an input for each known semantic of the "vertices"
            // element. With POSITION and NORMAL there and VERTEX at offset 0, two inputs result
            // that both read the index at offset 0.
            if (input.semantic == "VERTEX") {
                for (const RawInput& vertex : vertices) {
                    const ColladaSemantic semantic = SemanticOf(vertex.semantic);
                    if (semantic != ColladaSemantic::Other) {
                        addInput(semantic, vertex.semantic, vertex.source, input.offset, input.set);
                    }
                }
            } else {
                const ColladaSemantic semantic = SemanticOf(input.semantic);
                // Position is accepted only through VERTEX; a POSITION input written directly in
                // the primitive set is skipped.
                if (semantic == ColladaSemantic::Normal || semantic == ColladaSemantic::TexCoord) {
                    addInput(semantic, input.semantic, input.source, input.offset, input.set);
                }
            }
        }
    }

    // ---- cameras ----
    void ReadCamera(const xmlNode* node)
    {
        auto camera = std::make_unique<ColladaCamera>();
        camera->id = Attribute(node, "id");
        const xmlNode* common = FirstChild(FirstChild(node, "optics"), "technique_common");
        // A perspective projection is preferred if both kinds are present. Without either, the
        // camera is still kept, with the record's default values.
        const xmlNode* projection = FirstChild(common, "perspective");
        camera->perspective = projection != nullptr;
        if (projection == nullptr) {
            projection = FirstChild(common, "orthographic");
        }
        if (projection != nullptr) {
            const xmlNode* xfov = FirstChild(projection, "xfov");
            const xmlNode* yfov = FirstChild(projection, "yfov");
            const xmlNode* aspect = FirstChild(projection, "aspect_ratio");
            camera->znear = FloatOf(FirstChild(projection, "znear"), camera->znear);
            camera->zfar = FloatOf(FirstChild(projection, "zfar"), camera->zfar);
            // The angles are full openings in degrees, while the tangent needs half of that in
            // radians: 60 * pi / 360 is 30 degrees in radians. Twice this factor converts plain
            // degrees, as used in the divisions below.
            const double radians = 3.14159265358979323846 / 360.0;  // half angle in degrees -> radians
            if (xfov != nullptr) {
                camera->xfov = FloatOf(xfov, camera->xfov);
            }
            if (yfov != nullptr) {
                camera->yfov = FloatOf(yfov, camera->yfov);
            }
            // A written aspect ratio wins. Otherwise it follows from both angles as the ratio of
            // the half-angle tangents, not of the angles, and is 1 when the vertical tangent is 0.
            if (aspect != nullptr) {
                camera->aspectRatio = FloatOf(aspect, 1.0f);
            } else if (xfov != nullptr && yfov != nullptr) {
                const double ty = std::tan(camera->yfov * radians);
                camera->aspectRatio =
                    ty != 0.0 ? static_cast<float>(std::tan(camera->xfov * radians) / ty) : 1.0f;
            }
            // The missing angle is derived from the other one and the aspect ratio: yfov 90 with
            // ratio 2 gives 2 * atan(2 * 1), about 126.9 degrees. This has to follow the aspect
            // ratio's own step, and the reverse direction is skipped for a ratio of 0, which it
            // would divide by.
            if (xfov == nullptr && yfov != nullptr) {
                camera->xfov = static_cast<float>(
                    2.0 * std::atan(camera->aspectRatio * std::tan(camera->yfov * radians)) /
                    (2.0 * radians));
            } else if (yfov == nullptr && xfov != nullptr && camera->aspectRatio != 0.0f) {
                camera->yfov = static_cast<float>(
                    2.0 * std::atan(std::tan(camera->xfov * radians) / camera->aspectRatio) /
                    (2.0 * radians));
            }
        }
        m_doc.m_cameras.push_back(std::move(camera));
    }

    // ---- nodes ----
    void ReadNode(const xmlNode* node, ColladaNode& out)
    {
        out.id = Attribute(node, "id");
        out.name = Attribute(node, "name");
        ForChildren(node, [&](const xmlNode* child) {
            // For a child that is no transform the null node gives an empty list, so the numbers
            // are parsed only where they are used.
            const std::vector<float> v =
                Floats(Is(child, "matrix") || Is(child, "translate") || Is(child, "rotate") ||
                               Is(child, "scale") || Is(child, "lookat") || Is(child, "skew")
                           ? child
                           : nullptr);
            // Too few numbers make the document malformed before any element of v is read;
            // additional ones are ignored.
            auto need = [&](size_t n) {
                if (v.size() < n) {
                    throw Malformed(std::string("a ") + reinterpret_cast<const char*>(child->name) +
                                    " transform has too few numbers");
                }
            };
            if (Is(child, "matrix")) {
                need(16);
                double m[16];
                for (int i = 0; i < 16; ++i) {
                    m[i] = v[i];
                }
                // Each transform is multiplied on the right in document order, so "translate"
                // followed by "scale" gives T * S. The elements do not commute and must not be
                // gathered by kind.
                out.local = out.local * CColladaMatrix(m);
            } else if (Is(child, "translate")) {
                need(3);
                out.local = out.local * CColladaMatrix::Translation(v[0], v[1], v[2]);
            } else if (Is(child, "rotate")) {
                need(4);
                out.local = out.local * CColladaMatrix::Rotation(v[0], v[1], v[2], v[3]);
            } else if (Is(child, "scale")) {
                need(3);
                out.local = out.local * CColladaMatrix::Scaling(v[0], v[1], v[2]);
            } else if (Is(child, "lookat")) {
                need(9);
                const double eye[3] = {v[0], v[1], v[2]}, at[3] = {v[3], v[4], v[5]},
                             up[3] = {v[6], v[7], v[8]};
                out.local = out.local * CColladaMatrix::LookAt(eye, at, up);
            } else if (Is(child, "skew")) {
                need(7);
                // The first number is the angle, followed by the axis of rotation and the axis of
                // translation.
                const double r[3] = {v[1], v[2], v[3]}, t[3] = {v[4], v[5], v[6]};
                out.local = out.local * CColladaMatrix::Skew(v[0], r, t);
            } else if (Is(child, "instance_geometry") || Is(child, "instance_node") ||
                       Is(child, "instance_camera") || Is(child, "instance_controller") ||
                       Is(child, "instance_light")) {
                ReadInstance(child, out);
            } else if (Is(child, "node")) {
                out.children.emplace_back();
                // A child node is built inside its parent. Pointers to nodes are taken only in
                // Resolve, when no list of children grows any more.
                ReadNode(child, out.children.back());
            } else if (Is(child, "extra")) {
                ReadExtra(child, out.extra);
            }
        });
    }

    void ReadInstance(const xmlNode* node, ColladaNode& owner)
    {
        ColladaInstance instance;
        // Controllers and lights are recorded as Other, so the list keeps them although Resolve
        // gives them no target.
        instance.kind = Is(node, "instance_geometry") ? ColladaInstanceKind::Geometry
                        : Is(node, "instance_node")   ? ColladaInstanceKind::Node
                        : Is(node, "instance_camera") ? ColladaInstanceKind::Camera
                                                      : ColladaInstanceKind::Other;
        instance.url = CColladaUri(Attribute(node, "url"), m_doc.m_folder);
        instance.isExternal = !instance.url.IsLocal();
        const xmlNode* common = FirstChild(FirstChild(node, "bind_material"), "technique_common");
        if (common != nullptr) {
            ForChildren(common, [&](const xmlNode* child) {
                if (!Is(child, "instance_material")) {
                    return;
                }
                ColladaMaterialInstance material;
                material.symbol = Attribute(child, "symbol");
                material.target = LocalId(Attribute(child, "target"));
                ForChildren(child, [&](const xmlNode* bind) {
                    if (Is(bind, "bind_vertex_input")) {
                        const std::string set = Trim(Attribute(bind, "input_set"));
                        // The number stays 0 when the attribute is missing or does not begin with
                        // an integer.
                        int number = 0;
                        std::from_chars(set.data(), set.data() + set.size(), number);
                        material.bindings.push_back(
                            {Attribute(bind, "semantic"), Attribute(bind, "input_semantic"), number});
                    }
                });
                instance.materials.push_back(std::move(material));
            });
        }
        owner.instances.push_back(std::move(instance));
    }

    void ReadVisualScene()
    {
        // The first scene is the fallback when the document names none or names one that does not
        // exist. A document without a visual scene is not an error; its flag simply stays false.
        const xmlNode* chosen = m_visualScenes.empty() ? nullptr : m_visualScenes.front();
        for (const xmlNode* scene : m_visualScenes) {
            if (!m_sceneUrl.empty() && Attribute(scene, "id") == m_sceneUrl) {
                chosen = scene;
                break;
            }
        }
        if (chosen == nullptr) {
            return;
        }
        m_doc.m_hasVisualScene = true;
        // The scene is read as a node itself and becomes the root, with its nodes as children, so
        // later walks need no special case for the top.
        ReadNode(chosen, m_doc.m_visualScene);
    }

    // ---- references ----
    void IndexNodes(const ColladaNode& node)
    {
        // Nodes without an id cannot be referred to and are left out, but their children are still
        // visited.
        if (!node.id.empty()) {
            m_doc.m_nodesById.emplace(node.id, &node);
        }
        for (const ColladaNode& child : node.children) {
            IndexNodes(child);
        }
    }

    void ResolveInstances(ColladaNode& node, const std::map<std::string, ColladaMaterial*>& materials,
                          const std::map<std::string, const ColladaGeometry*>& geometries,
                          const std::map<std::string, const ColladaCamera*>& cameras)
    {
        // Runs over the tree of children only and does not follow the instances it links. Nodes
        // that instance each other in a circle therefore cause no endless recursion here.
        for (ColladaInstance& instance : node.instances) {
            for (ColladaMaterialInstance& material : instance.materials) {
                const auto found = materials.find(material.target);
                material.material = found != materials.end() ? found->second : nullptr;
            }
            // The materials are linked before this point because their targets lie in this
            // document even when the instanced object does not. For an external instance the
            // object pointers are left as they were.
            if (instance.isExternal) {
                continue;
            }
            const std::string& id = instance.url.Fragment();
            if (instance.kind == ColladaInstanceKind::Geometry) {
                const auto found = geometries.find(id);
                instance.geometry = found != geometries.end() ? found->second : nullptr;
            } else if (instance.kind == ColladaInstanceKind::Camera) {
                const auto found = cameras.find(id);
                instance.camera = found != cameras.end() ? found->second : nullptr;
            } else if (instance.kind == ColladaInstanceKind::Node) {
                // An id that is not found gives null, as for geometries and cameras, so whoever
                // follows an instance has to test the pointer.
                const auto found = m_doc.m_nodesById.find(id);
                instance.node = found != m_doc.m_nodesById.end() ? found->second : nullptr;
            }
        }
        for (ColladaNode& child : node.children) {
            ResolveInstances(child, materials, geometries, cameras);
        }
    }

    // Each map must be complete before the step that searches it: effects before materials, images
    // before textures, and the nodes of the scene and all libraries before any instance. In the
    // local maps emplace keeps the first of several records with the same id.
    void Resolve()
    {
        std::map<std::string, const ColladaEffect*> effects;
        for (const auto& effect : m_doc.m_effects) {
            effects.emplace(effect->id, effect.get());
        }
        for (const auto& [material, url] : m_materialEffects) {
            const auto found = effects.find(url);
            material->effect = found != effects.end() ? found->second : nullptr;
        }
        for (const auto& image : m_doc.m_images) {
            m_doc.m_imagesById.emplace(image->id, image.get());
        }
        for (const TextureImage& texture : m_textureImages) {
            const auto found = m_doc.m_imagesById.find(texture.imageId);
            texture.channel->textures[texture.index].image =
                found != m_doc.m_imagesById.end() ? found->second : nullptr;
        }
        IndexNodes(m_doc.m_visualScene);
        for (const auto& node : m_doc.m_libraryNodes) {
            IndexNodes(*node);
        }
        std::map<std::string, ColladaMaterial*> materials;
        for (const auto& material : m_doc.m_materials) {
            materials.emplace(material->id, material.get());
        }
        std::map<std::string, const ColladaGeometry*> geometries;
        for (const auto& geometry : m_doc.m_geometries) {
            geometries.emplace(geometry->id, geometry.get());
        }
        std::map<std::string, const ColladaCamera*> cameras;
        for (const auto& camera : m_doc.m_cameras) {
            cameras.emplace(camera->id, camera.get());
        }
        for (auto& node : m_doc.m_libraryNodes) {
            ResolveInstances(*node, materials, geometries, cameras);
        }
        ResolveInstances(m_doc.m_visualScene, materials, geometries, cameras);
    }

    // A texture whose image is still only an id. The index is used instead of the texture's
    // address for as long as the channel's list can grow.
    struct TextureImage {
        ColladaChannel* channel;
        size_t index;
        std::string imageId;
    };

    CColladaDocument& m_doc;
    // Owned by Parse. Reading a list empties its entry, so one Reader uses it for one pass over
    // the document.
    CapturedLists& m_captured;
    std::vector<const xmlNode*> m_visualScenes;
    std::string m_sceneUrl;
    // Materials with the id of their effect, kept until Resolve because the effects may be read
    // after them.
    std::vector<std::pair<ColladaMaterial*, std::string>> m_materialEffects;
    std::vector<TextureImage> m_textureImages;
};

CColladaDocument::CColladaDocument() = default;
CColladaDocument::~CColladaDocument() = default;

// Empties the records and the error, but leaves path and folder alone, so Parse can clear a
// half-filled document without forgetting which one it was. Pointers handed out earlier are
// invalid afterwards.
void CColladaDocument::Clear()
{
    m_error.clear();
    m_errorLine = 0;
    m_outOfMemory = false;
    m_asset = ColladaAsset();
    m_hasVisualScene = false;
    m_hasMaterialLibrary = false;
    m_visualScene = ColladaNode();
    m_libraryNodes.clear();
    m_images.clear();
    m_effects.clear();
    m_materials.clear();
    m_geometries.clear();
    m_cameras.clear();
    m_nodesById.clear();
    m_imagesById.clear();
}

bool CColladaDocument::Load(const std::string& path, const ColladaLimits& limits)
{
    Clear();
    bool irregular = false;
    FILE* file = OpenRegularFileStream(path, &irregular);
    if (file == nullptr) {
        m_error = irregular ? path + " is not a regular file" : "cannot open " + path;
        return false;
    }
    // The size is taken from the open stream, not from the path, so it belongs to the very file
    // that is read. From here on each way out closes the stream.
    struct stat info {};
    if (fstat(fileno(file), &info) != 0) {
        std::fclose(file);
        m_error = "cannot open " + path;
        return false;
    }
    if (static_cast<uint64_t>(info.st_size) > limits.maxBytes) {
        std::fclose(file);
        m_error = path + " is larger than a document may be";
        return false;
    }
    // Read a piece at a time: neither the document nor a copy of it is ever held whole.
    UninitialisedVector<char> piece(kPieceBytes);
    uint64_t total = 0;
    // The buffer is used again for every piece; the pointer given out is valid until the next
    // call, which is enough because each piece is filtered and parsed before the next one is asked
    // for.
    const bool parsed = Reader::Parse(*this, path, limits, [&](const char*& data) -> std::ptrdiff_t {
        data = piece.data();
        const size_t read = std::fread(piece.data(), 1, piece.size(), file);
        total += read;
        // A file that grows while it is read is held to the same bound.
        if ((read == 0 && std::ferror(file)) || total > limits.maxBytes) {
            // Parse takes -1 as unreadable and reports "cannot read" with the path, for a read
            // error as well as for a file that passed the bound.
            return -1;
        }
        return static_cast<std::ptrdiff_t>(read);
    });
    std::fclose(file);
    return parsed;
}

bool CColladaDocument::LoadText(const std::string& text, const std::string& path, const ColladaLimits& limits)
{
    Clear();
    if (text.size() > limits.maxBytes) {
        // Parse is not reached on this way out, so the path and folder it would set are set here.
        m_path = CColladaUri::Absolute(path);
        m_folder = CColladaUri::FolderOf(m_path);
        m_error = "the document is larger than a document may be";
        return false;
    }
    size_t at = 0;
    return Reader::Parse(*this, path, limits, [&](const char*& data) -> std::ptrdiff_t {
        // The pieces point straight into text, so nothing is copied here. Once at has reached the
        // end, the size is 0, which is the signal that no more follows.
        data = text.data() + at;
        const size_t size = std::min(kPieceBytes, text.size() - at);
        at += size;
        return static_cast<std::ptrdiff_t>(size);
    });
}

bool CColladaDocument::Reader::Parse(CColladaDocument& doc, const std::string& path,
                                     const ColladaLimits& limits, const Pieces& next)
{
    // The folder must be known before the records are read, because image and instance addresses
    // are resolved against it.
    doc.m_path = CColladaUri::Absolute(path);
    doc.m_folder = CColladaUri::FolderOf(doc.m_path);
    xmlParserCtxtPtr parser = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr);
    if (parser == nullptr) {
        doc.m_error = "cannot create an XML parser";
        return false;
    }
    // Large float arrays exceed libxml2's default text-node bound; our own bounds stand in for it.
    xmlCtxtUseOptions(parser, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    ParseGuard guard;
    guard.maxElements = limits.maxElements;
    guard.maxDepth = limits.maxDepth;
    xmlSAXHandler* sax = parser->sax;
    // The tree builder's hooks are saved after the options were applied, since setting options can
    // change the handler table. The replacements below call the saved ones for all that is not
    // captured.
    guard.startElement = sax->startElementNs;
    guard.endElement = sax->endElementNs;
    guard.characters = sax->characters;
    guard.cdataBlock = sax->cdataBlock;
    guard.comment = sax->comment;
    guard.processingInstruction = sax->processingInstruction;
    // White space the parser calls ignorable goes where other character data goes, as it did.
    const bool sameWhitespace = sax->ignorableWhitespace == sax->characters;
    sax->startElementNs = GuardedStartElement;
    sax->endElementNs = GuardedEndElement;
    sax->characters = GuardedCharacters;
    if (sameWhitespace) {
        sax->ignorableWhitespace = GuardedCharacters;
    }
    sax->cdataBlock = GuardedCdataBlock;
    sax->comment = GuardedComment;
    sax->processingInstruction = GuardedProcessingInstruction;
    sax->entityDecl = RefuseEntity;
    guard.parser = parser;
    // The parser keeps only this pointer to the guard, which lives on the stack here; the parser
    // is freed before the guard goes out of scope.
    parser->_private = &guard;
    bool readable = true;
    // Lives across all pieces, so it can follow a tag that begins in one piece and ends in
    // another.
    CXmlPrepass prepass(limits.maxAttributes);
    std::string filtered;
    for (;;) {
        const char* piece = nullptr;
        const std::ptrdiff_t size = next(piece);
        // A negative size and a size of 0 both end the loop, but only the first marks the document
        // as unreadable; 0 is the regular end.
        readable = size >= 0;
        if (size <= 0) {
            break;
        }
        // Attributes are counted before the parser sees the piece: its cost for a tag grows with
        // the square of the tag's attributes.
        filtered.clear();
        if (!prepass.Pass(piece, static_cast<size_t>(size), filtered)) {
            guard.refusal = "an element carries more than " + std::to_string(prepass.Bound()) + " attributes";
            break;
        }
        // Errors the parser recovers from do not stop it; a fatal one or a refusal does.
        if (!filtered.empty()) {
            xmlParseChunk(parser, filtered.data(), static_cast<int>(filtered.size()), 0);
        }
        // A stopped parser would take further pieces without using them, so reading ends at once
        // instead of running through the rest of the file.
        if (parser->instate == XML_PARSER_EOF || parser->disableSAX != 0) {
            break;
        }
    }
    // The last call, with no data and the end flag set, lets the parser notice a document that
    // breaks off, such as one with open elements. After a refusal or a stop there is nothing left
    // to conclude.
    if (guard.refusal.empty() && parser->instate != XML_PARSER_EOF && parser->disableSAX == 0) {
        xmlParseChunk(parser, nullptr, 0, 1);
    }
    // The tree is taken out of the parser so that it outlives it. It belongs to this function from
    // here on and is freed on both ways out; the captured lists are keyed by its nodes and mean
    // nothing after that.
    xmlDocPtr document = parser->myDoc;
    const bool wellFormed = readable && parser->wellFormed != 0 && guard.refusal.empty();
    parser->myDoc = nullptr;
    xmlFreeParserCtxt(parser);
    if (!wellFormed || document == nullptr) {
        // An unreadable file comes first, because it also leaves the XML incomplete and would
        // otherwise be reported as bad XML. A refusal comes before the general message as it tells
        // the actual reason.
        doc.m_error = !readable               ? "cannot read " + path
                      : guard.refusal.empty() ? std::string("the document is not well-formed XML")
                                              : guard.refusal;
        doc.m_errorLine = prepass.RefusedLine();
        doc.m_outOfMemory = guard.outOfMemory;
        xmlFreeDoc(document);
        return false;
    }
    bool ok = true;
    try {
        // The reader writes straight into the document's records, so an exception can leave them
        // partly filled; the block after the tree is freed deals with that.
        Reader(doc, guard.captured).Read(xmlDocGetRootElement(document));
    } catch (const Malformed& error) {
        doc.m_error = error.what();
        ok = false;
    } catch (const std::bad_alloc&) {
        doc.m_error = "out of memory reading the document";
        doc.m_outOfMemory = true;
        ok = false;
    } catch (const std::out_of_range&) {
        doc.m_error = "inconsistent references";
        ok = false;
    }
    xmlFreeDoc(document);
    if (!ok) {
        // Clear also wipes the error, so the text and the memory flag are saved and put back. The
        // caller then sees an empty document with its reason, never part of one.
        const std::string error = doc.m_error;
        const bool outOfMemory = doc.m_outOfMemory;
        doc.Clear();
        doc.m_error = error;
        doc.m_outOfMemory = outOfMemory;
    }
    return ok;
}

// Gives null for an unknown id. The node belongs to the document, so the pointer is valid until
// the next Load or LoadText, or until the document is destroyed; the same holds for FindImage.
const ColladaNode* CColladaDocument::FindNode(const std::string& id) const
{
    const auto found = m_nodesById.find(id);
    return found != m_nodesById.end() ? found->second : nullptr;
}

const ColladaImage* CColladaDocument::FindImage(const std::string& id) const
{
    const auto found = m_imagesById.find(id);
    return found != m_imagesById.end() ? found->second : nullptr;
}

}  // namespace OrvalisSDK
