#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace OrvalisSDK {

// Stands between a document's bytes and the XML push parser, piece by piece, reading each byte
// once for two ends.
//
// The body of every comment is left out, so the parser sees "<!---->" for each. The push parser
// looks for a comment's end from the comment's start again with every piece, which makes a long
// comment cost the square of its length; nothing of the document is read from comments, and what
// is passed on keeps the markup, CDATA sections and processing instructions as they are. A
// comment that is not well-formed ("--" inside it), a document type declaration, a '<' where no
// markup can begin (inside a tag), or a document that is not in an encoding compatible with ASCII
// turns the leaving out off for the rest of the document, so the parser judges those bytes itself.
//
// The attributes of every start tag are counted, and a tag past the bound refuses the document
// before the parser builds anything of it: the parser checks each attribute of a tag against the
// ones before it and its tree builder walks the element's attribute list to append each one, so
// a tag of a hundred thousand attributes costs minutes. Comments, CDATA sections, processing
// instructions, declarations and end tags are passed over; an '=' outside a quoted value of a
// start tag is one attribute. The counting goes on whether or not comments are still left out.
class CXmlPrepass {
public:
    explicit CXmlPrepass(std::size_t maxAttributes = std::numeric_limits<std::size_t>::max())
        : m_max(maxAttributes)
    {}

    // Appends to out the next piece as the parser is to see it; false once a start tag carries
    // more than the bound (and from then on), what it appended then being of no use.
    bool Pass(const char* data, std::size_t size, std::string& out);
    // The line (from 1) where the refused tag begins; 0 while nothing is refused.
    std::size_t RefusedLine() const { return m_refused ? m_tagLine : 0; }
    std::size_t Bound() const { return m_max; }

private:
    enum class State { Text, Open, Bang, BangDash, StartTag, Quoted, Skip, Comment, Section, Instruction };
    std::size_t m_max;
    State m_state = State::Text;
    bool m_started = false;  // the first bytes have been seen
    bool m_leaving = true;   // comment bodies are still left out
    std::size_t m_line = 1;
    std::size_t m_tagLine = 0;
    std::size_t m_count = 0;  // attributes of the open start tag
    char m_quote = 0;         // the quote the open value began with
    int m_marks = 0;          // dashes in a row in a comment, ']' in a section, '?' in an instruction
    bool m_refused = false;
};

}  // namespace OrvalisSDK
