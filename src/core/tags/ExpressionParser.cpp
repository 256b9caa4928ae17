/*
 * Parses a tag expression in two stages: the text is cut into tokens that remember their
 * positions, then a recursive descent over the tokens builds the node tree. Lists of operands and
 * single operands call each other through parentheses, sharing one read position that moves
 * forward only. Errors are thrown as a token index, and ParseExpression turns that index into a
 * character position and an empty result. Two depth limits work together: nesting bounds the
 * parser's own recursion, and the node depth bounds the tree it returns.
 */
#include "core/tags/ExpressionParser.h"

#include "core/reporting/CLogging.h"
#include "core/tags/CTagSet.h"

#include <algorithm>

namespace OrvalisSDK {

namespace {

bool IsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

// A parse error names the token it is reported at; tokens.size() stands for the end.
struct ParseError {
    // Points at a string literal, so it stays valid while the exception unwinds the parser.
    const wchar_t* message;
    std::size_t token;
};

struct Parsed {
    CPtr<CExpression> expression;
    int depth;  // nodes on the longest path from this node down
};

// Holds a reference to the token list, which must outlive the parser. One instance serves one
// parse, since m_next is not rewound.
class Parser {
public:
    explicit Parser(const ExpressionTokens& tokens) : m_tokens(tokens.tokens) {}

    Parsed ParseAll()
    {
        Parsed result = ParseList(0);
        // ParseList stops at the first token that is not "and" or "or", so input such as "front
        // back" or a stray ")" is caught here.
        if (!AtEnd())
            throw ParseError{L"unexpected token", m_next};
        return result;
    }

private:
    bool AtEnd() const { return m_next >= m_tokens.size(); }
    const std::wstring& Current() const { return m_tokens[m_next].text; }
    bool CurrentIs(const wchar_t* keyword) const { return !AtEnd() && Current() == keyword; }

    static void CheckDepth(int depth, std::size_t token)
    {
        if (depth > kMaxExpressionDepth)
            throw ParseError{L"expression is nested too deeply", token};
    }

    template <typename Node>
    static Parsed Combine(const Parsed& left, const Parsed& right, std::size_t operatorToken)
    {
        // A chain without parentheses also grows deep, because folding from the left adds a level
        // per operator: 256 tags joined by "and" reach depth 256, and one more is refused.
        const int depth = 1 + std::max(left.depth, right.depth);
        CheckDepth(depth, operatorToken);
        return {CPtr<CExpression>(new Node(left.expression, right.expression)), depth};
    }

    // operand { ("and" | "or") operand }, folded: "and" first, then "or", each from the left.
    Parsed ParseList(int nesting)
    {
        if (AtEnd())
            throw ParseError{L"expression is empty", m_next};
        std::vector<Parsed> subExpressions{ParseOperand(nesting)};
        std::vector<std::size_t> ops;
        while (CurrentIs(L"and") || CurrentIs(L"or")) {
            // The token's index is kept rather than its text, as it serves both to tell the
            // operators apart below and to place a depth error.
            ops.push_back(m_next++);
            if (AtEnd())
                throw ParseError{L"expression is missing an operand", m_next};
            subExpressions.push_back(ParseOperand(nesting));
        }
        if (!QUEN_CHECK(ops.size() + 1 == subExpressions.size(), "ops.size() + 1 == subExpressions.size()"))
            throw ParseError{L"unexpected token", m_next};

        std::vector<Parsed> terms;
        std::vector<std::size_t> orOps;
        // For "a or b and c", current starts as a; "or" moves a into terms and makes b current;
        // "and" turns current into (b and c). The terms a and (b and c) are then joined by "or".
        Parsed current = subExpressions[0];
        for (std::size_t i = 0; i < ops.size(); ++i) {
            if (m_tokens[ops[i]].text == L"and") {
                current = Combine<CAndNode>(current, subExpressions[i + 1], ops[i]);
            } else {
                terms.push_back(current);
                orOps.push_back(ops[i]);
                current = subExpressions[i + 1];
            }
        }
        terms.push_back(current);
        Parsed result = terms[0];
        for (std::size_t i = 0; i < orOps.size(); ++i)
            result = Combine<COrNode>(result, terms[i + 1], orOps[i]);
        return result;
    }

    Parsed ParseOperand(int nesting)
    {
        const std::size_t at = m_next;
        if (AtEnd() || Current() == L"or" || Current() == L"and")
            throw ParseError{L"expression is missing an operand", at};
        // Checked before any recursion, so a long run of "not" or "(" is refused before it can use
        // up the stack.
        CheckDepth(nesting + 1, at);
        // The keywords are also made of tag characters, so they must be dealt with before the tag
        // test below or "not" would become a tag.
        if (Current() == L"not") {
            ++m_next;
            const Parsed operand = ParseOperand(nesting + 1);
            // The nesting check does not cover this: the operand may be a parenthesised chain
            // whose tree is far deeper than its nesting.
            CheckDepth(operand.depth + 1, at);
            return {CPtr<CExpression>(new CNotNode(operand.expression)), operand.depth + 1};
        }
        if (IsTagToken(Current())) {
            ++m_next;
            return {CPtr<CExpression>(new CBasicNode(m_tokens[at].text)), 1};
        }
        if (Current() == L"(") {
            ++m_next;
            Parsed inner = ParseList(nesting + 1);
            // Reported at the end of the text even when another token stands in the way: "(a b"
            // gives position 4, not 3.
            if (!CurrentIs(L")"))
                throw ParseError{L"missing ')'", m_tokens.size()};
            ++m_next;
            // Parentheses add no node, so they count towards nesting but leave the tree's depth
            // alone.
            return inner;
        }
        throw ParseError{L"Invalid token or tag", at};
    }

    const std::vector<ExpressionToken>& m_tokens;
    std::size_t m_next = 0;
};

}  // namespace

ExpressionTokens TokeniseExpression(const std::wstring& text)
{
    ExpressionTokens result;
    std::size_t at = 0;
    while (at < text.size()) {
        if (IsSpace(text[at])) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        if (IsTagChar(text[at])) {
            while (at < text.size() && IsTagChar(text[at]))
                ++at;
        } else {
            ++at;
        }
        // "front or 1-sided" yields tokens at positions 0, 6 and 9, with 16 as the end position.
        result.tokens.push_back({text.substr(start, at - start), static_cast<int>(start)});
    }
    result.endPosition = static_cast<int>(text.size());
    return result;
}

CPtr<CExpression> ParseExpression(const std::wstring& text, CExpressionErrorInfo* error)
{
    // Declared outside the try block because the handler still needs the tokens to look up the
    // position.
    const ExpressionTokens tokens = TokeniseExpression(text);
    try {
        return Parser(tokens).ParseAll().expression;
    } catch (const ParseError& failure) {
        // Written on failure only; after a successful parse *error keeps whatever it held before.
        if (error) {
            error->message = failure.message;
            error->position = failure.token < tokens.tokens.size() ? tokens.tokens[failure.token].position
                                                                   : tokens.endPosition;
        }
        return CPtr<CExpression>();
    }
}

}  // namespace OrvalisSDK
