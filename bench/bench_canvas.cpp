// Canvas throughput on 4096 x 4096 images of 1, 3 and 4 channels, through the 8-bit canvas's
// operations and, for the streaming operations, through the kernels alone. Every figure is
// printed as GB/s of bytes touched (bytes read + bytes written by the operation) and as a ratio
// to memcpy's GB/s (2 bytes touched per byte copied) over a canvas-sized block in the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "imaging/canvas/CCanvasU8.h"
#include "imaging/kernels/ArithmeticKernels.h"
#include "imaging/kernels/ImageMemory.h"
#include "imaging/kernels/PixelKernels.h"

namespace {

using namespace OrvalisSDK;
namespace K = OrvalisSDK::Kernels;

// Runs a set of benchmarks through one harness: a benchmark builds its images, then hands Timed a
// callable and the number of bytes it touches, and Timed reads the clock and fills in the
// counters. MemcpyGBps supplies the divisor for the ratio and remembers it per block size. The
// canvas benchmarks call methods on canvases from MakeCanvas; the kernel benchmarks go through
// KernelBench, which turns the run-time channel count into a template argument for a small Call
// struct. That count arrives as state.range(0) from the registration macro near the end.
constexpr int kSide = 4096;

// The first factor is widened so that the whole product is computed in size_t. Row padding is not
// counted: 3 channels give 4096 * 4096 * 3 = 50,331,648 bytes whatever the row step of the image.
std::size_t CanvasBytes(int channels)
{
    return static_cast<std::size_t>(kSide) * kSide * channels;
}

// memcpy bandwidth over a block of the given size, measured once per size in this process.
double MemcpyGBps(std::size_t bytes)
{
    // The benchmark library may enter a function several times while it settles on an iteration
    // count, and Timed asks for this figure each time; the map spares the repeats. It has no lock,
    // so callers must stay on one thread.
    static std::map<std::size_t, double> cache;
    auto it = cache.find(bytes);
    if (it != cache.end())
        return it->second;
    std::vector<unsigned char> a(bytes, 1), b(bytes, 2);
    std::memcpy(b.data(), a.data(), bytes);  // warm up, pages touched
    double seconds = 0;
    int reps = 0;
    // Both limits must be met, at least 0.5 s of copying and at least 5 copies, so a slow, large
    // block is not judged on one or two copies.
    while (seconds < 0.5 || reps < 5) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++reps;
        // Exchanges the vectors' storage without moving pixels, outside the timed span, so the
        // next copy runs in the other direction.
        std::swap(a, b);
    }
    // For 4 channels (67,108,864 bytes), 50 copies in 0.5 s give 2 * 67,108,864 * 50 / 0.5 / 1e9 =
    // 13.4 GB/s.
    const double gbps = 2.0 * static_cast<double>(bytes) * reps / seconds / 1e9;
    cache[bytes] = gbps;
    return gbps;
}

// Times op per iteration (manual time) and reports GB/s of bytesTouched and the memcpy ratio.
// One untimed call first: the figures are steady state, after the operation's temporaries have
// been faulted in once (a first call on fresh memory also pays a page fault per 4 KiB page).
template <typename Op>
void Timed(benchmark::State& state, double bytesTouched, std::size_t canvasBytes, Op&& op)
{
    op();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        op();
        // Kept inside the timed span: the compiler must assume memory is read here, so it cannot
        // drop the operation's writes or move them past the second clock reading.
        benchmark::ClobberMemory();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        total += s;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytesTouched * iterations));
    const double gbps = bytesTouched * iterations / total / 1e9;
    // Asked for after the loop, so that its two blocks and its copying stay out of the timed
    // iterations.
    const double memcpyGbps = MemcpyGBps(canvasBytes);
    state.counters["GBps"] = gbps;
    state.counters["memcpy_GBps"] = memcpyGbps;
    // Compares bytes touched, not time: a fill that takes exactly as long as a memcpy of the same
    // canvas shows 0.5, because it touches half the bytes, and an add that takes as long shows
    // 1.5.
    state.counters["x_memcpy"] = gbps / memcpyGbps;
}

std::unique_ptr<CCanvasU8> MakeCanvas(int channels, float level)
{
    auto c = std::make_unique<CCanvasU8>(kSide, kSide, channels, 0);
    c->SetWholeColour(CCanvasColour(level, level * 0.5f, level * 0.25f, 0.75f));
    return c;
}

// ---- baseline

void BM_Memcpy(benchmark::State& state)
{
    const std::size_t bytes = CanvasBytes(static_cast<int>(state.range(0)));
    std::vector<unsigned char> a(bytes, 1), b(bytes, 2);
    // The same copy that MemcpyGBps measures on its own, so x_memcpy should come out near 1; a
    // value far from that points to a noisy run.
    Timed(state, 2.0 * bytes, bytes, [&] { std::memcpy(b.data(), a.data(), bytes); });
}

// ---- through the canvas

void BM_CanvasFill(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto c = MakeCanvas(n, 0.5f);
    const CCanvasColour colour(0.2f, 0.4f, 0.6f, 0.8f);
    Timed(state, CanvasBytes(n), CanvasBytes(n), [&] { c->SetWholeColour(colour); });
}

void BM_CanvasCopy(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto a = MakeCanvas(n, 0.5f), b = MakeCanvas(n, 0.1f);
    Timed(state, 2.0 * CanvasBytes(n), CanvasBytes(n), [&] { b->Copy(*a); });
}

void BM_CanvasAdd(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto a = MakeCanvas(n, 0.5f), b = MakeCanvas(n, 0.01f);
    // Three bytes per canvas byte: a and b are read and a is written. a is not reset, so each call
    // works on the result of the one before.
    Timed(state, 3.0 * CanvasBytes(n), CanvasBytes(n), [&] { a->AddCanvas(*b); });
}

void BM_CanvasAlphaCompOver(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto a = MakeCanvas(n, 0.5f), b = MakeCanvas(n, 0.9f);
    Timed(state, 3.0 * CanvasBytes(n), CanvasBytes(n), [&] { a->AlphaComp(*b, 0.6f, 0.8f, 0); });
}

void BM_CanvasMultiply(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto a = MakeCanvas(n, 0.5f), b = MakeCanvas(n, 0.99f);
    Timed(state, 3.0 * CanvasBytes(n), CanvasBytes(n), [&] { a->MultiplyCanvas(*b); });
}

void BM_CanvasBox5x5(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto a = MakeCanvas(n, 0.5f);
    // The image counts once in and once out, although an output pixel draws on 25 input pixels, so
    // the ratio shows how the filter compares with a plain copy.
    Timed(state, 2.0 * CanvasBytes(n), CanvasBytes(n), [&] { a->BoxFilter(5, 5); });
}

void BM_CanvasGauss3x3(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto a = MakeCanvas(n, 0.5f);
    Timed(state, 2.0 * CanvasBytes(n), CanvasBytes(n), [&] { a->GaussianFilter(33); });
}

void BM_CanvasGauss5x5(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto a = MakeCanvas(n, 0.5f);
    Timed(state, 2.0 * CanvasBytes(n), CanvasBytes(n), [&] { a->GaussianFilter(55); });
}

void ResizeBench(benchmark::State& state, int side)
{
    const int n = static_cast<int>(state.range(0));
    auto a = MakeCanvas(n, 0.5f);
    // The output has its own size: at 3 channels, half size adds 2048 * 2048 * 3 = 12,582,912
    // bytes to the 50,331,648 read. The memcpy block stays the size of the source canvas.
    const double out = static_cast<double>(side) * side * n;
    Timed(state, CanvasBytes(n) + out, CanvasBytes(n), [&] {
        // Must be null on entry so that the call creates the result; keeping the pointer from the
        // last call would change what is measured.
        CCanvas* dest = nullptr;
        a->ResizeInto(&dest, side, side, 2, 0);
        // Freeing the result is part of the timed operation, and it keeps the iterations from
        // piling up canvases.
        delete dest;
    });
}

void BM_CanvasResizeHalfLinear(benchmark::State& state)
{
    ResizeBench(state, kSide / 2);
}
void BM_CanvasResize1_5xLinear(benchmark::State& state)
{
    ResizeBench(state, kSide * 3 / 2);
}

void BM_CanvasRotate90(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto a = MakeCanvas(n, 0.5f);
    // The canvas is square, so its width and height are unchanged and every repeat does the same
    // amount of work.
    Timed(state, 2.0 * CanvasBytes(n), CanvasBytes(n), [&] { a->Rotate90(); });
}

// ---- the streaming kernels alone (no canvas, no temporaries)

struct Buffer {
    explicit Buffer(int channels)
    {
        // The allocator chooses the row step, which may exceed kSide * channels. The member
        // initialisers have already run, so the value written to step here stays.
        data = K::AllocateImageU8(kSide, kSide, channels, &step);
        std::memset(data, 77, static_cast<std::size_t>(step) * kSide);
    }
    // The destructor owns data, so the calls below take Buffer by reference; a copy would free the
    // same block twice.
    ~Buffer() { K::FreeImage(data); }
    std::uint8_t* data = nullptr;
    int step = 0;
};

// Call is a template over the channel count whose static Run does one kernel call. All Run
// functions take the same three buffers, even those that use fewer, so that one switch serves
// every kernel.
template <template <int> class Call>
void KernelBench(benchmark::State& state, double touchedPerByte)
{
    const int n = static_cast<int>(state.range(0));
    Buffer a(n), b(n), d(n);
    const K::KSize roi{kSide, kSide};
    Timed(state, touchedPerByte * CanvasBytes(n), CanvasBytes(n), [&] {
        switch (n) {
        case 1: Call<1>::Run(a, b, d, roi); break;
        case 3: Call<3>::Run(a, b, d, roi); break;
        // Takes any count other than 1 and 3 as 4, so a new Arg in the registration macro needs
        // its own case here.
        default: Call<4>::Run(a, b, d, roi); break;
        }
    });
}

template <int N>
struct FillCall {
    static void Run(Buffer& a, Buffer&, Buffer&, K::KSize roi)
    {
        const std::uint8_t v[4] = {1, 2, 3, 4};
        K::SetColour<std::uint8_t, N>(v, a.data, a.step, roi);
    }
};
template <int N>
struct CopyCall {
    static void Run(Buffer& a, Buffer& b, Buffer&, K::KSize roi)
    {
        K::Copy<std::uint8_t, N>(a.data, a.step, b.data, b.step, roi);
    }
};
template <int N>
struct AddCall {
    static void Run(Buffer& a, Buffer& b, Buffer&, K::KSize roi)
    {
        K::AddInPlace<std::uint8_t, N>(b.data, b.step, a.data, a.step, roi, 0);
    }
};
template <int N>
struct AlphaCall {
    static void Run(Buffer& a, Buffer& b, Buffer& d, K::KSize roi)
    {
        // 153 and 204 are 0.6 * 255 and 0.8 * 255, the two factors that BM_CanvasAlphaCompOver
        // passes as floats. This is the only call that uses d.
        K::AlphaCompConst<N>(a.data, a.step, 153, b.data, b.step, 204, d.data, d.step, roi, K::kAlphaOver);
    }
};
template <int N>
struct MulCall {
    static void Run(Buffer& a, Buffer& b, Buffer&, K::KSize roi)
    {
        K::MulScaleInPlace<N>(b.data, b.step, a.data, a.step, roi);
    }
};

void BM_KernelFill(benchmark::State& state)
{
    KernelBench<FillCall>(state, 1.0);
}
void BM_KernelCopy(benchmark::State& state)
{
    KernelBench<CopyCall>(state, 2.0);
}
void BM_KernelAdd(benchmark::State& state)
{
    KernelBench<AddCall>(state, 3.0);
}
void BM_KernelAlphaCompOver(benchmark::State& state)
{
    KernelBench<AlphaCall>(state, 3.0);
}
void BM_KernelMultiply(benchmark::State& state)
{
    KernelBench<MulCall>(state, 3.0);
}

// Registers fn once per channel count. UseManualTime is required, because Timed reports its own
// clock readings through SetIterationTime.
#define QUEN_CANVAS_BENCH(fn) \
    BENCHMARK(fn)->Arg(1)->Arg(3)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)

QUEN_CANVAS_BENCH(BM_Memcpy);
QUEN_CANVAS_BENCH(BM_CanvasFill);
QUEN_CANVAS_BENCH(BM_CanvasCopy);
QUEN_CANVAS_BENCH(BM_CanvasAdd);
QUEN_CANVAS_BENCH(BM_CanvasAlphaCompOver);
QUEN_CANVAS_BENCH(BM_CanvasMultiply);
QUEN_CANVAS_BENCH(BM_CanvasBox5x5);
QUEN_CANVAS_BENCH(BM_CanvasGauss3x3);
QUEN_CANVAS_BENCH(BM_CanvasGauss5x5);
QUEN_CANVAS_BENCH(BM_CanvasResizeHalfLinear);
QUEN_CANVAS_BENCH(BM_CanvasResize1_5xLinear);
QUEN_CANVAS_BENCH(BM_CanvasRotate90);
QUEN_CANVAS_BENCH(BM_KernelFill);
QUEN_CANVAS_BENCH(BM_KernelCopy);
QUEN_CANVAS_BENCH(BM_KernelAdd);
QUEN_CANVAS_BENCH(BM_KernelAlphaCompOver);
QUEN_CANVAS_BENCH(BM_KernelMultiply);

}  // namespace
