#include "threedio/collada/dom/CXmlAttributeBound.h"
#include "threedio/collada/dom/CColladaDocument.h"

#include <gtest/gtest.h>

#include <string>

using namespace OrvalisSDK;

namespace {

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
    CXmlAttributeBound whole(max);
    whole.Scan(text.data(), text.size());
    CXmlAttributeBound bytes(max);
    for (char c : text)
        bytes.Scan(&c, 1);
    EXPECT_EQ(whole.RefusedLine(), bytes.RefusedLine());
    return whole.RefusedLine();
}

}  // namespace

TEST(CXmlAttributeBound, CountsTheAttributesOfEachStartTagOnly)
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
