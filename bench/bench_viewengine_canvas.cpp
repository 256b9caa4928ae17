// The host's view of start-up and loading, through the canvas exports on a window of a private
// X server (llvmpipe): attach to the first painted frame, against a bare window context's first
// cleared and swapped frame; and loading a generated carton scene of about 200 000 triangles to
// its first painted frame, against a repaint of the loaded scene. The host object is faked in
// memory (no Java VM), so the figures are the engine's own.

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "CartonObjGenerator.h"
#include "platform/GLContextHelper.h"
#include "support/XvfbServer.h"
#include "viewer/FakeJniEnv.h"
#include "viewer/jni/LockDrawingSurface.h"
#include "viewer/jni/ViewEngineCanvasExports.h"

using namespace OrvalisSDK;

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;

struct Display {
    TestSupport::XvfbServer server;
    uint64_t window = 0;
    bool ok = false;
};

Display& TheDisplay()
{
    static Display display;
    static bool started = false;
    if (!started) {
        started = true;
        display.ok = TestSupport::XvfbServer::Installed() && display.server.Start();
        if (display.ok)
            display.window = display.server.CreateWindow(kWidth, kHeight);
    }
    return display;
}

class BenchSurface final : public Platform::HostDrawingSurface {
public:
    uint64_t Drawable() const override { return TheDisplay().window; }
    std::string DisplayName() const override { return TheDisplay().server.DisplayName(); }
};

std::unique_ptr<Platform::HostDrawingSurface> OpenBenchSurface(void*, void*)
{
    return std::make_unique<BenchSurface>();
}

// A canvas object with its reporters, its engine attached on request.
struct Host {
    TestSupport::FakeJniEnv fake;
    jobject canvas = fake.NewObject({{"mNativeEngine", 0},
                                     {"mNativeModelProgressReporter", 0},
                                     {"mNativeEnvironmentProgressReporter", 0}});
    Host()
    {
        LockDrawingSurface::SetOpener(&OpenBenchSurface);
        Java_ViewEngineCanvas_NativeAttachReporters(fake.Env(), canvas);
    }
    bool Attach()
    {
        Java_ViewEngineCanvas_NativeAttachGL(fake.Env(), canvas, nullptr, 4);
        Java_ViewEngineCanvas_NativeResizedGL(fake.Env(), canvas, kWidth, kHeight);
        return TestSupport::FakeJniEnv::Value(canvas).intFields["mNativeEngine"] != 0;
    }
    void Paint() { Java_ViewEngineCanvas_NativePaintGL(fake.Env(), canvas); }
    // A Java string of an ASCII text.
    jstring Text(const std::string& text) { return fake.NewString(std::u16string(text.begin(), text.end())); }
    void Detach() { Java_ViewEngineCanvas_NativeDetachGL(fake.Env(), canvas); }
};

void BM_AttachToFirstPaint(benchmark::State& state)
{
    if (!TheDisplay().ok) {
        state.SkipWithError("no X server");
        return;
    }
    Host host;
    double attachMs = 0, paintMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!host.Attach()) {
            state.SkipWithError("attach failed");
            break;
        }
        const auto attached = std::chrono::steady_clock::now();
        host.Paint();
        attachMs += std::chrono::duration<double, std::milli>(attached - start).count();
        paintMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - attached).count();
        state.PauseTiming();
        host.Detach();
        state.ResumeTiming();
    }
    // The two parts of the figure: the engine's start-up, and its first frame.
    state.counters["attach_ms"] = benchmark::Counter(attachMs, benchmark::Counter::kAvgIterations);
    state.counters["first_paint_ms"] = benchmark::Counter(paintMs, benchmark::Counter::kAvgIterations);
}

// Baseline: a window context of the same configuration alone, one frame cleared and swapped.
void BM_BareWindowContextFirstSwap(benchmark::State& state)
{
    if (!TheDisplay().ok) {
        state.SkipWithError("no X server");
        return;
    }
    for (auto _ : state) {
        int32_t achieved = 0;
        Platform::PlatformGLConfig* config = Platform::ChooseWindowPixelFormat(
            TheDisplay().server.DisplayName().c_str(), TheDisplay().window, 4, achieved);
        Platform::PlatformGLContext* context =
            config ? Platform::CreatePlatformGLContext(config, nullptr) : nullptr;
        if (context == nullptr) {
            state.SkipWithError("no window context");
            break;
        }
        glClearColor(0.2F, 0.3F, 0.4F, 1.0F);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Platform::FlushContextBuffer(context);
        glFinish();
        Platform::DeletePlatformGLContext(context);
    }
}

void BM_CartonLoadToFirstPaint(benchmark::State& state)
{
    if (!TheDisplay().ok) {
        state.SkipWithError("no X server");
        return;
    }
    Host host;
    if (!host.Attach()) {
        state.SkipWithError("attach failed");
        return;
    }
    host.Paint();
    jstring path = host.Text(BenchObj::EngineScenePath());
    for (auto _ : state) {
        if (!Java_ViewEngineCanvas_NativeLoadModelFromDisk(host.fake.Env(), host.canvas, path, nullptr)) {
            state.SkipWithError("load failed");
            break;
        }
        host.Paint();
    }
    host.Detach();
}

// Baseline: a repaint of the loaded scene, the frame's share of the figure above.
void BM_CartonRepaint(benchmark::State& state)
{
    if (!TheDisplay().ok) {
        state.SkipWithError("no X server");
        return;
    }
    Host host;
    jstring path = host.Text(BenchObj::EngineScenePath());
    if (!host.Attach() ||
        !Java_ViewEngineCanvas_NativeLoadModelFromDisk(host.fake.Env(), host.canvas, path, nullptr)) {
        state.SkipWithError("attach or load failed");
        return;
    }
    host.Paint();
    for (auto _ : state)
        host.Paint();
    host.Detach();
}

}  // namespace

BENCHMARK(BM_BareWindowContextFirstSwap)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_AttachToFirstPaint)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CartonRepaint)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CartonLoadToFirstPaint)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
