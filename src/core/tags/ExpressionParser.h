#pragma once
// Turns a text such as "front or 1-sided" into a tag expression: "and" binds more tightly
// than "or", both associate to the left, "not" applies to the one operand after it, and
// parentheses group. Errors come back as a message and a character position.

#include "core/memory/CPtr.h"
#include "core/tags/CExpression.h"

#include <string>
#include <vector>

namespace OrvalisSDK {

struct CExpressionErrorInfo {
    std::wstring message;
    // Index of the offending character in the parsed text, or the text's length for the end.
    int position = 0;
};

struct ExpressionToken {
    std::wstring text;
    int position;
};

struct ExpressionTokens {
    std::vector<ExpressionToken> tokens;
    // The text's length: where errors at the end are reported.
    int endPosition = 0;
};

// The deepest expression tree, and the deepest nesting of parentheses and "not", that the
// parser builds; deeper input is refused with "expression is nested too deeply" so that
// neither parsing nor evaluating can run out of stack.
constexpr int kMaxExpressionDepth = 256;

// Splits at ASCII white space; a run of tag characters is one token, any other character
// a token of its own.
ExpressionTokens TokeniseExpression(const std::wstring& text);

// The parsed expression, or an empty pointer on any error, with the message and position
// in *error when it is given. Never throws a parse error.
CPtr<CExpression> ParseExpression(const std::wstring& text, CExpressionErrorInfo* error = nullptr);

}  // namespace OrvalisSDK
