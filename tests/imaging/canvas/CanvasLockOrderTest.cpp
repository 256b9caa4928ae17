// Operations that lock several canvases take them in one fixed order, so the same canvases
// used in opposite roles on two threads cannot deadlock. Run under ThreadSanitizer, a lock
// taken in argument order shows as a lock-order inversion even when the run happens not to
// hang.

#include "imaging/canvas/CCanvasF32.h"
#include "imaging/canvas/CCanvasU8.h"

#include <gtest/gtest.h>

#include <thread>

using namespace OrvalisSDK;

namespace {

constexpr int kRounds = 300;

// Runs first(a, b) and second(b, a) side by side, kRounds times each.
template <class Op>
void OppositeRoles(CCanvas& a, CCanvas& b, const Op& op)
{
    std::thread one([&] {
        for (int i = 0; i < kRounds; ++i)
            op(a, b);
    });
    std::thread two([&] {
        for (int i = 0; i < kRounds; ++i)
            op(b, a);
    });
    one.join();
    two.join();
}

}  // namespace

TEST(CanvasLockOrderThreads, AddCanvasBothWaysOnByteCanvases)
{
    CCanvasU8 a(16, 16, 3, 0);
    CCanvasU8 b(16, 16, 3, 0);
    a.SetWholeColour(CCanvasColour(0, 0, 0, 0));
    b.SetWholeColour(CCanvasColour(0, 0, 0, 0));
    OppositeRoles(a, b, [](CCanvas& x, const CCanvas& y) { x.AddCanvas(y); });
    // Zero plus zero, however interleaved.
    EXPECT_EQ(*a.PixelU8(7, 7, 1), 0);
    EXPECT_EQ(*b.PixelU8(7, 7, 1), 0);
}

TEST(CanvasLockOrderThreads, AddCanvasBothWaysOnFloatCanvases)
{
    CCanvasF32 a(16, 16, 1);
    CCanvasF32 b(16, 16, 1);
    a.SetWholeColour(CCanvasColour(0, 0, 0, 0));
    b.SetWholeColour(CCanvasColour(0, 0, 0, 0));
    OppositeRoles(a, b, [](CCanvas& x, const CCanvas& y) { x.AddCanvas(y); });
    EXPECT_EQ(*a.PixelF32(3, 3, 0), 0.0f);
    EXPECT_EQ(*b.PixelF32(3, 3, 0), 0.0f);
}

// Three canvases, each operation locking all three with the roles turned round.
TEST(CanvasLockOrderThreads, MaskedCopyWithRolesTurnedRound)
{
    CCanvasU8 a(8, 8, 1, 0);
    CCanvasU8 b(8, 8, 1, 0);
    CCanvasU8 mask(8, 8, 1, 0);
    a.SetWholeColour(CCanvasColour(1, 1, 1, 1));
    b.SetWholeColour(CCanvasColour(1, 1, 1, 1));
    mask.SetWholeColour(CCanvasColour(1, 1, 1, 1));
    std::thread one([&] {
        for (int i = 0; i < kRounds; ++i)
            a.CopyWithMask(b, mask);
    });
    std::thread two([&] {
        for (int i = 0; i < kRounds; ++i)
            mask.LerpToCanvasMasked(b, 0.0f, a);
    });
    std::thread three([&] {
        for (int i = 0; i < kRounds; ++i)
            b.Mean2(mask, a);
    });
    one.join();
    two.join();
    three.join();
    EXPECT_EQ(*a.PixelU8(4, 4, 0), 255);
    EXPECT_EQ(*b.PixelU8(4, 4, 0), 255);
}
