#pragma once
// Describes the graphics platform as tags and carries named numeric overrides
// for the GL capability record. A value object: copies are independent.

#include <map>
#include <string>

#include "core/CTagSet.h"

namespace OrvalisSDK {

class CGfxOverrides {
public:
    // Platform tags "pc" and "linux", then each lower-cased word of the GL
    // description of a temporary context (none when no context can be made).
    static CGfxOverrides Create();

    // An object without tags and without values.
    CGfxOverrides() = default;

    // The value stored under the name (case does not matter), else the default.
    double GetValue(const char* name, double defaultValue) const;
    // Fills the value table; the name is stored lower-cased.
    void SetValue(const char* name, double value);

    const CTagSet& Tags() const { return m_tags; }

private:
    CTagSet m_tags;
    std::map<std::wstring, double> m_values;
};

}  // namespace OrvalisSDK
