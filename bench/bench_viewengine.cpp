// The view engine on a window of a private X server: attach to the first painted frame
// (against the window target alone clearing and presenting once), and a generated carton of
// about 200 000 triangles loaded through the engine to its first painted frame (against the
// same file's import alone). Medians of the repetitions.
#include "CartonObjGenerator.h"

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/GLContextHelper.h"
#include "render/targets/CRenderWindow.h"
#include "sceneio/import/CGenericImport.h"
#include "sceneio/import/CSceneImporterFactory.h"
#include "sceneio/import/ModelLoading.h"
#include "sceneio/materials/ShaderMaker.h"
#include "sceneio/materials/VEImagePoolCanvas.h"
#include "support/XvfbServer.h"
#include "viewer/engine/ViewEngine.h"

using namespace OrvalisSDK;

namespace {

// Four benchmarks come in pairs, each baseline registered ahead of the figure it is compared with.
// Three of them draw in one X window that TheDisplay() creates on first use, and they skip with an
// error when it could not be made; the import baseline needs no window. Each run builds its own
// engine, target or importers, so runs share only the server, the window and the scene file. Work
// that does not belong to a figure is done before the timed loop or while the timer is paused.
constexpr uint32_t kWidth = 400, kHeight = 300;

// One server and one window for the whole run.
struct Display {
    TestSupport::XvfbServer server;
    uint64_t window = 0;
    bool ok = false;

    // Each early exit leaves ok false, and so does a zero window id. The benchmarks test ok before
    // they use the window or the display name.
    Display()
    {
        if (!TestSupport::XvfbServer::Installed() || !server.Start())
            return;
        Platform::QueryGLDescription();  // keeps the driver loaded, as the engine's probe does
        window = server.CreateWindow(kWidth, kHeight);
        ok = window != 0;
    }
};

Display& TheDisplay()
{
    // Built by the first call and kept until the process exits, so the server starts once however
    // many repetitions run.
    static Display display;
    return display;
}

CNativeWindowDesc Window()
{
    return CNativeWindowDesc(TheDisplay().window, TheDisplay().server.DisplayName());
}

void BM_ViewEngineAttachToFirstFrame(benchmark::State& state)
{
    if (!TheDisplay().ok) {
        state.SkipWithError("no X server for the window");
        return;
    }
    for (auto _ : state) {
        std::shared_ptr<ViewEngine> engine =
            ViewEngine::Create(Window(), 4, CPtr<CProgressReporter>(), CPtr<CProgressReporter>());
        if (!engine) {
            state.SkipWithError("the engine did not start");
            break;
        }
        engine->Paint();
        // Destroying the engine is kept out of the figure, which ends with Paint().
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}

// Baseline: the window target alone, one clear presented.
void BM_WindowTargetFirstClear(benchmark::State& state)
{
    if (!TheDisplay().ok) {
        state.SkipWithError("no X server for the window");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<CRenderWindow> target(new CRenderWindow(Window(), 4));
        // Activate() is tried only after Attach() has succeeded, and GL calls are made only once
        // both have.
        if (target->Attach() != RENDER_OK || target->Activate() != RENDER_OK) {
            state.SkipWithError("no window context");
            break;
        }
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        target->Present(true);
        state.PauseTiming();
        // The context is released before its target is destroyed, both untimed.
        target->Deactivate();
        target.reset();
        state.ResumeTiming();
    }
}

void BM_ViewEngineLoadCartonToFirstFrame(benchmark::State& state)
{
    if (!TheDisplay().ok) {
        state.SkipWithError("no X server for the window");
        return;
    }
    const std::string& path = BenchObj::EngineScenePath();
    // Created before the loop, so engine start-up is not counted; the engine's first paint is,
    // because nothing is painted before the load.
    std::shared_ptr<ViewEngine> engine =
        ViewEngine::Create(Window(), 4, CPtr<CProgressReporter>(), CPtr<CProgressReporter>());
    if (!engine) {
        state.SkipWithError("the engine did not start");
        return;
    }
    for (auto _ : state) {
        std::wstring environment;
        if (!engine->LoadModelFromDisk(path.c_str(), environment)) {
            state.SkipWithError("the carton did not load");
            break;
        }
        engine->Paint();
    }
    // A fixed label for the report, not a count taken from the loaded scene.
    state.counters["triangles"] = 200400;
}

// Baseline: the same file's import alone, as the engine's importers run it.
void BM_ImportCartonOnly(benchmark::State& state)
{
    const std::string& path = BenchObj::EngineScenePath();
    // The resolver, the pool canvas and the registered importers all work with this one image
    // importer.
    CPtr<ImageImporter> images(new ImageImporter);
    ShaderMaker resolver(images);
    CPtr<VEImagePoolCanvas> poolCanvas(new VEImagePoolCanvas(images));
    CSceneImporterFactory factory;
    RegisterModelImporters(factory, images, poolCanvas, CPtr<CProgressReporter>());
    for (auto _ : state) {
        // Fresh outputs for each pass, so no import starts from the results of the one before.
        CPtr<CSceneNode> model;
        bool ok = false;
        float width = 0, height = 0;
        ViewSetupData view;
        TranspSettingsData transparency;
        ImportModels(model, ok, width, height, view, transparency, factory, &resolver, {path});
        if (!ok) {
            state.SkipWithError("the carton did not import");
            break;
        }
        benchmark::DoNotOptimize(model.Get());
    }
}

}  // namespace

// With one iteration a repetition, the function runs anew nine times and each sample is a single
// first frame; only the aggregates are printed.
BENCHMARK(BM_WindowTargetFirstClear)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ViewEngineAttachToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ImportCartonOnly)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// One iteration means every load goes into a newly created engine; a second pass would load into
// one that already holds the carton.
BENCHMARK(BM_ViewEngineLoadCartonToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
