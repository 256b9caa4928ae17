#include "threedio/collada/dom/CXmlCommentFilter.h"
#include "threedio/collada/dom/CColladaDocument.h"

#include <gtest/gtest.h>

#include <string>

using namespace OrvalisSDK;

namespace {

// The filter's output for text, fed whole or a byte at a time (every delimiter cut by a piece).
std::string Filtered(const std::string& text, bool byteByByte)
{
    CXmlCommentFilter filter;
    std::string out;
    if (!byteByByte) {
        filter.Filter(text.data(), text.size(), out);
        return out;
    }
    for (char c : text)
        filter.Filter(&c, 1, out);
    return out;
}

}  // namespace

TEST(CXmlCommentFilter, LeavesOutCommentBodiesAndNothingElse)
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

TEST(CXmlCommentFilter, ALongCommentReachesTheParserAsAnEmptyOne)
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
