#pragma once

#include <cstddef>
#include <string>

namespace OrvalisSDK {

// Stands between a document's bytes and the XML push parser, piece by piece: the body of every
// comment is left out, so the parser sees "<!---->" for each. The push parser looks for a
// comment's end from the comment's start again with every piece, which makes a long comment
// cost the square of its length; nothing of the document is read from comments, and what the
// filter passes on keeps the markup, CDATA sections and processing instructions as they are.
// A comment that is not well-formed ("--" inside it), a document type declaration, or a
// document that is not in an encoding compatible with ASCII turns the filter off for the rest
// of the document, so the parser judges those bytes itself.
class CXmlCommentFilter {
public:
    // Appends to out the next piece as the parser is to see it.
    void Filter(const char* data, std::size_t size, std::string& out);

private:
    enum class State {
        Start,
        Text,
        Open,
        OpenBang,
        OpenBangDash,
        Comment,
        CommentEnd,
        Section,
        Instruction,
        Through
    };
    State m_state = State::Start;
    int m_marks = 0;  // dashes in a comment, closing brackets in a section, '?' in an instruction
};

}  // namespace OrvalisSDK
