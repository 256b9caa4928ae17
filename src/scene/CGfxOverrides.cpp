/*
 * Collects tags that describe the graphics platform and keeps a table of named numbers. Create
 * fills in the tags and leaves the table empty for SetValue. Names and GL description words pass
 * through the same lower-casing, so lookups ignore case.
 */
#include "scene/CGfxOverrides.h"

#include <cwctype>

#include "core/Strings.h"
#include "platform/GLContextHelper.h"

namespace OrvalisSDK {

namespace {

std::wstring LowerWide(const std::string& narrow)
{
    std::wstring text;
    try {
        text = Utf8ToWide(narrow);
    } catch (...) {
        // Text that cannot be converted as UTF-8 is widened byte by byte, so it still yields tags
        // or a usable key.
        text.assign(narrow.begin(), narrow.end());
    }
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

}  // namespace

CGfxOverrides CGfxOverrides::Create()
{
    CGfxOverrides result;
    result.m_tags.AddTag(L"pc");
    result.m_tags.AddTag(L"linux");
    const std::wstring description = LowerWide(Platform::QueryGLDescription());
    size_t pos = 0;
    while (pos < description.size()) {
        while (pos < description.size() && std::iswspace(static_cast<wint_t>(description[pos])))
            ++pos;
        size_t end = pos;
        while (end < description.size() && !std::iswspace(static_cast<wint_t>(description[end])))
            ++end;
        // A description of "4.6 Mesa" adds "4.6" and "mesa"; trailing blanks leave end equal to
        // pos and add no empty tag.
        if (end > pos)
            result.m_tags.AddTag(description.substr(pos, end - pos));
        pos = end;
    }
    return result;
}

double CGfxOverrides::GetValue(const char* name, double defaultValue) const
{
    if (name == nullptr)
        return defaultValue;
    auto it = m_values.find(LowerWide(name));
    return it != m_values.end() ? it->second : defaultValue;
}

void CGfxOverrides::SetValue(const char* name, double value)
{
    if (name != nullptr)
        m_values[LowerWide(name)] = value;
}

}  // namespace OrvalisSDK
