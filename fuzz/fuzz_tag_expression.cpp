// Tag expressions: the text is parsed, and a parsed expression evaluated against a tag set.
#include "FuzzSupport.h"

#include "core/tags/CTagSet.h"
#include "core/tags/ExpressionParser.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Two bytes a character, so the parser meets every code unit a host string can carry.
    std::wstring text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<wchar_t>(data[i] | data[i + 1] << 8));
    CExpressionErrorInfo error;
    CPtr<CExpression> expression = ParseExpression(text, &error);
    if (expression) {
        CTagSet tags;
        tags.AddTag(L"front");
        tags.AddTag(L"1-sided");
        tags.AddTag(L"board:white");
        std::vector<std::wstring> found;
        expression->Evaluate(tags);
        expression->EvaluateCollect(tags, found);
    }
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    const char* texts[] = {"front or 1-sided", "not (front and back) or board:", "((a))", "a and",
                           "x or not y"};
    int index = 0;
    for (const char* text : texts) {
        Bytes bytes;
        for (const char* c = text; *c; ++c) {
            bytes.push_back(static_cast<unsigned char>(*c));
            bytes.push_back(0);
        }
        seeds.Add("expression-" + std::to_string(index++), bytes);
    }
}
