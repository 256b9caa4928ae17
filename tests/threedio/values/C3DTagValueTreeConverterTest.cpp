/*
 * Exercises the conversion between tag-value trees and XML text, in both directions and in memory.
 * The fixture holds one converter and one tree. Its Read parses a string into that tree through a
 * buffer source, and its Write turns a node into a string through a buffer sink. Read does not
 * empty the tree, so later documents in a test land beside earlier ones. What the tests expect
 * together is a reader that trims layout white space and a writer whose output that reader turns
 * back into the same texts.
 */
#include "ThreedioTestSupport.h"

#include "threedio/io/C3DStringBufferSink.h"
#include "threedio/io/C3DStringBufferSource.h"
#include "threedio/values/C3DTagValueTreeConverter.h"

#include <gtest/gtest.h>

#include <utility>

using namespace ThreedioTest;

namespace {

class XmlTest : public ::testing::Test {
protected:
    std::unique_ptr<C3DImportFactory> factory = MakeFactory();
    // Members are initialized in the order of their declaration, so the factory has to stay above
    // the two objects it creates.
    C3DTagValueTreeConverter* converter = factory->CreateTagValueTreeConverter();
    C3DTagValueTree* tree = factory->CreateTagValueTree();
    // The body runs before the members are destroyed, so the factory still exists when it takes
    // back the tree and the converter.
    ~XmlTest() override
    {
        factory->DestroyTagValueTree(tree);
        factory->DestroyTagValueTreeConverter(converter);
    }

    bool Read(const std::string& text)
    {
        C3DStringBufferSource* source = factory->CreateStringBufferSource(text.data(), text.size());
        const bool ok = converter->ReadXml(source, tree);
        factory->DestroyStringBufferSource(source);
        return ok;
    }
    // The text is built before the sink is destroyed. A failed write is recorded, but the test
    // goes on with whatever the sink holds.
    std::string Write(const C3DTagValueTree* node)
    {
        C3DStringBufferSink* sink = factory->CreateStringBufferSink();
        EXPECT_TRUE(converter->WriteXml(sink, node));
        std::uint64_t length = 0;
        std::string text = sink->GetBuffer(&length);
        factory->DestroyStringBufferSink(sink);
        return text;
    }
};

TEST_F(XmlTest, WritesOneLinePerTagAndText)
{
    C3DTagValueTree* info = tree->AddNewChild();
    info->GetValue()->Set("info", "x");
    info->AddNewChild()->GetValue()->Set("a", std::uint32_t(1));
    EXPECT_EQ(Write(info), "<info>\nx\n<a>\n1\n</a>\n</info>\n");
    // A node without a name contributes its children only.
    EXPECT_EQ(Write(tree), "<info>\nx\n<a>\n1\n</a>\n</info>\n");
}

TEST_F(XmlTest, RoundTripKeepsMarkupCharactersAndEdgesOfTexts)
{
    C3DTagValueTree* top = tree->AddNewChild();
    top->GetValue()->Set("doc", "a < b && c > d");
    top->AddNewChild()->GetValue()->Set("line", " two\nlines ");
    // A plain "<" would start a tag, and a plain line feed within a text is lost on reading
    // ("multi\nline" comes back as "multiline"). Both texts therefore survive only if the writer
    // escapes such characters.
    const std::string xml = Write(top);
    // A second tree is used so that the lookups below cannot find the original nodes.
    C3DTagValueTree* back = factory->CreateTagValueTree();
    C3DStringBufferSource* source = factory->CreateStringBufferSource(xml.data(), xml.size());
    ASSERT_TRUE(converter->ReadXml(source, back));
    factory->DestroyStringBufferSource(source);
    EXPECT_EQ(TreeText(back, "doc"), "a < b && c > d");
    EXPECT_EQ(TreeText(back, "line"), " two\nlines ");
    factory->DestroyTagValueTree(back);
}

TEST_F(XmlTest, ReadsNestedElementsAndJoinsTextPiecesAsTheyAre)
{
    ASSERT_TRUE(Read("<?xml version=\"1.0\"?>\n<info>\n  first\n  <a>1</a>\n  second\n</info>\n"));
    ASSERT_EQ(tree->NumChildren(), 1u);
    // The pieces before and after the child lose their indentation and line feeds and are joined
    // without a separator.
    EXPECT_EQ(TreeText(tree, "info"), "firstsecond");
    EXPECT_EQ(TreeText(tree, "a"), "1");
    // An "&" that starts no reference stays, as older files wrote it.
    ASSERT_TRUE(Read("<b>fish & chips &amp; &#x41;&unknown;</b>"));
    // Here "&amp;" gives "&" and "&#x41;" gives the character with hexadecimal code 41, "A", while
    // the unknown reference stays as written.
    EXPECT_EQ(TreeText(tree, "b"), "fish & chips & A&unknown;");
}

TEST_F(XmlTest, ADeclarationIsPassedOverUpToItsEndWhateverFollowsOnItsLine)
{
    const char* documents[] = {
        "<?xml version=\"1.0\"?><info><a>1</a></info>",
        "<?xml version=\"1.0\"?>  <info>\t<a>1</a>\t</info>  ",
        "<?xml version=\"1.0\"?>\r\n<info>\r\n<a>1</a>\r\n</info>\r\n",
        "<?xml version=\"1.0\"\n encoding=\"UTF-8\"?><info><a>1</a></info>",
    };
    for (const char* text : documents) {
        C3DTagValueTree* fresh = factory->CreateTagValueTree();
        // After the swap, fresh points to the old tree, which is destroyed, and the fixture still
        // owns the new one. Without a new tree for each document, the count of one child would
        // fail from the second document on.
        std::swap(tree, fresh);
        factory->DestroyTagValueTree(fresh);
        EXPECT_TRUE(Read(text)) << text;
        EXPECT_EQ(tree->NumChildren(), 1u) << text;
        EXPECT_EQ(TreeText(tree, "a"), "1") << text;
    }
}

TEST_F(XmlTest, RefusesWhatItCannotRead)
{
    const char* bad[] = {
        "<a>1</b>",          // closes another element
        "<a x=\"1\">1</a>",  // attribute
        "<!-- c --><a/>",    // comment
        "text",              // text outside an element
        "<a>1</a></a>",      // closing with no element open
        "</a>",
    };
    for (const char* text : bad)
        EXPECT_FALSE(Read(text)) << text;
}

TEST_F(XmlTest, ElementsLeftOpenAtTheEndKeepWhatWasRead)
{
    // The input ends with both b and info open, yet reading succeeds.
    ASSERT_TRUE(Read("<info>\nx\n<a>\n1\n</a>\n<b>\n2\n"));
    EXPECT_EQ(TreeText(tree, "info"), "x");
    EXPECT_EQ(TreeText(tree, "a"), "1");
    ASSERT_TRUE(Read("<c>\nmulti\nline\n</c>"));
    EXPECT_EQ(TreeText(tree, "c"), "multiline");
    // The innermost open element keeps its name and text, so what was read writes out again.
    ASSERT_TRUE(Read("<d>\nopen &amp; cut"));
    EXPECT_EQ(TreeText(tree, "d"), "open & cut");
    const std::string written = Write(tree);
    // The output closes b and info, though the input never did. The checks search for parts
    // because the tree by now holds the elements of all three reads.
    EXPECT_NE(written.find("<b>\n2\n</b>\n</info>\n"), std::string::npos) << written;
    EXPECT_NE(written.find("<d>\nopen &amp; cut\n</d>\n"), std::string::npos) << written;
}

TEST_F(XmlTest, AnAttributeLessStartTagIgnoresWhiteSpaceInside)
{
    // The space is dropped from the start tag, so the element is named "ab" and only "</ab>" can
    // close it.
    ASSERT_TRUE(Read("<a b>t</ab>"));
    EXPECT_EQ(TreeText(tree, "ab"), "t");
}

}  // namespace
