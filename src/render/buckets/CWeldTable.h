#pragma once
// Which vertex slot of a bucket a model position was last written to, for one run of corners
// (a bucket welds within one surface side at a time). An open-addressing table without heap
// traffic per entry; Clear is constant time (entries of earlier runs count as empty), so a
// bucket spanning thousands of surfaces clears it thousands of times at no cost. The table
// grows with the largest run, not with the bucket.

#include <cstdint>
#include <vector>

namespace OrvalisSDK {

class CWeldTable {
public:
    // The slot stored for position, or kNone.
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::uint32_t Find(std::uint32_t position) const
    {
        if (m_entries.empty())
            return kNone;
        for (std::size_t i = Home(position);; i = (i + 1) & m_mask) {
            const Entry& e = m_entries[i];
            if (e.run != m_run)
                return kNone;
            if (e.position == position)
                return e.slot;
        }
    }
    // Stores (or replaces) the slot of position.
    void Set(std::uint32_t position, std::uint32_t slot)
    {
        if (2 * (m_count + 1) > m_entries.size())
            Grow();
        for (std::size_t i = Home(position);; i = (i + 1) & m_mask) {
            Entry& e = m_entries[i];
            if (e.run != m_run) {
                e = Entry{position, slot, m_run};
                ++m_count;
                return;
            }
            if (e.position == position) {
                e.slot = slot;
                return;
            }
        }
    }
    void Clear()
    {
        m_count = 0;
        if (++m_run == 0) {  // the run number wrapped: forget every entry for real
            for (Entry& e : m_entries)
                e.run = 0;
            m_run = 1;
        }
    }
    // Gives the memory back (the bucket is complete).
    void Release()
    {
        std::vector<Entry>().swap(m_entries);
        m_mask = 0;
        m_count = 0;
    }

private:
    struct Entry {
        std::uint32_t position;
        std::uint32_t slot;
        std::uint32_t run;  // the run the entry belongs to; 0 never is one
    };

    std::size_t Home(std::uint32_t position) const
    {
        return static_cast<std::size_t>((position * 0x9E3779B1u) >> 7) & m_mask;
    }
    void Grow()
    {
        std::vector<Entry> old;
        old.swap(m_entries);
        const std::size_t size = old.empty() ? 1024 : old.size() * 2;
        m_entries.assign(size, Entry{0, 0, 0});
        m_mask = size - 1;
        const std::uint32_t run = m_run;
        m_count = 0;
        for (const Entry& e : old)
            if (e.run == run)
                Set(e.position, e.slot);
    }

    std::vector<Entry> m_entries;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
    std::uint32_t m_run = 1;
};

}  // namespace OrvalisSDK
