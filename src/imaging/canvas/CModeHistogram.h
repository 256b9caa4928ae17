#pragma once
// Counts how often each packed pixel value occurs and finds the three most frequent ones.
// Belongs to one operation on one thread.

#include <cstdint>
#include <map>

namespace OrvalisSDK {

class CModeHistogram {
public:
    CModeHistogram() = default;
    ~CModeHistogram() = default;

    // Counts one occurrence of value.
    void Add(std::uint32_t value);
    // Fills the three modes and their counts from the counts so far; among equal counts the
    // smaller value ranks higher; places no value reaches stay 0 with count 0.
    void FindTopThree();
    // The index-th most frequent value (index 0..2); any other index reports "indx < 3" and gives -1.
    std::int32_t Mode(std::uint32_t index) const;
    // Count of the index-th mode (0 for an index out of range).
    std::uint32_t ModeCount(std::uint32_t index) const;
    // Number of distinct values counted.
    std::uint32_t Count() const;

private:
    std::map<std::uint32_t, std::uint32_t> m_counts;
    std::uint32_t m_modes[3] = {0, 0, 0};
    std::uint32_t m_modeCounts[3] = {0, 0, 0};
};

}  // namespace OrvalisSDK
