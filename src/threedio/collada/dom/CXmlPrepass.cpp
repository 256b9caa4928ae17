#include "threedio/collada/dom/CXmlPrepass.h"

#include <algorithm>
#include <cstring>

namespace OrvalisSDK {

namespace {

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

bool CXmlPrepass::Pass(const char* data, std::size_t size, std::string& out)
{
    if (m_refused) {
        return false;
    }
    if (!m_started && size > 0) {
        m_started = true;
        m_leaving = StartsLikeAscii(data, size);
    }
    if (!m_leaving) {
        out.append(data, size);
    }
    // While comments are left out, the bytes from here up to the one being read are still to be
    // appended (none while inside a comment); a run at a time keeps the copying out of the loop.
    std::size_t from = 0;
    const auto stopLeaving = [&](std::size_t pending) {
        if (m_leaving) {
            out.append(data + pending, size - pending);
            m_leaving = false;
        }
    };
    std::size_t at = 0;
    while (at < size) {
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
        if (m_state == State::Comment && m_marks < 2) {
            // Passed over up to the next dash; only two dashes in a row can end the body.
            const void* found = std::memchr(data + at, '-', size - at);
            const std::size_t dash = found ? static_cast<const char*>(found) - data : size;
            m_line += static_cast<std::size_t>(std::count(data + at, data + dash, '\n'));
            if (dash > at) {
                m_marks = 0;
            }
            at = found ? dash + 1 : size;
            if (found) {
                ++m_marks;
            }
            continue;
        }
        const char c = data[at];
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
            } else if (c == '/') {
                m_state = State::Skip;
            } else if (c == '>') {
                m_state = State::Text;
            } else {
                m_state = State::StartTag;
                m_tagLine = m_line;
                m_count = 0;
            }
            m_marks = 0;
            break;
        case State::Bang:
            if (c == '-') {
                m_state = State::BangDash;
            } else if (c == '[') {
                m_state = State::Section;
            } else {
                // A declaration: the parser reads it, and what it declares, itself.
                m_state = State::Skip;
                stopLeaving(from);
            }
            break;
        case State::BangDash:
            if (c == '-') {
                m_state = State::Comment;
                if (m_leaving) {
                    out.append(data + from, at + 1 - from);
                }
            } else {
                m_state = State::Skip;
            }
            break;
        case State::StartTag:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = State::Quoted;
            } else if (c == '=') {
                if (++m_count > m_max) {
                    m_refused = true;
                    return false;
                }
            } else if (c == '>') {
                m_state = State::Text;
            } else if (c == '<') {
                stopLeaving(from);
            }
            break;
        case State::Quoted:
            if (c == m_quote) {
                m_state = State::StartTag;
            } else if (c == '<') {
                stopLeaving(from);
            }
            break;
        case State::Skip:
            // An end tag or a declaration: nothing in it is counted.
            if (c == '>') {
                m_state = State::Text;
            } else if (c == '<') {
                stopLeaving(from);
            }
            break;
        case State::Comment:
            // The byte after two dashes or more: '>' ends the comment; else, with the body left
            // out, "--" inside a comment is the parser's error to find.
            if (m_leaving) {
                out += "--";
                from = at;
                if (c != '>') {
                    stopLeaving(from);
                }
            }
            if (c == '>') {
                m_state = State::Text;
            }
            m_marks = c == '-' ? 2 : 0;
            break;
        case State::Section:
            if (c == '>' && m_marks == 2) {
                m_state = State::Text;
            }
            m_marks = c == ']' ? std::min(m_marks + 1, 2) : 0;
            break;
        case State::Instruction:
            if (c == '>' && m_marks == 1) {
                m_state = State::Text;
            }
            m_marks = c == '?' ? 1 : 0;
            break;
        }
        ++at;
    }
    if (m_leaving && m_state != State::Comment) {
        out.append(data + from, size - from);
    }
    return true;
}

}  // namespace OrvalisSDK
