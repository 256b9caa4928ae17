/*
 * Looks up values in the extra data of COLLADA elements and converts extra text to floats. The
 * double-sided lookup goes from technique to root node to content and answers with three states,
 * so a caller can fall back when nothing usable is given. The float readers share one
 * blank-skipping step and leave their outputs alone where no number is read.
 */
#include "threedio/collada/ColladaExtraKeys.h"

namespace OrvalisSDK {

const char kQuortProfile[] = "QUORT";

int ReadDoubleSided(const ColladaExtra& extra, bool quortOnly)
{
    const ColladaExtraNode* node = nullptr;
    if (quortOnly) {
        const ColladaTechnique* technique = extra.Technique(kQuortProfile);
        node = technique != nullptr ? technique->RootNode("double_sided") : nullptr;
    } else {
        for (const ColladaTechnique& technique : extra.techniques) {
            if ((node = technique.RootNode("double_sided")) != nullptr) {
                break;
            }
        }
    }
    if (node == nullptr) {
        return 2;
    }
    return node->content == "1" ? 1 : node->content == "0" ? 0 : 2;
}

// The effect's own answer wins, even an explicit "0"; the common profile is asked only when the
// own answer is 2 and such a profile exists.
int ReadEffectDoubleSided(const ColladaEffect& effect)
{
    const int own = ReadDoubleSided(effect.extra, false);
    if (own != 2 || !effect.hasCommonProfile) {
        return own;
    }
    return ReadDoubleSided(effect.common.extra, false);
}

}  // namespace OrvalisSDK

#include <charconv>

namespace OrvalisSDK {

namespace {
// std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over here.
const char* SkipBlank(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')) {
        ++p;
    }
    if (p < end && *p == '+') {
        ++p;
    }
    return p;
}
}  // namespace

bool ReadExtraFloat(const std::string& text, float& value)
{
    const char* end = text.data() + text.size();
    const char* p = SkipBlank(text.data(), end);
    float parsed = 0.0f;
    if (std::from_chars(p, end, parsed).ec != std::errc()) {
        return false;
    }
    value = parsed;
    return true;
}

// Reading stops at the first token that is no number: "0.5 1 x 2" with count 4 sets values[0] and
// values[1] and leaves the other two.
void ReadExtraFloats(const std::string& text, float* values, int count)
{
    const char* end = text.data() + text.size();
    const char* p = text.data();
    for (int i = 0; i < count; ++i) {
        p = SkipBlank(p, end);
        float parsed = 0.0f;
        const std::from_chars_result result = std::from_chars(p, end, parsed);
        if (result.ec != std::errc()) {
            return;
        }
        values[i] = parsed;
        p = result.ptr;
    }
}

}  // namespace OrvalisSDK
