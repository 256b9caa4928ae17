#pragma once
// The tag container of surfaces, models, coincident groups and overrides: a sorted set of
// tags (code-unit order, case-sensitive, no duplicates). Filled when its owner is built,
// read afterwards.

#include "core/tags/CTagContainer.h"

#include <set>
#include <string>
#include <vector>

namespace OrvalisSDK {

class CTagSet : public CTagContainer {
public:
    using const_iterator = std::set<std::wstring>::const_iterator;

    CTagSet() = default;
    // The union of two sets.
    CTagSet(const CTagSet& first, const CTagSet& second);

    void AddTag(const std::wstring& tag);

    bool Contains(const std::wstring& tag) const override;
    bool FindContaining(const std::wstring& text, std::vector<std::wstring>& found) const override;

    // The tags in ascending order.
    const_iterator begin() const { return m_tags.begin(); }
    const_iterator end() const { return m_tags.end(); }
    std::size_t size() const { return m_tags.size(); }
    bool empty() const { return m_tags.empty(); }

private:
    std::set<std::wstring> m_tags;
};

// Tag characters: ASCII letters and digits, "+", "-", "=" and "_".
bool IsTagChar(wchar_t c);
// True when every character is a tag character (so for the empty text too).
bool IsTagToken(const std::wstring& text);
// A letter, digit, "-", "=" or "_" unchanged; any other character as "+", its code in
// lower-case hexadecimal, "xU" (a space becomes "+20xU").
std::wstring EscapeTagChar(wchar_t c);
// Every character through EscapeTagChar: any text becomes one tag token.
std::wstring EscapeTag(const std::wstring& text);

}  // namespace OrvalisSDK
