/*
 * Builds, at compile time, two constant tables of 8-bit image primitives with one row per channel
 * count from 1 to 4, and hands out pointers to the rows. Templates taking the channel count N fill
 * the rows, so a caller picks the count once at run time and then calls kernels already
 * instantiated for it. Entries that a channel count lacks are null, and the shared canvas
 * operations test several of them before calling or choose a fallback.
 */
#include "imaging/canvas/CanvasKernelTable.h"

#include "imaging/kernels/ArithmeticKernels.h"
#include "imaging/kernels/FilterKernels.h"
#include "imaging/kernels/GeometryKernels.h"
#include "imaging/kernels/ImageMemory.h"
#include "imaging/kernels/PixelKernels.h"

namespace OrvalisSDK {

namespace {

using u8 = std::uint8_t;
namespace K = Kernels;

template <int N>
u8* AllocateRow(int width, int height, int* step)
{
    // N takes the channel argument's place, which leaves the three-parameter signature that the
    // allocate entry needs.
    return K::AllocateImageU8(width, height, N, step);
}

// Entry 17 exists for 3 and 4 channels only.
template <int N>
constexpr auto GreyEntry()
{
    // The branch not taken is discarded, so the grey kernel is never instantiated for fewer than 3
    // channels.
    if constexpr (N >= 3)
        return &K::ColourToGreyFixed<u8, N>;
    else
        return static_cast<void (*)(const u8*, int, u8*, int, K::KSize)>(nullptr);
}

template <int N>
constexpr CanvasKernelRowU8 MakeRow()
{
    // Initialisation is positional: the order must follow the members of CanvasKernelRowU8.
    // Neighbours of one signature, such as 21 and 22 or 23 and 24, would still compile if swapped.
    return CanvasKernelRowU8{
        &AllocateRow<N>,                 // 0
        &K::CopyReplicateBorder<u8, N>,  // 1
        &K::AddUniformNoise<u8, N>,      // 2
        &K::AddGaussianNoise<u8, N>,     // 3
        &K::BoxFilter<u8, N>,            // 4
        &K::GaussFilter<u8, N>,          // 5
        &K::FilterInt<N>,                // 6
        &K::Resize<u8, N>,               // 7
        &K::Shear<u8, N>,                // 8
        &K::MirrorInPlace<u8, N>,        // 9
        &K::AlphaCompConst<N>,           // 10
        &K::BlendImage<N>,               // 11
        &K::BlendImageMasked<N>,         // 12
        &K::BlendColour<N>,              // 13
        &K::BlendColourMasked<N>,        // 14
        &K::BlendImageWeighted<u8, N>,   // 15
        &K::BlendColourWeighted<u8, N>,  // 16
        GreyEntry<N>(),                  // 17
        &K::MulScaleInPlace<N>,          // 18
        &K::NotInPlace<N>,               // 19
        &K::AndInPlace<N>,               // 20
        &K::AddInPlace<u8, N>,           // 21
        &K::SubInPlace<u8, N>,           // 22
        &K::Erode<u8, N>,                // 23
        &K::Dilate<u8, N>,               // 24
        &K::CompareImages<u8, N>,        // 25
        &K::SetChannel<u8, N>,           // 26
        &K::Copy<u8, N>,                 // 27
        &K::CopyMasked<u8, N>,           // 28
        &K::CopyPlaneToChannel<u8, N>,   // 29
        &K::CopyChannelToPlane<u8, N>,   // 30
        &K::ScaleU16ToU8<N>,             // 31
        &K::ScaleF32ToU8<N>,             // 32
    };
}

// No kernel operation works on 2-channel canvases: their row only allocates.
constexpr CanvasKernelRowU8 MakeAllocOnlyRow()
{
    // The empty braces make every entry null before the allocator is set. ExtractChannelOf, for
    // example, sees a null copyChannelToPlane for 2 channels and takes ChannelCopier instead.
    CanvasKernelRowU8 row{};
    row.allocate = &AllocateRow<2>;
    return row;
}

template <int N>
constexpr auto CompareConstEntry()
{
    // The 4-channel row gets null here, although its other direct entries are filled.
    if constexpr (N == 1 || N == 3)
        return &K::CompareConst<u8, N>;
    else
        return static_cast<void (*)(const u8*, int, const u8*, u8*, int, K::KSize, int)>(nullptr);
}

template <int N>
constexpr auto InterleaveEntry()
{
    // Null for 1 channel, where there is nothing to interleave.
    if constexpr (N >= 3)
        return &K::InterleavePlanes<u8, N>;
    else
        return static_cast<void (*)(const u8* const*, const int*, u8*, int, K::KSize)>(nullptr);
}

template <int N>
constexpr CanvasDirectKernelsU8 MakeDirect()
{
    // Positional as well, read left to right and line by line; addConst and subConst share a
    // signature, as do the two in-place rectangle filters.
    return CanvasDirectKernelsU8{
        &K::SetColour<u8, N>,        &K::SetColourMasked<u8, N>,       &K::AddConstInPlace<u8, N>,
        &K::SubConstInPlace<u8, N>,  &K::MulConstScaleInPlace<N>,      CompareConstEntry<N>(),
        &K::HistogramEven<N>,        &K::ThresholdInPlace<u8, N>,      &K::MinMax<u8, N>,
        InterleaveEntry<N>(),        &K::ApplyLutInPlace<N>,           &K::Mean2InPlace<u8, N>,
        &K::Mean3InPlace<u8, N>,     &K::ScaleByFactorsInPlace<u8, N>, &K::ModulateFractalNoise<u8, N>,
        &K::ErodeRectInPlace<u8, N>, &K::DilateRectInPlace<u8, N>,
    };
}

constexpr CanvasDirectKernelsU8 MakeDirectTwoChannels()
{
    // Entries not named below stay null, including both in-place rectangle filters.
    CanvasDirectKernelsU8 row{};
    row.minMax = &K::MinMax<u8, 2>;
    row.applyLut = &K::ApplyLutInPlace<2>;
    row.mean2 = &K::Mean2InPlace<u8, 2>;
    row.mean3 = &K::Mean3InPlace<u8, 2>;
    row.scaleByFactors = &K::ScaleByFactorsInPlace<u8, 2>;
    row.modulateFractalNoise = &K::ModulateFractalNoise<u8, 2>;
    return row;
}

// Index is the channel count minus 1, so the 2-channel row must stay second.
constexpr CanvasKernelRowU8 kRowsU8[4] = {MakeRow<1>(), MakeAllocOnlyRow(), MakeRow<3>(), MakeRow<4>()};
constexpr CanvasDirectKernelsU8 kDirectU8[4] = {MakeDirect<1>(), MakeDirectTwoChannels(), MakeDirect<3>(),
                                                MakeDirect<4>()};

// Catches an added or removed member, but not a changed order.
static_assert(sizeof(CanvasKernelRowU8) == 33 * sizeof(void (*)()), "the kernel row has 33 entries");

}  // namespace

const CanvasKernelRowU8* CanvasKernelTable::RowU8(std::uint32_t channels)
{
    // The lower bound is tested first because 0 - 1 would wrap in unsigned arithmetic; 3 channels
    // give index 2. The row has static storage, so callers never free it.
    return channels >= 1 && channels <= 4 ? &kRowsU8[channels - 1] : nullptr;
}

const CanvasDirectKernelsU8* CanvasKernelTable::DirectU8(std::uint32_t channels)
{
    return channels >= 1 && channels <= 4 ? &kDirectU8[channels - 1] : nullptr;
}

}  // namespace OrvalisSDK
