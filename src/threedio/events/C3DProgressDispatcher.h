#pragma once

#include "threedio/C3DNonCopyable.h"

namespace OrvalisSDK {

// Progress of an import: importers call Progress; the import entry calls End afterwards.
class C3DProgressDispatcher : public C3DNonCopyable {
public:
    virtual void Begin() = 0;
    // Percent with done * 100 / total, at most 100; nothing when total is not above 0.
    virtual void Progress(float done, float total)
    {
        if (total > 0) {
            const float percent = done * 100.0f / total;
            Percent(percent > 100.0f ? 100.0f : percent);
        }
    }
    virtual void End() = 0;
    virtual void Percent(float percentage) = 0;
};

}  // namespace OrvalisSDK
