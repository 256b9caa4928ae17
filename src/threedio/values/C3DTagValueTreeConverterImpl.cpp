#include "threedio/values/C3DTagValueTreeConverterImpl.h"

#include "threedio/io/C3DDataSink.h"
#include "threedio/io/C3DDataSource.h"
#include "threedio/values/C3DTagValueTreeImpl.h"
#include "threedio/values/C3DTaggedTypeVariant.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace OrvalisSDK {

namespace {

bool IsAsciiLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
bool IsXmlSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void AppendUtf8(std::string& out, unsigned long cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The text a reference such as "&lt;" or "&#10;" stands for; false when it is none we know.
bool DecodeReference(const std::string& reference, std::string& out)
{
    // reference holds "&...;"
    const std::string body = reference.substr(1, reference.size() - 2);
    if (body == "lt")
        out += '<';
    else if (body == "gt")
        out += '>';
    else if (body == "amp")
        out += '&';
    else if (body == "quot")
        out += '"';
    else if (body == "apos")
        out += '\'';
    else if (body.size() > 1 && body[0] == '#') {
        const bool hex = body[1] == 'x' || body[1] == 'X';
        const std::string digits = body.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 8)
            return false;
        for (char c : digits)
            if (!(hex ? std::isxdigit(static_cast<unsigned char>(c))
                      : IsAsciiDigit(static_cast<unsigned char>(c))))
                return false;
        const unsigned long cp = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        AppendUtf8(out, cp);
    } else {
        return false;
    }
    return true;
}

std::string EscapeText(const char* text)
{
    std::string out;
    const std::size_t length = std::strlen(text);
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        const bool edge = i == 0 || i + 1 == length;
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        case ' ':
        case '\t':
        case '\v':
        case '\f':
            // White space at either end would be trimmed away on reading.
            if (edge)
                out += "&#" + std::to_string(int(c)) + ";";
            else
                out += c;
            break;
        default: out += c;
        }
    }
    return out;
}

// The reading state machine; one instance per ReadXml call.
class CXmlTreeReader {
public:
    explicit CXmlTreeReader(C3DTagValueTree* root) : m_root(root), m_current(root) {}

    bool Feed(char ch);
    // A line (not a cut piece of one) ended: a reference does not run on into the next line,
    // and the line end itself adds nothing to the text.
    void EndLine();
    // The data ended: an element still open keeps the text read so far, as a closing tag would.
    void Finish();

private:
    enum State { OUTSIDE, TAG_OPEN, NAME, TEXT, CLOSING };

    void AppendText(char ch);
    void FlushReference();

    C3DTagValueTree* m_root;
    C3DTagValueTree* m_current;
    State m_state = OUTSIDE;
    std::string m_elementName;
    std::string m_collected;
    std::string m_text;
    std::string m_reference;  // an "&..." being collected
};

void CXmlTreeReader::FlushReference()
{
    if (m_reference.empty())
        return;
    std::string literal;
    literal.swap(m_reference);
    for (char c : literal)
        AppendText(c);
}

void CXmlTreeReader::AppendText(char ch)
{
    m_text += ch;
}

void CXmlTreeReader::EndLine()
{
    if (m_state == TEXT)
        FlushReference();
}

void CXmlTreeReader::Finish()
{
    if (m_state != TEXT || m_current == m_root)
        return;
    FlushReference();
    m_current->GetValue()->Set(m_elementName.c_str(), m_text.c_str());
}

bool CXmlTreeReader::Feed(char ch)
{
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (m_state) {
    case OUTSIDE:
        // White space between top-level markup on one line, as around a declaration.
        if (IsXmlSpace(c))
            return true;
        if (c != '<')
            return false;
        m_state = TAG_OPEN;
        return true;
    case TAG_OPEN:
        if (IsAsciiLetter(c) || c == '_' || c == ':') {
            m_collected.assign(1, ch);
            m_state = NAME;
            return true;
        }
        if (c == '/') {
            m_collected.clear();
            m_state = CLOSING;
            return true;
        }
        return false;
    case NAME:
        if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '.' || c == '-' || c == '_' || c == ':') {
            m_collected += ch;
            return true;
        }
        if (c == '>') {
            m_elementName = m_collected;
            m_text.clear();
            m_current = m_current->AddNewChild();
            m_state = TEXT;
            return true;
        }
        return IsXmlSpace(c);
    case TEXT:
        if (c == '<') {
            FlushReference();
            m_current->GetValue()->Set(m_elementName.c_str(), m_text.c_str());
            m_text.clear();
            m_state = TAG_OPEN;
            return true;
        }
        if (!m_reference.empty()) {
            if (c == ';') {
                m_reference += ch;
                std::string decoded;
                if (DecodeReference(m_reference, decoded)) {
                    m_reference.clear();
                    for (char d : decoded)
                        AppendText(d);
                } else {
                    FlushReference();
                }
                return true;
            }
            if ((std::isalnum(c) || c == '#') && m_reference.size() < 12) {
                m_reference += ch;
                return true;
            }
            // No reference after all: keep what was collected and read this character anew.
            FlushReference();
        }
        if (c == '&') {
            m_reference.assign(1, ch);
            return true;
        }
        AppendText(ch);
        return true;
    case CLOSING:
        if (c != '>') {
            m_collected += ch;
            return true;
        }
        // A closing tag with no element open, or one that names another element, is refused.
        if (m_current == m_root || m_collected != m_elementName)
            return false;
        m_current = m_current->GetParent();
        if (m_current && m_current != m_root && m_current->GetValue()->GetName()) {
            m_elementName = m_current->GetValue()->GetName();
            const char* text = m_current->GetValue()->GetText();
            m_text = text ? text : "";
            m_state = TEXT;
        } else {
            m_elementName.clear();
            m_text.clear();
            m_state = OUTSIDE;
        }
        return true;
    }
    return false;
}

}  // namespace

bool C3DTagValueTreeConverterImpl::ReadXml(C3DDataSource* source, C3DTagValueTree* tree)
{
    if (!source || !source->IsOpen() || !tree)
        return false;
    constexpr int kBufferSize = 65536;
    std::vector<char> buffer(kBufferSize);
    CXmlTreeReader reader(tree);
    bool atLineStart = true;
    bool inDeclaration = false;
    for (;;) {
        buffer[0] = 0;
        const int count = source->ReadLine(buffer.data(), kBufferSize - 1);
        if (count < 0)
            return false;
        // Stored files may end with elements still open: what was read stands.
        if (count == 0) {
            reader.Finish();
            return true;
        }
        buffer[kBufferSize - 1] = 0;
        char* line = buffer.data();
        std::size_t length = std::strlen(line);
        // A piece cut from a longer line fills the buffer and consumed no line end: the line
        // goes on in the next piece, so only a line's own ends are trimmed, and no space
        // joins the pieces.
        const bool lineEnded = std::size_t(count) > length && length + 2 < std::size_t(kBufferSize - 1);
        if (atLineStart)
            while (*line && std::isspace(static_cast<unsigned char>(*line)))
                ++line, --length;
        if (lineEnded)
            while (length > 0 && std::isspace(static_cast<unsigned char>(line[length - 1])))
                line[--length] = 0;
        // The XML declaration is passed over up to its "?>", wherever that is: a document on
        // one line goes on right after it.
        if (atLineStart && std::strncmp(line, "<?xml", 5) == 0) {
            inDeclaration = true;
            line += 5;
        }
        if (inDeclaration) {
            char* close = std::strstr(line, "?>");
            line = close ? close + 2 : line + std::strlen(line);
            inDeclaration = !close;
        }
        for (const char* p = line; *p; ++p)
            if (!reader.Feed(*p))
                return false;
        if (lineEnded)
            reader.EndLine();
        atLineStart = lineEnded;
    }
}

bool C3DTagValueTreeConverterImpl::WriteXml(C3DDataSink* sink, const C3DTagValueTree* tree)
{
    if (!sink || !sink->IsOpen() || !tree)
        return false;
    auto write = [sink](const std::string& text) {
        return sink->Write(text.data(), text.size()) == static_cast<std::int64_t>(text.size());
    };
    auto open = [&](const C3DTagValueTree* node) {
        const char* name = node->GetValue()->GetName();
        if (!name)
            return true;
        const char* text = node->GetValue()->GetText();
        return write(std::string("<") + name + ">\n" + (text ? EscapeText(text) : std::string()) + "\n");
    };
    auto close = [&](const C3DTagValueTree* node) {
        const char* name = node->GetValue()->GetName();
        return !name || write(std::string("</") + name + ">\n");
    };
    // Without recursion: each frame holds a node and its next child to write.
    struct Frame {
        const C3DTagValueTree* node;
        const C3DTagValueTree* nextChild;
    };
    if (!open(tree))
        return false;
    std::vector<Frame> frames{{tree, static_cast<const C3DTagValueTreeImpl*>(tree)->FirstChild()}};
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.nextChild) {
            const C3DTagValueTree* child = frame.nextChild;
            frame.nextChild = child->NextSibling();
            if (!open(child))
                return false;
            frames.push_back({child, static_cast<const C3DTagValueTreeImpl*>(child)->FirstChild()});
        } else {
            if (!close(frame.node))
                return false;
            frames.pop_back();
        }
    }
    return true;
}

}  // namespace OrvalisSDK
