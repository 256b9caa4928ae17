/*
 * Builds, at compile time, the two constant tables of function pointers through which a float
 * canvas reaches the kernel templates. The maker templates instantiate the kernels for one channel
 * count each, and the results sit at index channels - 1. Row and Direct hand out pointers into
 * these tables, so callers never free them; they have to expect null for a count outside 1 to 4,
 * and also for single entries that a count does not have. ChannelCopier uses neither table, since
 * its choice depends on two counts.
 */
#include "imaging/canvas/CCanvasF32KernelTable.h"

#include "imaging/canvas/CanvasOpHelpers.h"

#include "imaging/kernels/ArithmeticKernels.h"
#include "imaging/kernels/FilterKernels.h"
#include "imaging/kernels/GeometryKernels.h"
#include "imaging/kernels/ImageMemory.h"
#include "imaging/kernels/PixelKernels.h"

namespace OrvalisSDK {

namespace {

using u8 = std::uint8_t;
namespace K = Kernels;

// The table's allocate signature has no channel parameter, so the count is bound here as a
// template argument.
template <int N>
float* AllocateRow(int width, int height, int* step)
{
    return K::AllocateImageF32(width, height, N, step);
}

// Entry 11 exists for 3 and 4 channels only.
template <int N>
constexpr auto GreyEntry()
{
    // The branch not taken is discarded, so ColourToGrey is not instantiated for N below 3. The
    // cast keeps the return type a function pointer.
    if constexpr (N >= 3)
        return &K::ColourToGrey<float, N>;
    else
        return static_cast<void (*)(const float*, int, float*, int, K::KSize, const float*)>(nullptr);
}

// The entries are matched to the struct's fields by position alone. Neighbours such as add and
// sub, or erode and dilate, have the same signature, so swapping them would still compile and run
// the wrong kernel.
template <int N>
constexpr CanvasKernelRowF32 MakeRow()
{
    return CanvasKernelRowF32{
        &AllocateRow<N>,                    // 0
        &K::CopyReplicateBorder<float, N>,  // 1
        &K::AddUniformNoise<float, N>,      // 2
        &K::AddGaussianNoise<float, N>,     // 3
        &K::BoxFilter<float, N>,            // 4
        &K::GaussFilter<float, N>,          // 5
        &K::FilterFloat<N>,                 // 6
        &K::Resize<float, N>,               // 7
        &K::Shear<float, N>,                // 8
        &K::AddInPlace<float, N>,           // 9
        &K::SubInPlace<float, N>,           // 10
        GreyEntry<N>(),                     // 11
        &K::MulInPlace<float, N>,           // 12
        &K::Erode<float, N>,                // 13
        &K::Dilate<float, N>,               // 14
        &K::CompareImages<float, N>,        // 15
        &K::Copy<float, N>,                 // 16
        &K::CopyMasked<float, N>,           // 17
        &K::CopyPlaneToChannel<float, N>,   // 18
        &K::CopyChannelToPlane<float, N>,   // 19
        &K::ScaleU8ToF32<N>,                // 20
        nullptr,                            // 21
    };
}

// No kernel operation works on 2-channel float canvases: their row only allocates.
constexpr CanvasKernelRowF32 MakeAllocOnlyRow()
{
    // The empty braces set every entry to null, which is what callers test before they use an
    // entry.
    CanvasKernelRowF32 row{};
    row.allocate = &AllocateRow<2>;
    return row;
}

template <int N>
constexpr auto CompareConstEntry()
{
    // Null for 2 channels; CompareWithColour tests this entry before calling it.
    if constexpr (N != 2)
        return &K::CompareConst<float, N>;
    else
        return static_cast<void (*)(const float*, int, const float*, u8*, int, K::KSize, int)>(nullptr);
}

// Filled by position like MakeRow, with the same risk for entries of equal signature.
template <int N>
constexpr CanvasDirectKernelsF32 MakeDirect()
{
    return CanvasDirectKernelsF32{
        &K::SetColour<float, N>,
        &K::SetColourMasked<float, N>,
        &K::AddConstInPlace<float, N>,
        &K::SubConstInPlace<float, N>,
        &K::MulConstInPlace<float, N>,
        CompareConstEntry<N>(),
        &K::ThresholdInPlace<float, N>,
        &K::MinMax<float, N>,
        &K::MirrorInPlace<float, N>,
        &K::Rotate90<float, N>,
        &K::LerpImage<float, N>,
        &K::LerpImageMasked<float, N>,
        &K::BlendImageWeighted<float, N>,
        &K::BlendColourWeighted<float, N>,
        &K::Mean3InPlace<float, N>,
        &K::ModulateFractalNoise<float, N>,
        &K::ScaleU8ToF32<N>,
        &K::ErodeRectInPlace<float, N>,
        &K::DilateRectInPlace<float, N>,
        &K::GaussFilterInPlace<float, N>,
    };
}

constexpr CanvasKernelRowF32 kRows[4] = {MakeRow<1>(), MakeAllocOnlyRow(), MakeRow<3>(), MakeRow<4>()};
constexpr CanvasDirectKernelsF32 kDirect[4] = {MakeDirect<1>(), MakeDirect<2>(), MakeDirect<3>(),
                                               MakeDirect<4>()};

// Catches an entry added or removed, but not two entries exchanged.
static_assert(sizeof(CanvasKernelRowF32) == 22 * sizeof(void (*)()), "the float kernel row has 22 entries");

// Refusing 0 also keeps channels - 1 from wrapping around in the lookups below.
bool ValidCount(std::uint32_t channels)
{
    return channels >= 1 && channels <= 4;
}

}  // namespace

const CanvasKernelRowF32* CCanvasF32KernelTable::Row(std::uint32_t channels)
{
    return ValidCount(channels) ? &kRows[channels - 1] : nullptr;
}

const CanvasDirectKernelsF32* CCanvasF32KernelTable::Direct(std::uint32_t channels)
{
    return ValidCount(channels) ? &kDirect[channels - 1] : nullptr;
}

ChannelCopyF32 CCanvasF32KernelTable::ChannelCopier(std::uint32_t sourceChannels, std::uint32_t destChannels)
{
    return CanvasOps::ChannelCopier<float>(sourceChannels, destChannels);
}

}  // namespace OrvalisSDK
