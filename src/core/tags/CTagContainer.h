#pragma once
// What tag expressions are evaluated against: a container of tags that answers exact
// membership and collects the text that follows a given text in its tags.

#include <string>
#include <vector>

namespace OrvalisSDK {

class CTagContainer {
public:
    virtual ~CTagContainer() = default;

    // Exact, case-sensitive membership.
    virtual bool Contains(const std::wstring& tag) const = 0;
    // For each tag that contains text, appends what follows its first occurrence; true when
    // at least one tag contained it.
    virtual bool FindContaining(const std::wstring& text, std::vector<std::wstring>& found) const = 0;
};

}  // namespace OrvalisSDK
