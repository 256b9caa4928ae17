/*
 * Copies document bytes to out through a state machine that drops what lies between a comment's
 * opening and closing dashes. The first non-empty piece decides between filtering and passing
 * everything through, and Through is a state with no way back. State and m_marks carry over
 * between calls, so markers may be split across pieces, which must arrive in order.
 */
#include "threedio/collada/dom/CXmlCommentFilter.h"

#include <cstring>

namespace OrvalisSDK {

namespace {

// Reads data[0], so size must be at least 1. 0xEF is allowed because it starts the UTF-8 byte
// order mark.
bool StartsLikeAscii(const char* data, std::size_t size)
{
    const unsigned char first = static_cast<unsigned char>(data[0]);
    if (first != '<' && first != ' ' && first != '\t' && first != '\n' && first != '\r' && first != 0xEF) {
        return false;
    }
    // UTF-16 and UTF-32 put zero bytes beside the first characters.
    return std::memchr(data, 0, size < 4 ? size : 4) == nullptr;
}

}  // namespace

void CXmlCommentFilter::Filter(const char* data, std::size_t size, std::string& out)
{
    std::size_t at = 0;
    // An empty first piece leaves the state at Start, and the choice waits for real bytes.
    if (m_state == State::Start && size > 0) {
        m_state = StartsLikeAscii(data, size) ? State::Text : State::Through;
    }
    while (at < size) {
        const char c = data[at];
        switch (m_state) {
        case State::Start:
        case State::Through: out.append(data + at, size - at); return;
        case State::Text: {
            const void* found = std::memchr(data + at, '<', size - at);
            // The '<' is copied with its run, so Open begins at the byte after it.
            const std::size_t end = found ? static_cast<const char*>(found) - data + 1 : size;
            out.append(data + at, end - at);
            at = end;
            if (found) {
                m_state = State::Open;
            }
            continue;
        }
        case State::Open:
            m_state = c == '!' ? State::OpenBang : c == '?' ? State::Instruction : State::Text;
            m_marks = 0;
            break;
        case State::OpenBang:
            // m_marks is still 0 from Open, as Section needs. A letter here, as in a document type
            // declaration, ends filtering.
            m_state = c == '-' ? State::OpenBangDash : c == '[' ? State::Section : State::Through;
            break;
        case State::OpenBangDash: m_state = c == '-' ? State::Comment : State::Text; break;
        case State::Comment: {
            // Skipped up to the next dash; only two dashes in a row end the body.
            const void* found = std::memchr(data + at, '-', size - at);
            // Without a dash, the rest of this piece is body text and nothing is appended.
            // Clearing m_marks stops a dash that ended the previous piece from pairing with a
            // later one.
            if (!found) {
                m_marks = 0;
                return;
            }
            const std::size_t dash = static_cast<const char*>(found) - data;
            // Body bytes before this dash break the run: in "a-b--" the first dash counts 1, b
            // resets it, and the last two reach 2.
            if (dash > at) {
                m_marks = 0;
            }
            at = dash + 1;
            if (++m_marks == 2) {
                m_state = State::CommentEnd;
            }
            continue;
        }
        case State::CommentEnd:
            // "--" ends a comment only before '>'; anything else is the parser's error to find.
            out += "--";
            // The two dashes were held back until now. "<!-- a -->" goes out as "<!---->", while
            // "<!-- a -- b -->" goes out as "<!---- b -->", which still holds the misplaced dashes
            // for the parser to reject.
            m_state = c == '>' ? State::Text : State::Through;
            break;
        case State::Section:
            if (c == '>' && m_marks == 2) {
                m_state = State::Text;
            }
            // Capped at 2 so that the equality test above still holds for "]]]>".
            m_marks = c == ']' ? (m_marks < 2 ? m_marks + 1 : 2) : 0;
            break;
        case State::Instruction:
            if (c == '>' && m_marks == 1) {
                m_state = State::Text;
            }
            m_marks = c == '?' ? 1 : 0;
            break;
        }
        // Reached by the states that advance one byte at a time; the ones that handle whole runs
        // have already moved at and continued.
        out += c;
        ++at;
    }
}

}  // namespace OrvalisSDK
