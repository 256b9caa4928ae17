#pragma once

#include "threedio/events/C3DProgressDispatcher.h"

namespace OrvalisSDK {

// Maps the 0..100 of one stage onto a range of a parent's progress: the parent shows
// start/startScale + p/100 * length/lengthScale. The parent stays the caller's.
class C3DSubProgressDispatcher : public C3DProgressDispatcher {
public:
    C3DSubProgressDispatcher(C3DProgressDispatcher* parent, float start, float startScale, float length,
                             float lengthScale);

    void Begin() override {}
    void End() override {}
    void Percent(float percentage) override;

private:
    C3DProgressDispatcher* m_parent;
    float m_start;
    float m_startScale;
    float m_length;
    float m_lengthScale;
};

}  // namespace OrvalisSDK
