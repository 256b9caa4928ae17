#include "threedio/collada/dom/CXmlPrepass.h"
#include "threedio/collada/dom/CColladaDocument.h"

#include <gtest/gtest.h>

#include <string>

using namespace OrvalisSDK;

namespace {

// The filter's output for text, fed whole or a byte at a time (every delimiter cut by a piece).
std::string Filtered(const std::string& text, bool byteByByte)
{
    CXmlPrepass filter;
    std::string out;
    if (!byteByByte) {
        filter.Pass(text.data(), text.size(), out);
        return out;
    }
    for (char c : text)
        filter.Pass(&c, 1, out);
    return out;
}

std::string Attributes(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"\"";
    return text;
}

// Whether the text passes a bound of max attributes, fed whole and a byte at a time (every
// delimiter cut by a piece), and the refused line (the same both ways).
std::size_t RefusedLine(const std::string& text, std::size_t max)
{
    std::string out;
    CXmlPrepass whole(max);
    whole.Pass(text.data(), text.size(), out);
    CXmlPrepass bytes(max);
    for (char c : text)
        bytes.Pass(&c, 1, out);
    EXPECT_EQ(whole.RefusedLine(), bytes.RefusedLine());
    return whole.RefusedLine();
}

}  // namespace

TEST(CXmlPrepass, LeavesOutCommentBodiesAndNothingElse)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<a>1<!-- two -->3</a>", "<a>1<!---->3</a>"},
        {"<?xml version=\"1.0\"?><!-- - ->--><a/><!---->", "<?xml version=\"1.0\"?><!----><a/><!---->"},
        {"<a><!-- a - b --->x</a>", "<a><!----->x</a>"},  // "--" before '-': the parser's error
        {"<a><![CDATA[<!-- kept -->]]]><!-- x --></a>", "<a><![CDATA[<!-- kept -->]]]><!----></a>"},
        {"<a><?pi <!-- kept -->?><!--x--></a>", "<a><?pi <!-- kept -->?><!----></a>"},
        {"<!DOCTYPE a [<!-- kept -->]><a/>", "<!DOCTYPE a [<!-- kept -->]><a/>"},
        {"<a><!-- never ends", "<a><!--"},
        {"<a>x</a><!-x-->", "<a>x</a><!-x-->"},
        {"\xEF\xBB\xBF<a><!--x--></a>", "\xEF\xBB\xBF<a><!----></a>"},
        {"x<a><!--x--></a>", "x<a><!--x--></a>"},  // not the start of a document it knows
        // a '<' inside a tag: the document is not well-formed from there on
        {"<a x=\"<!-- y -->\"/><!--z-->", "<a x=\"<!-- y -->\"/><!--z-->"},
    };
    for (const auto& c : cases) {
        for (bool byteByByte : {false, true}) {
            EXPECT_EQ(Filtered(c.in, byteByByte), c.out) << c.in << (byteByByte ? " byte by byte" : "");
        }
    }
    // A document in two-byte characters passes unchanged.
    const std::string utf16("<\0a\0>\0<\0!\0-\0-\0x\0-\0-\0>\0", 22);
    EXPECT_EQ(Filtered(utf16, false), utf16);
}

TEST(CXmlPrepass, ALongCommentReachesTheParserAsAnEmptyOne)
{
    // Whatever its length, the parser sees seven bytes of the comment, so reading it costs its
    // length once.
    const std::string body(std::size_t(8) << 20, 'x');
    const std::string text = "<?xml version=\"1.0\"?><COLLADA version=\"1.4.1\"><!--" + body +
                             "--><library_nodes><node id=\"n\"/></library_nodes></COLLADA>";
    const std::string out = Filtered(text, false);
    EXPECT_EQ(out.size(), text.size() - body.size());
    CColladaDocument document;
    EXPECT_TRUE(document.LoadText(text, "/tmp/x.dae")) << document.Error();
    EXPECT_NE(document.FindNode("n"), nullptr);
    // Broken comments stay refused.
    for (const char* broken : {"<!-- a -- b -->", "<!-- a --->", "<!-- never ends"}) {
        CColladaDocument refused;
        EXPECT_FALSE(refused.LoadText(std::string("<?xml version=\"1.0\"?><COLLADA version=\"1.4.1\">") +
                                          broken + "</COLLADA>",
                                      "/tmp/x.dae"))
            << broken;
    }
}

TEST(CXmlPrepass, CountsTheAttributesOfEachStartTagOnly)
{
    const struct {
        const char* text;
        std::size_t refusedLine;
    } cases[] = {
        {"<a x=\"1\" y='2'/>", 0},
        {"<a x=\"1\" y='2' z=\"3\"/>", 1},
        {"<a x=\"1\"/>\n<b x=\"1\" y=\"2\"/><c\nx='1'\ny='2'\nz='3'/>", 2},
        // '=' in a value, in text, an end tag, a comment, a CDATA section, an instruction or a
        // declaration is no attribute
        {"<a x=\"=a=b\" y='c=d'>e=f=g</a>", 0},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE a><a/>", 0},
        {"<a><!-- <b x=1 y=2 z=3> --><![CDATA[<b x=1 y=2 z=3>]]><?pi x=1 y=2 z=3?></a>", 0},
        {"<a><!-- - -- --->\n<b x='' y='' z=''/></a>", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RefusedLine(c.text, 2), c.refusedLine);
    }
}

TEST(CColladaDocument, AnElementPastTheAttributeBoundIsRefusedWithItsLine)
{
    const std::string head =
        "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\">\n<asset/>\n<library_nodes>\n"
        "<node id=\"n\"";
    const std::string tail = "/>\n</library_nodes>\n</COLLADA>\n";
    CColladaDocument below;
    EXPECT_TRUE(below.LoadText(head + Attributes(4095) + tail, "/tmp/a.dae")) << below.Error();
    CColladaDocument past;
    EXPECT_FALSE(past.LoadText(head + Attributes(4096) + tail, "/tmp/a.dae"));
    EXPECT_EQ(past.Error(), "an element carries more than 4096 attributes");
    EXPECT_EQ(past.ErrorLine(), 5u);
    EXPECT_FALSE(past.RanOutOfMemory());
}
