// Large canvases are filtered, resampled and converted in bands of rows on several threads: the
// output bytes must be those of the same operation on the calling thread alone, for bands cut
// anywhere (filters read the rows around each cut as they were before any band wrote).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CanvasTestSupport.h"
#include "core/threads/ParallelFor.h"
#include "imaging/canvas/CCanvasF32.h"
#include "imaging/canvas/CCanvasLibrary.h"
#include "imaging/canvas/CCanvasU8.h"
#include "imaging/kernels/RowBands.h"

namespace OrvalisSDK {
namespace {

// Large enough that every operation below is cut into several bands.
constexpr uint32_t kW = 1031, kH = 777;

// Fills the whole canvas from a linear congruential sequence that depends on the seed alone, so
// equal seeds on equal shapes give equal pixels. Ordinary floats run from -1 (remainder 0) to 1
// (remainder 20000).
void Fill(CCanvas& c, uint32_t seed)
{
    uint32_t x = seed * 2654435761u + 7;
    for (uint32_t y = 0; y < c.Height(); ++y) {
        const uint32_t n = c.Width() * c.Channels();
        for (uint32_t i = 0; i < n; ++i) {
            x = x * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after very few steps, so the lowest 8 are
            // dropped.
            const uint32_t r = x >> 8;
            if (c.ElemSize() == 1) {
                c.DataU8(0)[size_t(y) * c.Step() + i] = uint8_t(r);
            } else {
                // Step counts bytes, so the row is found on a byte pointer before the cast back to
                // float.
                float* row =
                    reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(c.DataF32(0)) + size_t(y) * c.Step());
                // A few NaNs and negative zeros, so that the morphology's two paths both run.
                row[i] = r % 4099 == 0   ? std::nanf("")
                         : r % 3001 == 0 ? -0.0f
                                         : float(r % 20001) / 10000.0f - 1.0f;
            }
        }
    }
}

// Gathers the pixel bytes row by row and leaves out the padding between rows. The region is first
// set back to the full canvas, because some cases leave it narrowed, and it stays full afterwards.
std::vector<uint8_t> PixelBytes(CCanvas& c)
{
    std::vector<uint8_t> out;
    c.SetROI(0, 0, c.Width(), c.Height());
    const uint8_t* base = c.ElemSize() == 1 ? c.DataU8(0) : reinterpret_cast<const uint8_t*>(c.DataF32(0));
    const size_t rowBytes = size_t(c.Width()) * c.Channels() * c.ElemSize();
    for (uint32_t y = 0; y < c.Height(); ++y)
        out.insert(out.end(), base + size_t(y) * c.Step(), base + size_t(y) * c.Step() + rowBytes);
    return out;
}

std::unique_ptr<CCanvas> Blank(bool isFloat, uint32_t channels)
{
    if (isFloat)
        return std::make_unique<CCanvasF32>(kW, kH, channels);
    return std::make_unique<CCanvasU8>(kW, kH, channels, 0);
}

using Op = std::function<std::unique_ptr<CCanvas>(std::unique_ptr<CCanvas>)>;

// The result comes back through a pointer that starts as null, and the returned unique_ptr takes
// ownership of it. If it stays null, the ASSERT_TRUE in the test stops there.
std::unique_ptr<CCanvas> Resized(CCanvas& c, uint32_t w, uint32_t h, int interpolation)
{
    CCanvas* out = nullptr;
    c.ResizeInto(&out, w, h, interpolation, CNV_ASPECT_NONE);
    return std::unique_ptr<CCanvas>(out);
}

struct Case {
    const char* name;
    // Takes ownership of its input and returns the result, which is the same canvas for in-place
    // operations and a new one for the others.
    Op op;
};

std::vector<Case> Cases()
{
    auto inPlace = [](std::function<void(CCanvas&)> f) {
        // Captures f by copy, since the returned operation outlives this call.
        return [f](std::unique_ptr<CCanvas> c) {
            f(*c);
            return c;
        };
    };
    return {
        {"gauss3", inPlace([](CCanvas& c) { c.GaussianFilter(33); })},
        {"gauss5 roi", inPlace([](CCanvas& c) {
             // Columns 9 to 1019 and rows 5 to 770, which leaves untouched pixels on all four
             // sides.
             c.SetROI(9, 5, kW - 20, kH - 11);
             c.GaussianFilter(55);
         })},
        {"box5x3", inPlace([](CCanvas& c) { c.BoxFilter(5, 3); })},
        {"erode5", inPlace([](CCanvas& c) { c.Erode(5, 5); })},
        {"dilate3 roi", inPlace([](CCanvas& c) {
             // This region reaches the right edge (3 + 1028 = 1031) but stops short of the other
             // three.
             c.SetROI(3, 40, kW - 3, kH - 80);
             c.Dilate(3, 3);
         })},
        {"resize grow linear",
         [](std::unique_ptr<CCanvas> c) { return Resized(*c, kW * 3 / 2, kH * 3 / 2, CNV_INTERP_LINEAR); }},
        {"resize shrink cubic",
         [](std::unique_ptr<CCanvas> c) { return Resized(*c, kW * 2 / 3, kH * 2 / 3, CNV_INTERP_CUBIC); }},
        {"resize half super",
         [](std::unique_ptr<CCanvas> c) { return Resized(*c, kW / 2, kH / 2, CNV_INTERP_SUPER); }},
        {"to other type", [](std::unique_ptr<CCanvas> c) { return CanvasTest::InOtherType(*c); }},
    };
}

class CanvasBandThreads : public ::testing::Test {
protected:
    // The thread count is shared by the whole process, so the default is restored even when an
    // assertion ended the test early.
    void TearDown() override { CCanvasLibrary::SetOperationThreads(0); }
};

TEST_F(CanvasBandThreads, ThreadedOperationsWriteTheBytesOfOneThread)
{
    // The float sizes really are cut into bands once threads are allowed.
    CCanvasLibrary::SetOperationThreads(4);
    EXPECT_EQ(CCanvasLibrary::OperationThreads(), 4u);
    EXPECT_GT(Kernels::PlanRowBands(int(kH), 16, size_t(kW) * 3 * sizeof(float)).bands, 1);
    for (const bool isFloat : {false, true})
        for (const uint32_t channels : {3u, 4u}) {
            const std::unique_ptr<CCanvas> source = Blank(isFloat, channels);
            // Gives the seeds 51, 52, 68 and 69, one for each pairing of type and channel count.
            Fill(*source, channels * 17 + (isFloat ? 1 : 0));
            // Each run needs a fresh copy, because an operation consumes its canvas and may change
            // it in place.
            auto copy = [&] {
                std::unique_ptr<CCanvas> c = Blank(isFloat, channels);
                c->Copy(*source);
                return c;
            };
            for (const Case& c : Cases()) {
                CCanvasLibrary::SetOperationThreads(1);
                const std::unique_ptr<CCanvas> alone = c.op(copy());
                CCanvasLibrary::SetOperationThreads(4);
                const std::unique_ptr<CCanvas> threaded = c.op(copy());
                ASSERT_TRUE(alone && threaded) << c.name;
                EXPECT_EQ(alone->Width(), threaded->Width()) << c.name;
                // Comparing bytes instead of floats lets a NaN match itself and tells -0.0 from
                // 0.0.
                EXPECT_TRUE(PixelBytes(*alone) == PixelBytes(*threaded))
                    << (isFloat ? "f32 " : "u8 ") << channels << " " << c.name;
            }
        }
}

TEST_F(CanvasBandThreads, OneThreadAndTheDefaultAreSettings)
{
    CCanvasLibrary::SetOperationThreads(1);
    EXPECT_EQ(CCanvasLibrary::OperationThreads(), 1u);
    // With one thread allowed, even 100000 rows of 1 MiB each stay in a single band.
    EXPECT_EQ(Kernels::PlanRowBands(100000, 1, 1 << 20).bands, 1);
    CCanvasLibrary::SetOperationThreads(0);
    EXPECT_EQ(CCanvasLibrary::OperationThreads(), WorkerThreadCount());
}

}  // namespace
}  // namespace OrvalisSDK
