// GL start-up cost: creating an offscreen context, attaching the offscreen
// target (capability probe and framebuffers included) and the first clear read
// back. The baseline is the raw platform context alone, measured in the same run.

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <memory>

#include "imaging/CCanvasU8.h"
#include "platform/GLContextHelper.h"
#include "render/CRenderOffscreen.h"
#include "render/CRenderSupport.h"

using namespace OrvalisSDK;

namespace {

void BM_RawContextCreateAndClearRead(benchmark::State& state)
{
    for (auto _ : state) {
        Platform::PlatformGLContext* context =
            Platform::CreatePlatformGLContext(Platform::ChooseDefaultPixelFormat(), nullptr);
        if (context == nullptr) {
            state.SkipWithError("no context");
            break;
        }
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        unsigned char pixel[4] = {0, 0, 0, 0};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        benchmark::DoNotOptimize(pixel[0]);
        Platform::DeletePlatformGLContext(context);
    }
}

void BM_OffscreenAttachAndFirstClearRead(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CRenderOffscreen target(4, size, size, state.range(1) != 0);
        if (!target.IsValid() || target.Activate() != RENDER_OK) {
            state.SkipWithError("no offscreen target");
            break;
        }
        target.BindFramebuffer(*target.Support());
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        target.Present(true);
        std::unique_ptr<CCanvasU8> canvas(target.ReadPixels(0, 0, size, size));
        benchmark::DoNotOptimize(canvas.get());
    }
}

}  // namespace

BENCHMARK(BM_RawContextCreateAndClearRead)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
// The engine's probe target is 250 x 250; a multisampled one adds the resolve.
BENCHMARK(BM_OffscreenAttachAndFirstClearRead)
    ->Args({250, 0})
    ->Args({250, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
