/*
 * Converts text between UTF-8, UTF-16 and wide strings, formats and parses numbers, and takes
 * paths apart. The functions share no state. The strict conversions let the UTF-8 library's
 * exceptions through, while the display variant catches them and retries on a repaired copy.
 * Numbers go through the classic locale, so the global one cannot change them.
 */
#include "core/text/Strings.h"

#include <utf8cpp/utf8.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <locale>
#include <sstream>

namespace OrvalisSDK {

static_assert(sizeof(wchar_t) == sizeof(std::uint32_t), "wide strings hold whole code points in this build");

std::wstring Utf8ToWide(const std::string& text)
{
    std::u32string points;
    // A code point takes at least one byte, so the byte count is always enough room.
    points.reserve(text.size());
    utf8::utf8to32(text.begin(), text.end(), std::back_inserter(points));
    return std::wstring(points.begin(), points.end());
}

std::wstring Utf8ToWideForDisplay(const std::string& text)
{
    try {
        return Utf8ToWide(text);
    } catch (...) {}
    std::string repaired;
    try {
        utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(repaired));
        return Utf8ToWide(repaired);
    } catch (...) {
        return std::wstring();
    }
}

std::string WideToUtf8(const std::wstring& text)
{
    std::string result;
    result.reserve(text.size());
    for (wchar_t unit : text)
        utf8::append(static_cast<std::uint32_t>(unit), std::back_inserter(result));
    return result;
}

std::string Utf16ToUtf8(const std::u16string& units)
{
    std::string result;
    result.reserve(units.size());
    utf8::utf16to8(units.begin(), units.end(), std::back_inserter(result));
    return result;
}

unsigned CountOccurrences(const std::wstring& text, const std::wstring& pattern)
{
    // An empty pattern would match at the same place forever in the loop below.
    if (pattern.empty())
        return 0;
    unsigned count = 0;
    // Resuming past the whole match keeps matches from overlapping: aa in aaa counts once, as the
    // search restarts at 2.
    for (std::wstring::size_type at = text.find(pattern); at != std::wstring::npos;
         at = text.find(pattern, at + pattern.size()))
        ++count;
    return count;
}

namespace {
template <typename T>
std::string ToDecimal(T value)
{
    std::ostringstream stream;
    // A global locale with digit grouping could otherwise turn 1234 into 1,234.
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}
}  // namespace

std::string FloatToString(float value)
{
    return ToDecimal(value);
}

std::string IntToString(int value)
{
    return ToDecimal(value);
}

std::string UIntToString(unsigned value)
{
    return ToDecimal(value);
}

bool WideToFloat(const std::wstring& text, float& value)
{
    std::wistringstream stream(text);
    stream.imbue(std::locale::classic());
    // Text such as abc sets value to 0, but empty or blank text leaves it untouched, as the read
    // stops before parsing.
    stream >> value;
    return !stream.fail();
}

std::wstring PathExtension(const std::wstring& path)
{
    // Cutting the folders off first keeps the dot in a.b/c from counting; a.tar.gz gives gz.
    const std::wstring::size_type slash = path.find_last_of(L"/\\");
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (name == L"." || name == L"..")
        return std::wstring();
    const std::wstring::size_type dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
        return std::wstring();
    std::wstring extension = name.substr(dot + 1);
    const std::locale locale;
    wchar_t* const first = extension.data();
    std::use_facet<std::ctype<wchar_t>>(locale).tolower(first, first + extension.size());
    return extension;
}

std::wstring ToForwardSlashes(const std::wstring& path)
{
    std::wstring result(path);
    std::replace(result.begin(), result.end(), L'\\', L'/');
    return result;
}

std::wstring NormalisePath(const std::wstring& path)
{
    return ToForwardSlashes(path);
}

}  // namespace OrvalisSDK
