/*
 * Stores tags in a sorted set, which drops duplicates and makes searches visit them in a fixed
 * order. The functions below it define which characters may form a tag and rewrite other text so
 * that it fits.
 */
#include "core/tags/CTagSet.h"

#include <cstdint>

namespace OrvalisSDK {

CTagSet::CTagSet(const CTagSet& first, const CTagSet& second) : m_tags(first.m_tags)
{
    m_tags.insert(second.m_tags.begin(), second.m_tags.end());
}

void CTagSet::AddTag(const std::wstring& tag)
{
    m_tags.insert(tag);
}

bool CTagSet::Contains(const std::wstring& tag) const
{
    return m_tags.count(tag) != 0;
}

bool CTagSet::FindContaining(const std::wstring& text, std::vector<std::wstring>& found) const
{
    bool any = false;
    for (const std::wstring& tag : m_tags) {
        const std::wstring::size_type at = tag.find(text);
        if (at == std::wstring::npos)
            continue;
        // A tag that ends with text adds an empty string, so found grows by one entry for each
        // matching tag.
        found.push_back(tag.substr(at + text.size()));
        any = true;
    }
    return any;
}

namespace {
bool IsAsciiAlnum(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}
}  // namespace

bool IsTagChar(wchar_t c)
{
    return IsAsciiAlnum(c) || c == L'+' || c == L'-' || c == L'=' || c == L'_';
}

bool IsTagToken(const std::wstring& text)
{
    for (wchar_t c : text)
        if (!IsTagChar(c))
            return false;
    return true;
}

std::wstring EscapeTagChar(wchar_t c)
{
    // "+" is a tag character but is missing from this list: it opens an escape, so a literal one
    // is written "+2bxU" to stay distinguishable.
    if (IsAsciiAlnum(c) || c == L'-' || c == L'=' || c == L'_')
        return std::wstring(1, c);
    static const wchar_t kDigits[] = L"0123456789abcdef";
    std::uint32_t code = static_cast<std::uint32_t>(c);
    std::wstring hex;
    // The body runs before the test so that code 0 still gets a digit, giving "+0xU".
    do {
        hex.insert(hex.begin(), kDigits[code & 0xF]);
        code >>= 4;
    } while (code != 0);
    return L"+" + hex + L"xU";
}

std::wstring EscapeTag(const std::wstring& text)
{
    std::wstring result;
    for (wchar_t c : text)
        result += EscapeTagChar(c);
    return result;
}

}  // namespace OrvalisSDK
