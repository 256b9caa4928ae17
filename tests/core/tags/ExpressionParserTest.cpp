/*
 * Checks the language of tag expressions, from splitting text into tokens to evaluating the parsed
 * tree. Text becomes tokens with positions, the parser builds nodes for "and", "or", "not" and
 * single tags, and the tree is then asked about a tag container, either for a plain answer or
 * while also collecting values. Tree shapes are compared through their printed form, and errors
 * through message and position. Several tests guard the limit on depth, which applies to long
 * operator chains as well as to nesting.
 */
#include "core/tags/ExpressionParser.h"

#include "core/tags/CTagSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OrvalisSDK;

namespace {

CTagSet Tags(std::initializer_list<const wchar_t*> tags)
{
    CTagSet set;
    for (const wchar_t* tag : tags)
        set.AddTag(tag);
    return set;
}

// Records which tags an evaluation asked about.
struct AskedContainer : CTagContainer {
    // Wraps a real set, so the answers are genuine while the questions are noted in the order they
    // were asked.
    explicit AskedContainer(CTagSet tags) : set(std::move(tags)) {}
    bool Contains(const std::wstring& tag) const override
    {
        asked.push_back(tag);
        return set.Contains(tag);
    }
    bool FindContaining(const std::wstring& text, std::vector<std::wstring>& found) const override
    {
        asked.push_back(text);
        return set.FindContaining(text, found);
    }
    CTagSet set;
    // Mutable because both lookups are const in the interface.
    mutable std::vector<std::wstring> asked;
};

std::wstring Repeat(const std::wstring& unit, int times)
{
    std::wstring result;
    for (int i = 0; i < times; ++i)
        result += unit;
    return result;
}

}  // namespace

TEST(ExpressionParser, TokensCarryTheirPositions)
{
    const ExpressionTokens t = TokeniseExpression(L" (a-1\tand\r\n#b+c)  ");
    std::vector<std::wstring> texts;
    std::vector<int> positions;
    for (const ExpressionToken& token : t.tokens) {
        texts.push_back(token.text);
        positions.push_back(token.position);
    }
    // Positions count characters from 0, blanks and line breaks included. "#" becomes a token of
    // its own here; refusing it is left to the parser.
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"(", L"a-1", L"and", L"#", L"b+c", L")"}));
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 6, 11, 12, 15}));
    // The length of the whole text with its trailing blanks, not the end of the last token.
    EXPECT_EQ(t.endPosition, 18);
}

TEST(ExpressionParser, PrecedenceAndAssociativity)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* parsed;
    };
    // An operator node prints parentheses around itself and "not" prints them around its operand,
    // so the output shows how the text was grouped. Parentheses in the input leave no node behind,
    // which is why "((a))" prints as "a".
    const Case cases[] = {
        {L"front or 1-sided", L"(front or 1-sided)"},
        {L"a or b and c", L"(a or (b and c))"},
        {L"a and b or c and d", L"((a and b) or (c and d))"},
        {L"a and b and c", L"((a and b) and c)"},
        {L"a or b or c", L"((a or b) or c)"},
        {L"not not a", L"not (not (a))"},
        {L"not a and b", L"(not (a) and b)"},
        {L"not (a or b)", L"not ((a or b))"},
        {L"(a or b) and c", L"((a or b) and c)"},
        {L"((a))", L"a"},
        {L"AND or Not", L"(AND or Not)"},  // keywords are lower case only
        {L"print_area_id=7", L"print_area_id=7"},
        {L"\ta\n", L"a"},
    };
    for (const Case& c : cases) {
        CExpressionErrorInfo error;
        const CPtr<CExpression> e = ParseExpression(c.text, &error);
        ASSERT_TRUE(e) << c.text << ": " << testing::PrintToString(error.message);
        EXPECT_EQ(e->ToString(), c.parsed) << c.text;
    }
    // The operator that binds least tightly becomes the root.
    EXPECT_TRUE(ParseExpression(L"front or 1-sided").DynamicCast<COrNode>());
}

TEST(ExpressionParser, ErrorsNameTheirMessageAndPosition)
{
    struct Case {
        std::wstring text;
        const wchar_t* message;
        int position;
    };
    // An error points at the offending token, or at the end of the text when something is missing
    // there: "a or or b" gives 5, the second "or", and "a and" gives 5, its length. A missing ")"
    // is placed at the end even when another token stands in its place, so "(a b)" gives 5 and not
    // 3. In a chain the 256th operator is refused: the k-th " or a" has its "or" at 5k - 3, which
    // is 1277 for k = 256.
    const Case cases[] = {
        {L"", L"expression is empty", 0},
        {L"   ", L"expression is empty", 3},
        {L"(", L"expression is empty", 1},
        {L"a and", L"expression is missing an operand", 5},
        {L"and a", L"expression is missing an operand", 0},
        {L"a or or b", L"expression is missing an operand", 5},
        {L"not", L"expression is missing an operand", 3},
        {L"(a", L"missing ')'", 2},
        {L"(a b)", L"missing ')'", 5},
        {L"a b", L"unexpected token", 2},
        {L"a # b", L"unexpected token", 2},
        {L"a)", L"unexpected token", 1},
        {L"( )", L"Invalid token or tag", 2},
        {L"a and \u00e9", L"Invalid token or tag", 6},
        {L"a and (b or #)", L"Invalid token or tag", 12},
        // Depth is bounded: nesting of "not" and parentheses, and long chains of operators.
        {Repeat(L"not ", 256) + L"a", L"expression is nested too deeply", 1024},
        {Repeat(L"(", 300) + L"a" + Repeat(L")", 300), L"expression is nested too deeply", 256},
        {L"a" + Repeat(L" or a", 300), L"expression is nested too deeply", 256 * 5 - 3},
        {L"a" + Repeat(L" and a", 300), L"expression is nested too deeply", 256 * 6 - 4},
    };
    for (const Case& c : cases) {
        CExpressionErrorInfo error;
        EXPECT_FALSE(ParseExpression(c.text, &error)) << testing::PrintToString(c.text.substr(0, 40));
        EXPECT_EQ(error.message, c.message) << testing::PrintToString(c.text.substr(0, 40));
        EXPECT_EQ(error.position, c.position) << testing::PrintToString(c.text.substr(0, 40));
    }
    EXPECT_FALSE(ParseExpression(L"a b", nullptr));  // no record: just the empty result
}

TEST(ExpressionParser, DepthLimitIsExactAndHugeInputIsRefusedWithoutOverflow)
{
    // 255 levels are accepted in each of the four forms, one fewer than the shortest refused input
    // in the error table.
    const std::wstring atLimit[] = {Repeat(L"not ", 255) + L"a", Repeat(L"(", 255) + L"a" + Repeat(L")", 255),
                                    L"a" + Repeat(L" or a", 255), L"a" + Repeat(L" and a", 255)};
    for (const std::wstring& text : atLimit) {
        const CPtr<CExpression> e = ParseExpression(text);
        ASSERT_TRUE(e) << testing::PrintToString(text.substr(0, 40));
        // The answer does not matter here; the call shows that a tree of the greatest depth can be
        // walked to its end.
        e->Evaluate(Tags({L"a"}));
    }
    // The limit must stop the parser long before the input ends, or the depth would grow with the
    // text. The row of unclosed parentheses therefore reports its depth and not the missing ")".
    for (const std::wstring& text :
         {Repeat(L"not ", 200000) + L"a", Repeat(L"(", 200000), L"a" + Repeat(L" and a", 200000)}) {
        CExpressionErrorInfo error;
        EXPECT_FALSE(ParseExpression(text, &error));
        EXPECT_EQ(error.message, L"expression is nested too deeply");
    }
}

TEST(ExpressionParser, EvaluatesAgainstATagSet)
{
    struct Case {
        const wchar_t* text;
        bool front2Sided;  // against {front, 2-sided}
        bool back;         // against {back}
    };
    // With {front, 2-sided}, "(back or front) and 2-sided" is true through "front" and then
    // "2-sided". With {back} the left side holds as well, but "2-sided" is absent and the result
    // is false.
    const Case cases[] = {
        {L"front or 1-sided", true, false},
        {L"back and 2-sided", false, false},
        {L"not front", false, true},
        {L"front and not 1-sided", true, false},
        {L"(back or front) and 2-sided", true, false},
        {L"not (front or back)", false, false},
    };
    const CTagSet frontTags = Tags({L"front", L"2-sided"});
    const CTagSet backTags = Tags({L"back"});
    for (const Case& c : cases) {
        const CPtr<CExpression> e = ParseExpression(c.text);
        ASSERT_TRUE(e) << c.text;
        EXPECT_EQ(e->Evaluate(frontTags), c.front2Sided) << c.text;
        EXPECT_EQ(e->Evaluate(backTags), c.back) << c.text;
    }
}

TEST(ExpressionParser, AndOrShortCircuitFromTheLeft)
{
    struct Case {
        const wchar_t* text;
        std::initializer_list<const wchar_t*> tags;
        bool result;
        std::vector<std::wstring> asked;
    };
    // The last column lists the tags looked up. With {b}, "a and b" is settled once "a" is
    // missing, so "b" is never asked for; "a or b" has to ask for both.
    const Case cases[] = {
        {L"a and b", {L"b"}, false, {L"a"}},
        {L"a or b", {L"a"}, true, {L"a"}},
        {L"a or b", {L"b"}, true, {L"a", L"b"}},
        {L"not a and b", {L"a", L"b"}, false, {L"a"}},
    };
    for (const Case& c : cases) {
        const AskedContainer container(Tags(c.tags));
        EXPECT_EQ(ParseExpression(c.text)->Evaluate(container), c.result) << c.text;
        EXPECT_EQ(container.asked, c.asked) << c.text;
    }
}

TEST(ExpressionParser, EvaluateCollectGathersKeyedValues)
{
    const CTagSet tags = Tags({L"printed", L"print_area_id=7", L"front"});
    struct Case {
        const wchar_t* text;
        bool result;
        std::vector<std::wstring> found;
    };
    // While collecting, a tag in the expression matches wherever its text occurs in a tag of the
    // set, and what follows it is added. "front" equals a whole tag and so adds an empty string
    // before the "7". In the last row "back" fails first, so the right side is not searched and
    // nothing is added.
    const Case cases[] = {
        {L"print_area_id=", true, {L"7"}},
        {L"front and print_area_id=", true, {L"", L"7"}},
        {L"substrate= or print_area_id=", true, {L"7"}},
        {L"not print_area_id=", false, {L"7"}},  // a negated operand's findings stay
        {L"back and print_area_id=", false, {}},
    };
    for (const Case& c : cases) {
        // A new vector for each row, since collecting appends to what is there.
        std::vector<std::wstring> found;
        EXPECT_EQ(ParseExpression(c.text)->EvaluateCollect(tags, found), c.result) << c.text;
        EXPECT_EQ(found, c.found) << c.text;
    }
}

TEST(ExpressionParser, EscapedTextsParseAsSingleTags)
{
    // Unescaped, these would split into several tokens or be refused; "a and b" would parse as an
    // operator with two operands. Escaped it becomes "a+20xUand+20xUb", with no blank left to
    // separate a keyword.
    for (const wchar_t* text : {L"my file.obj", L"a and b", L"(x)", L"\u00e9t\u00e9"}) {
        const std::wstring tag = EscapeTag(text);
        const CPtr<CExpression> e = ParseExpression(tag);
        ASSERT_TRUE(e) << tag;
        EXPECT_TRUE(e.DynamicCast<CBasicNode>());
        // The set holds the escaped form too: evaluation compares the tag as written and does not
        // turn it back into the original text.
        EXPECT_TRUE(e->Evaluate(Tags({tag.c_str()})));
    }
}
