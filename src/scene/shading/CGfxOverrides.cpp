/*
 * Keeps a set of platform tags and a table of named numbers behind a cloneable holder. Create
 * reads the GL description and passes it to CreateForDescription, which splits it into lower-cased
 * word tags. SetValue and GetValue put names through the same widening and lower-casing, so both
 * arrive at the same key.
 */
#include "scene/shading/CGfxOverrides.h"

#include <cwctype>
#include <locale>
#include <map>

#include "core/text/Strings.h"
#include "platform/GLContextHelper.h"

namespace OrvalisSDK {

class CGfxOverrides::CImpl {
public:
    CTagSet m_tags;
    std::map<std::wstring, double> m_values;
};

namespace {

std::wstring Widen(const std::string& narrow)
{
    try {
        return Utf8ToWide(narrow);
    } catch (...) {
        // Not UTF-8 (a driver string in a legacy code page): one byte per character.
        std::wstring text;
        // Taken as unsigned so that byte 0xE9 becomes character 0xE9; a signed char would turn
        // negative and widen to a different value.
        for (unsigned char c : narrow)
            text.push_back(static_cast<wchar_t>(c));
        return text;
    }
}

std::wstring Lower(std::wstring text)
{
    // Uses the global locale of the moment, so stored names and later lookups agree on non-ASCII
    // letters only while that locale stays the same.
    const std::locale locale;
    for (wchar_t& c : text)
        c = std::tolower(c, locale);
    return text;
}

}  // namespace

CGfxOverrides::CGfxOverrides() : m_holder(new CObjHolder<CImpl>(CImpl())) {}

CGfxOverrides::CGfxOverrides(const CGfxOverrides& other) : m_holder(other.m_holder->Clone()) {}

CGfxOverrides& CGfxOverrides::operator=(const CGfxOverrides& other)
{
    // The clone is made before the old holder is let go, so an exception while cloning leaves this
    // object as it was.
    if (this != &other)
        m_holder.reset(other.m_holder->Clone());
    return *this;
}

CGfxOverrides::~CGfxOverrides() = default;

CGfxOverrides::CImpl& CGfxOverrides::Impl()
{
    // The cast is unchecked: it holds because every constructor puts a CImpl, or a clone of one,
    // into the holder.
    return *static_cast<CImpl*>(m_holder->Object());
}

const CGfxOverrides::CImpl& CGfxOverrides::Impl() const
{
    return *static_cast<const CImpl*>(m_holder->Object());
}

CGfxOverrides CGfxOverrides::Create()
{
    return CreateForDescription(Widen(Platform::QueryGLDescription()));
}

CGfxOverrides CGfxOverrides::CreateForDescription(const std::wstring& glDescription)
{
    CGfxOverrides result;
    CTagSet& tags = result.Impl().m_tags;
    tags.AddTag(L"pc");
    tags.AddTag(L"linux");
    const std::wstring description = Lower(glDescription);
    size_t pos = 0;
    while (pos < description.size()) {
        while (pos < description.size() && std::iswspace(static_cast<wint_t>(description[pos])))
            ++pos;
        size_t end = pos;
        while (end < description.size() && !std::iswspace(static_cast<wint_t>(description[end])))
            ++end;
        // Trailing blanks leave end equal to pos, and this test keeps an empty tag out. "AB  4.6 "
        // yields "ab" and "4.6".
        if (end > pos)
            tags.AddTag(description.substr(pos, end - pos));
        pos = end;
    }
    return result;
}

double CGfxOverrides::GetValue(const char* name, double defaultValue) const
{
    if (name == nullptr)
        return defaultValue;
    const std::map<std::wstring, double>& values = Impl().m_values;
    if (values.empty())
        return defaultValue;
    auto it = values.find(Lower(Widen(name)));
    return it != values.end() ? it->second : defaultValue;
}

void CGfxOverrides::SetValue(const char* name, double value)
{
    if (name != nullptr)
        Impl().m_values[Lower(Widen(name))] = value;
}

const CTagSet& CGfxOverrides::Tags() const
{
    // The reference points into the holder, so assigning to this object ends its validity.
    return Impl().m_tags;
}

}  // namespace OrvalisSDK
