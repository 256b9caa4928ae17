/*
 * Runs a small state machine over raw bytes to find start tags and count '=' signs outside their
 * quotes. State, line number and count live in members, so a tag, comment or quoted value may be
 * split between calls to Scan. Pieces must therefore come in document order, with one object for
 * each document.
 */
#include "threedio/collada/dom/CXmlAttributeBound.h"

#include <algorithm>
#include <cstring>

namespace OrvalisSDK {

bool CXmlAttributeBound::Scan(const char* data, std::size_t size)
{
    // Once m_refused is set, this loop is not entered again, so m_tagLine keeps naming the refused
    // tag.
    std::size_t at = 0;
    while (at < size && !m_refused) {
        if (m_state == State::Text) {
            // Character data is most of a document: passed over a run at a time.
            const void* found = std::memchr(data + at, '<', size - at);
            const std::size_t end = found ? static_cast<const char*>(found) - data : size;
            m_line += static_cast<std::size_t>(std::count(data + at, data + end, '\n'));
            at = found ? end + 1 : size;
            if (found) {
                m_state = State::Open;
            }
            continue;
        }
        const char c = data[at++];
        if (c == '\n') {
            ++m_line;
        }
        switch (m_state) {
        case State::Text: break;
        case State::Open:
            if (c == '!') {
                m_state = State::Bang;
            } else if (c == '?') {
                m_state = State::Instruction;
                m_marks = 0;
            } else if (c == '/') {
                m_state = State::Skip;
            } else {
                // The byte after '<' is consumed here, so a '>' in that place has to close the tag
                // at once.
                m_state = State::StartTag;
                m_tagLine = m_line;
                m_count = 0;
                if (c == '>') {
                    m_state = State::Text;
                }
            }
            break;
        case State::Bang:
            // A '[' here opens a section such as CDATA, which may hold '<' and '=' as plain data
            // and so needs its own end test.
            m_state = c == '-' ? State::BangDash : c == '[' ? State::Section : State::Skip;
            m_marks = 0;
            break;
        case State::BangDash:
            m_state = c == '-' ? State::Comment : State::Skip;
            m_marks = 0;
            break;
        case State::StartTag:
            if (c == '"' || c == '\'') {
                // The opening quote is remembered so that only its twin ends the value: in
                // a="it's" the apostrophe is passed over, as '=' and '>' would be.
                m_quote = c;
                m_state = State::Quoted;
            } else if (c == '=') {
                // The bound itself is allowed: with m_max 2, the third '=' refuses the document.
                if (++m_count > m_max) {
                    m_refused = true;
                }
            } else if (c == '>') {
                m_state = State::Text;
            }
            break;
        case State::Quoted:
            if (c == m_quote) {
                m_state = State::StartTag;
            }
            break;
        case State::Skip:
            // An end tag or a declaration: nothing in it is counted.
            if (c == '>') {
                m_state = State::Text;
            }
            break;
        case State::Comment:
            // m_marks is the run of dashes just before c, counted from after the opening "<!--".
            // "-->" and "--->" both end the comment, while "<!-->" does not.
            if (c == '>' && m_marks >= 2) {
                m_state = State::Text;
            }
            m_marks = c == '-' ? m_marks + 1 : 0;
            break;
        case State::Section:
            if (c == '>' && m_marks >= 2) {
                m_state = State::Text;
            }
            // A byte other than ']' restarts the run, so "]] >" leaves the section open, while
            // "]]]>" closes it.
            m_marks = c == ']' ? m_marks + 1 : 0;
            break;
        case State::Instruction:
            if (c == '>' && m_marks == 1) {
                m_state = State::Text;
            }
            // Only the byte directly before '>' matters, so the mark is a flag here and not a
            // count.
            m_marks = c == '?' ? 1 : 0;
            break;
        }
    }
    return !m_refused;
}

}  // namespace OrvalisSDK
