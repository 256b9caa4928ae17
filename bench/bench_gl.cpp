// GL start-up cost: creating an offscreen context, attaching the offscreen
// target (capability probe and framebuffers included) and the first clear read
// back. The baseline is the raw platform context alone, measured in the same run.

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <memory>

#include "imaging/canvas/CCanvasU8.h"
#include "platform/GLContextHelper.h"
#include "render/gl/CRenderSupport.h"
#include "render/targets/CRenderOffscreen.h"

using namespace OrvalisSDK;

namespace {

// Creation, clear, readback and deletion all fall inside the timed loop, so the baseline includes
// tearing the context down.
void BM_RawContextCreateAndClearRead(benchmark::State& state)
{
    for (auto _ : state) {
        Platform::PlatformGLContext* context =
            Platform::CreatePlatformGLContext(Platform::ChooseDefaultPixelFormat(), nullptr);
        if (context == nullptr) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop before
            // any GL call runs without a context.
            state.SkipWithError("no context");
            break;
        }
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        unsigned char pixel[4] = {0, 0, 0, 0};
        // Reading into client memory returns only once the pixel has arrived, so the clear has
        // really been executed and not merely queued.
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        benchmark::DoNotOptimize(pixel[0]);
        Platform::DeletePlatformGLContext(context);
    }
}

// The first argument is the side of the square target, the second switches multisampling. The
// target is a local of the loop body, so its destruction is timed too, like the baseline's context
// deletion.
void BM_OffscreenAttachAndFirstClearRead(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CRenderOffscreen target(4, size, size, state.range(1) != 0);
        // The short circuit keeps Activate from being called on an invalid target.
        if (!target.IsValid() || target.Activate() != RENDER_OK) {
            state.SkipWithError("no offscreen target");
            break;
        }
        target.BindFramebuffer(*target.Support());
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        target.Present(true);
        // Reads the whole square, 62 500 pixels at side 250 where the baseline reads one; the
        // unique_ptr frees the canvas each iteration.
        std::unique_ptr<CCanvasU8> canvas(target.ReadPixels(0, 0, size, size));
        benchmark::DoNotOptimize(canvas.get());
    }
}

}  // namespace

BENCHMARK(BM_RawContextCreateAndClearRead)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// The engine's probe target is 250 x 250; a multisampled one adds the resolve.
BENCHMARK(BM_OffscreenAttachAndFirstClearRead)
    ->Args({250, 0})
    ->Args({250, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Texture upload: a 2048 x 2048 RGBA canvas through CTexture (copy out of the
// canvas, then the upload at the first Bind) against glTexImage2D of the same
// raw bytes, both finished with glFinish, in the same run.

#include <vector>

#include "render/gl/CGLResourceManager.h"
#include "render/gl/CRenderTestResults.h"
#include "render/gl/CTexture.h"
#include "render/gl/TextureHelpers.h"
#include "scene/shading/CGfxOverrides.h"

namespace {

constexpr uint32_t kUploadSide = 2048;

// Set-up shared by both upload benchmarks, built before their loops and so untimed. When context
// is null, support and manager stay empty, so callers must test it first.
struct UploadContext {
    UploadContext()
        : context(Platform::CreatePlatformGLContext(Platform::ChooseDefaultPixelFormat(), nullptr)),
          canvas(kUploadSide, kUploadSide, 4, 0)
    {
        // The sum wraps modulo 256: x = 100, y = 10, c = 2 gives 352, stored as 96.
        for (uint32_t y = 0; y < kUploadSide; ++y)
            for (uint32_t x = 0; x < kUploadSide; ++x)
                for (uint32_t c = 0; c < 4; ++c)
                    *canvas.PixelU8(x, y, c) = static_cast<uint8_t>(x * 3 + y * 5 + c);
        raw.resize(size_t(kUploadSide) * kUploadSide * 4);
        // Rows are packed at 8192 bytes, 16 MiB in all, so both benchmarks start from the same
        // pixels.
        canvas.CopyRawData(raw.data(), size_t(kUploadSide) * 4);
        if (context != nullptr) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            support.reset(new CRenderSupport(CRenderInitOptions(), overrides, CRenderTestResults()));
            manager.reset(new CGLResourceManager(support.get()));
        }
    }
    ~UploadContext()
    {
        // The manager holds a plain pointer to support, so it goes first. Both are reset here
        // because members are otherwise destroyed after this body, when the context is already
        // gone.
        manager.reset();
        support.reset();
        Platform::DeletePlatformGLContext(context);
    }
    Platform::PlatformGLContext* context;
    CCanvasU8 canvas;
    std::vector<uint8_t> raw;
    CGfxOverrides overrides;
    std::unique_ptr<CRenderSupport> support;
    std::unique_ptr<CGLResourceManager> manager;
};

void BM_TextureUploadRawTexImage(benchmark::State& state)
{
    UploadContext gl;
    if (gl.context == nullptr) {
        state.SkipWithError("no context");
        return;
    }
    for (auto _ : state) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kUploadSide, kUploadSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     gl.raw.data());
        // Waits for the upload to complete, as glTexImage2D may return earlier.
        glFinish();
        glDeleteTextures(1, &name);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gl.raw.size()));
}

void BM_TextureUploadFromCanvas(benchmark::State& state)
{
    UploadContext gl;
    if (gl.context == nullptr) {
        state.SkipWithError("no context");
        return;
    }
    const CDirtyStamp stamp;
    for (auto _ : state) {
        // A new texture each iteration makes every Bind a first one; its destructor is timed, like
        // glDeleteTextures in the baseline.
        CTexture texture(gl.manager.get(), nullptr, 0, stamp, &gl.canvas, CNV_INTERP_LINEAR, kUploadSide, 0);
        texture.Bind();
        glFinish();
    }
    // Counts the same bytes as the baseline, so the two rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gl.raw.size()));
}

}  // namespace

BENCHMARK(BM_TextureUploadRawTexImage)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TextureUploadFromCanvas)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
