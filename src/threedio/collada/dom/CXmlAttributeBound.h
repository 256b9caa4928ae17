#pragma once

#include <cstddef>

namespace OrvalisSDK {

// Counts the attributes of every start tag in a document's bytes, piece by piece, before the XML
// parser is given them. The parser checks each attribute of a tag against the ones before it and
// its tree builder walks the element's attribute list to append each one, so a tag of a hundred
// thousand attributes costs minutes; a tag past the bound is found here in one pass over the
// bytes, and the document is refused before the parser builds anything of it. Comments, CDATA
// sections, processing instructions, declarations and end tags are passed over; an '=' outside a
// quoted value of a start tag is one attribute.
class CXmlAttributeBound {
public:
    explicit CXmlAttributeBound(std::size_t maxAttributes) : m_max(maxAttributes) {}

    // Reads the next piece; false once a start tag carries more than the bound (and from then on).
    bool Scan(const char* data, std::size_t size);
    // The line (from 1) where the refused tag begins; 0 while nothing is refused.
    std::size_t RefusedLine() const { return m_refused ? m_tagLine : 0; }
    std::size_t Bound() const { return m_max; }

private:
    enum class State { Text, Open, Bang, BangDash, StartTag, Quoted, Skip, Comment, Section, Instruction };
    std::size_t m_max;
    State m_state = State::Text;
    std::size_t m_line = 1;
    std::size_t m_tagLine = 0;
    std::size_t m_count = 0;  // attributes of the open start tag
    char m_quote = 0;         // the quote the open value began with
    int m_marks = 0;          // dashes in a comment, ']' in a section, '?' in an instruction
    bool m_refused = false;
};

}  // namespace OrvalisSDK
