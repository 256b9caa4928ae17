// The switch that turns the vector rows off: with it off every vector row getter declines, so
// the kernels run their plain loops; with it on they offer their rows where the processor has
// the instructions.

#include <gtest/gtest.h>

#include "imaging/kernels/vector/DecimateU8.h"
#include "imaging/kernels/vector/FloatRowsAvx2.h"
#include "imaging/kernels/vector/FourTapHalfF32.h"
#include "imaging/kernels/vector/HalveU8.h"
#include "imaging/kernels/vector/MirrorU8.h"
#include "imaging/kernels/vector/MirroredRowsF32.h"
#include "imaging/kernels/vector/MorphRectRows.h"
#include "imaging/kernels/vector/SimdSupport.h"

namespace OrvalisSDK {
namespace {

using namespace Kernels;

// How many of the vector row getters offer their rows.
int OfferedRows()
{
    using namespace Detail;
    return int(EverySecondPixelU8Kernel<4>() != nullptr) + int(WidenScaleRowF32Kernel() != nullptr) +
           int(GreyRowF32Kernel<4>() != nullptr) + int(HalveRowPairF32Kernel<4>(0) != nullptr) +
           int(FourTapHalfRowF32Kernel<4>() != nullptr) + int(HalveRowPairU8Kernel<4>() != nullptr) +
           int(ReverseFourBytePixelsKernel() != nullptr) + int(MirroredRowsF32Available()) +
           int(MorphRectRowsAvailable());
}

TEST(SimdSupport, SwitchedOffEveryVectorRowIsDeclined)
{
    SetVectorRowsAllowed(false);
    EXPECT_FALSE(VectorRowsAllowed());
    EXPECT_EQ(OfferedRows(), 0);
    SetVectorRowsAllowed(true);
    EXPECT_TRUE(VectorRowsAllowed());
#if QUEN_SIMD_X86
    if (Detail::CpuHasAvx2()) {
        EXPECT_EQ(OfferedRows(), 9);
    }
#endif
}

}  // namespace
}  // namespace OrvalisSDK
