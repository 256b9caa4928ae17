/*
 * Reads limits written as text into the values a Syntax points to, and words the messages about
 * them. Parse works on copies and writes them back after the last item has been accepted, so a bad
 * item anywhere leaves the caller's values unchanged. ParseVariable puts an environment variable
 * through the same path and adds the variable's name to the reason.
 */
#include "core/text/CLimitsText.h"

#include "platform/SystemInfo.h"

#include <algorithm>
#include <charconv>

namespace OrvalisSDK {

namespace {

// A number, or "none" for no limit, times unit (no limit past what the value holds).
bool ParseValue(const std::string& text, std::uint64_t unit, std::uint64_t& value)
{
    if (text == "none") {
        value = CLimitsText::kNoLimit;
        return true;
    }
    std::uint64_t number = 0;
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be used up, so "12MB" is refused. A number too large for 64 bits is
    // refused as well, rather than taken as no limit.
    if (read.ec != std::errc() || read.ptr != text.data() + text.size())
        return false;
    // Dividing first avoids a wrap in the product: with unit 1 << 20, 17592186044416 would
    // multiply to exactly 2^64 and wrap to 0, but here it becomes kNoLimit. The unit must not be
    // 0.
    value = number > CLimitsText::kNoLimit / unit ? CLimitsText::kNoLimit : number * unit;
    return true;
}

}  // namespace

bool CLimitsText::Parse(const std::string& text, const Syntax& syntax, std::string& error)
{
    // Matches only when it is the entire text; in "none,key=1" the first item has no "=" and is
    // refused below.
    if (text == "none") {
        for (const Limit& limit : syntax.limits)
            *limit.value = kNoLimit;
        return true;
    }
    std::vector<std::uint64_t> read;
    // Starting from the current values lets a key that the text does not mention keep its limit.
    for (const Limit& limit : syntax.limits)
        read.push_back(*limit.value);
    std::vector<bool> seen(syntax.limits.size(), false);
    std::size_t start = 0;
    // Runs at least once and allows start to equal the length, so empty text and a trailing comma
    // each produce an empty item, which is refused. After "a=1" start is 4, past the length 3, and
    // the loop ends.
    do {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        start = comma + 1;
        const std::size_t equals = item.find('=');
        const std::string key = item.substr(0, equals);
        const auto known = std::find_if(syntax.limits.begin(), syntax.limits.end(),
                                        [&](const Limit& limit) { return key == limit.key; });
        if (equals == std::string::npos || known == syntax.limits.end()) {
            std::string form;
            for (const Limit& limit : syntax.limits)
                form += (form.empty() ? "" : ",") + std::string(limit.key) + "=" + syntax.placeholder;
            error = "'" + item + "' is not a limit: the limits are written " + form + " (each optional, " +
                    syntax.placeholder + " " + syntax.number + " or none) or none";
            return false;
        }
        const std::size_t which = static_cast<std::size_t>(known - syntax.limits.begin());
        // The duplicate test comes first, so a repeated key is reported as such even when its
        // second value is malformed.
        if (seen[which] || !ParseValue(item.substr(equals + 1), known->unit, read[which])) {
            error = "'" + item + "' is not a limit: " + key +
                    (seen[which] ? " is given twice" : " wants " + std::string(syntax.number) + " or none");
            return false;
        }
        seen[which] = true;
    } while (start <= text.size());
    for (std::size_t i = 0; i < read.size(); ++i)
        *syntax.limits[i].value = read[i];
    return true;
}

bool CLimitsText::ParseVariable(const char* variable, const Syntax& syntax, std::string& error)
{
    // An unset variable counts as success and changes nothing, whereas one set to empty text goes
    // to Parse and is refused.
    if (!Platform::HasEnvironmentValue(variable))
        return true;
    if (Parse(Platform::EnvironmentValue(variable), syntax, error))
        return true;
    error = std::string(variable) + ": " + error + "; the built-in limits are used";
    return false;
}

std::string CLimitsText::RaiseHint(const char* option, const char* variable, const std::string& key,
                                   const char* placeholder)
{
    // The option goes in exactly as passed, so the caller supplies any leading dashes.
    return std::string("raise it with the render tool's ") + option + " " + key + "=" + placeholder +
           " or the viewer's " + variable + "=" + key + "=" + placeholder + " (none lifts it)";
}

}  // namespace OrvalisSDK
