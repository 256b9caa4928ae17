/*
 * Turns a stage's percentage into a share of its parent's progress; without a parent, Percent does
 * nothing.
 */
#include "threedio/collada/C3DSubProgressDispatcher.h"

namespace OrvalisSDK {

C3DSubProgressDispatcher::C3DSubProgressDispatcher(C3DProgressDispatcher* parent, float start,
                                                   float startScale, float length, float lengthScale)
    : m_parent(parent), m_start(start), m_startScale(startScale), m_length(length), m_lengthScale(lengthScale)
{}

void C3DSubProgressDispatcher::Percent(float percentage)
{
    if (m_parent != nullptr) {
        // Both parts share the denominator startScale * lengthScale: a start of 20/100 and a
        // length of 50/100 at 50 percent give 2500 + 2000 of 10000, or 45 percent.
        m_parent->Progress(percentage * 0.01f * m_length * m_startScale + m_start * m_lengthScale,
                           m_startScale * m_lengthScale);
    }
}

}  // namespace OrvalisSDK
