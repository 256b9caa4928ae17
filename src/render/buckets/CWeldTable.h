#pragma once
// Which vertex slot of a bucket a model position was last given, for one run of corners (a
// bucket welds within one surface side at a time), with the welded values of that slot (texture
// coordinate and normal) kept beside it, so a corner is matched without reading the vertex
// array. An open-addressing table without heap traffic per entry; Clear is constant time
// (entries of earlier runs count as empty), so a bucket spanning thousands of surfaces clears it
// thousands of times at no cost. The table grows with the largest run, not with the bucket.

#include <cstdint>
#include <vector>

namespace OrvalisSDK {

class CWeldTable {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // The values two corners of one position must share exactly to weld: u, v, nx, ny, nz.
    static constexpr int kKeyFloats = 5;

    // The slot of a corner at position with key values: the position's last slot when its values
    // equal key exactly (NaN never does); otherwise next, which becomes the position's slot, and
    // added is set.
    std::uint32_t Weld(std::uint32_t position, const float* key, std::uint32_t next, bool& added)
    {
        if (2 * (m_count + 1) > m_entries.size())
            Grow();
        for (std::size_t i = Home(position);; i = (i + 1) & m_mask) {
            Entry& e = m_entries[i];
            if (e.run != m_run) {
                e.position = position;
                e.run = m_run;
                ++m_count;
                Store(e, key, next);
                added = true;
                return next;
            }
            if (e.position == position) {
                static_assert(kKeyFloats == 5, "the comparison below names every key float");
                const bool same = (e.key[0] == key[0]) & (e.key[1] == key[1]) & (e.key[2] == key[2]) &
                                  (e.key[3] == key[3]) & (e.key[4] == key[4]);
                if (same) {
                    added = false;
                    return e.slot;
                }
                Store(e, key, next);
                added = true;
                return next;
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
        std::uint32_t run;  // the run the entry belongs to; 0 never is one
        std::uint32_t slot;
        float key[kKeyFloats];
    };

    static void Store(Entry& e, const float* key, std::uint32_t slot)
    {
        e.slot = slot;
        for (int k = 0; k < kKeyFloats; ++k)
            e.key[k] = key[k];
    }
    std::size_t Home(std::uint32_t position) const
    {
        return static_cast<std::size_t>((position * 0x9E3779B1u) >> 7) & m_mask;
    }
    // Kept out of line: the weld loop inlines Weld, which grows the table only a few times a thread.
    [[gnu::noinline]] void Grow()
    {
        std::vector<Entry> old;
        old.swap(m_entries);
        const std::size_t size = old.empty() ? 1024 : old.size() * 2;
        m_entries.assign(size, Entry{0, 0, 0, {}});
        m_mask = size - 1;
        for (const Entry& e : old) {
            if (e.run != m_run)
                continue;
            std::size_t i = Home(e.position);
            while (m_entries[i].run == m_run)
                i = (i + 1) & m_mask;
            m_entries[i] = e;
        }
    }

    std::vector<Entry> m_entries;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
    std::uint32_t m_run = 1;
};

}  // namespace OrvalisSDK
