#include "imaging/canvas/CModeHistogram.h"

#include "core/reporting/CLogging.h"

namespace OrvalisSDK {

void CModeHistogram::Add(std::uint32_t value)
{
    ++m_counts[value];
}

void CModeHistogram::FindTopThree()
{
    // Start from zero so that a second call after more Adds cannot list one value twice.
    for (int i = 0; i < 3; ++i) {
        m_modes[i] = 0;
        m_modeCounts[i] = 0;
    }
    // Ascending walk with strict comparisons: an equal count never displaces a smaller value.
    for (const auto& entry : m_counts) {
        const std::uint32_t value = entry.first;
        const std::uint32_t count = entry.second;
        if (count > m_modeCounts[0]) {
            m_modes[2] = m_modes[1];
            m_modeCounts[2] = m_modeCounts[1];
            m_modes[1] = m_modes[0];
            m_modeCounts[1] = m_modeCounts[0];
            m_modes[0] = value;
            m_modeCounts[0] = count;
        } else if (count > m_modeCounts[1]) {
            m_modes[2] = m_modes[1];
            m_modeCounts[2] = m_modeCounts[1];
            m_modes[1] = value;
            m_modeCounts[1] = count;
        } else if (count > m_modeCounts[2]) {
            m_modes[2] = value;
            m_modeCounts[2] = count;
        }
    }
}

std::int32_t CModeHistogram::Mode(std::uint32_t indx) const
{
    if (!QUEN_ASSERT(indx < 3))
        return -1;
    return static_cast<std::int32_t>(m_modes[indx]);
}

std::uint32_t CModeHistogram::ModeCount(std::uint32_t index) const
{
    return index < 3 ? m_modeCounts[index] : 0;
}

std::uint32_t CModeHistogram::Count() const
{
    return static_cast<std::uint32_t>(m_counts.size());
}

}  // namespace OrvalisSDK
