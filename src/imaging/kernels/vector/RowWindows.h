#pragma once
// The windows a row filter reads along one source row of a region, without a bordered copy of
// the row: output columns whose window lies on the row's own pixels read the row in place; the
// few at either end whose window reaches past them read a small copy with the edge pixel
// repeated. Internal to the kernels; one per thread (it owns the small copy).

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

template <typename T, int N>
class RowWindows {
public:
    // Output columns [0, width) read the row's pixels x - ax .. x - ax + kw - 1; the pixels
    // [first, end) are the row's own (first <= 0 and end >= width), the others repeat pixel first
    // or end - 1.
    RowWindows(int width, int kw, int ax, int first, int end)
        : m_width(width), m_kw(kw), m_ax(ax), m_first(first), m_end(end)
    {
        m_xa = std::clamp(first + ax, 0, width);
        m_xb = std::clamp(end - (kw - 1) + ax, m_xa, width);
        m_edge.resize(static_cast<std::size_t>(std::max(m_xa, width - m_xb) + kw - 1) * N);
    }

    // run(s, x0, count) for runs of output columns [x0, x0 + count) covering [0, width): s
    // addresses the window of column x0 (pixel x0 - ax), its row holding the pixels up to the
    // window of the run's last column. row addresses the region's first column.
    template <typename Run>
    void ForEachRun(const T* row, Run&& run)
    {
        if (m_xa > 0) {
            EdgeCopy(row, -m_ax, m_xa - m_ax + m_kw - 1);
            run(static_cast<const T*>(m_edge.data()), 0, m_xa);
        }
        if (m_xb > m_xa)
            run(row + static_cast<std::ptrdiff_t>(m_xa - m_ax) * N, m_xa, m_xb - m_xa);
        if (m_xb < m_width) {
            EdgeCopy(row, m_xb - m_ax, m_width - m_ax + m_kw - 1);
            run(static_cast<const T*>(m_edge.data()), m_xb, m_width - m_xb);
        }
    }

private:
    // Pixels [q0, q1) of the row into m_edge, those outside [first, end) repeating the edge pixel.
    void EdgeCopy(const T* row, int q0, int q1)
    {
        for (int q = q0; q < q1; ++q) {
            const int c = std::clamp(q, m_first, m_end - 1);
            std::memcpy(m_edge.data() + static_cast<std::size_t>(q - q0) * N,
                        row + static_cast<std::ptrdiff_t>(c) * N, N * sizeof(T));
        }
    }

    int m_width, m_kw, m_ax, m_first, m_end;
    int m_xa = 0;  // output columns [m_xa, m_xb) read the row in place
    int m_xb = 0;
    std::vector<T> m_edge;
};

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
