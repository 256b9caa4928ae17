#pragma once
// Describes the graphics platform as tags and carries named numeric overrides
// for the GL capability record, which asks it for each capability with the
// probed value as the default. A value object: copying clones the
// implementation, so copies are independent.

#include <memory>
#include <string>

#include "core/memory/CObjHolder.h"
#include "core/tags/CTagSet.h"

namespace OrvalisSDK {

class CGfxOverrides {
public:
    class CImpl;

    // Platform tags "pc" and "linux", then each lower-cased word of the GL
    // description read through a temporary context (none when no context can
    // be made). Leaves the calling thread without a current context.
    static CGfxOverrides Create();
    // The same for a description that was read elsewhere.
    static CGfxOverrides CreateForDescription(const std::wstring& glDescription);

    // An object without tags and without values.
    CGfxOverrides();
    CGfxOverrides(const CGfxOverrides& other);
    CGfxOverrides& operator=(const CGfxOverrides& other);
    ~CGfxOverrides();

    // The value stored under the name (case does not matter), else the default.
    double GetValue(const char* name, double defaultValue) const;
    // Fills the value table; the name is stored lower-cased, so a later value
    // under the same name in another case replaces the earlier one.
    void SetValue(const char* name, double value);

    const CTagSet& Tags() const;

private:
    CImpl& Impl();
    const CImpl& Impl() const;

    std::unique_ptr<CHolder> m_holder;
};

}  // namespace OrvalisSDK
