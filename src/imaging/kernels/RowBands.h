#pragma once
// Splitting large images into bands of rows that run on several threads. Every band computes
// its rows exactly as a single pass over the whole image would, so the output bytes do not
// depend on the thread count. The limit is process-wide (the canvas library sets it).

#include <cstddef>
#include <cstdint>
#include <functional>

#include "imaging/kernels/KernelTypes.h"

namespace OrvalisSDK {
namespace Kernels {

// Threads one image operation may use (the calling thread included); 1 keeps every operation on
// the calling thread. 0 restores the default, the machine's worker count.
void SetBandThreadLimit(unsigned threads);
unsigned BandThreadLimit();

// How rows [0, rows) are cut: band i covers [Begin(i), Begin(i + 1)).
struct RowBandPlan {
    int rows = 0;
    int bands = 1;
    int Begin(int band) const
    {
        return static_cast<int>(static_cast<std::int64_t>(rows) * band / (bands > 0 ? bands : 1));
    }
};

// Bands for rows of bytesPerRow bytes each: one band while the image is small (threads would
// cost more than they save) or the limit is 1, else a few per thread, each at least minRows
// high.
RowBandPlan PlanRowBands(int rows, int minRows, std::size_t bytesPerRow);

// work(band, first, end) for every band of the plan, on up to BandThreadLimit() threads; with
// one band, on the calling thread only.
void RunRowBands(const RowBandPlan& plan, const std::function<void(int band, int first, int end)>& work);

// PlanRowBands followed by RunRowBands, for work that needs only the rows.
void ForEachRowBand(int rows, int minRows, std::size_t bytesPerRow,
                    const std::function<void(int first, int end)>& work);

// kernel(src, srcStep, dst, dstStep, size) of a row-by-row kernel (each output row depends only
// on the same source row) over size, in bands of rows on up to BandThreadLimit() threads.
template <typename S, typename D, typename Kernel>
void InRowBands(const S* src, int srcStep, D* dst, int dstStep, KSize size, int channels, Kernel&& kernel)
{
    if (!HasArea(size))
        return;
    const std::size_t rowBytes =
        static_cast<std::size_t>(size.width) * static_cast<std::size_t>(channels) * (sizeof(S) + sizeof(D));
    ForEachRowBand(size.height, 8, rowBytes, [&](int first, int end) {
        kernel(RowAt(src, srcStep, first), srcStep, RowAt(dst, dstStep, first), dstStep,
               KSize{size.width, end - first});
    });
}

}  // namespace Kernels
}  // namespace OrvalisSDK
