// Frame time of the render engine on llvmpipe at 1024 x 768 for generated
// scenes of opaque cartons with a plain lit material (about 200 000 and
// 2 000 000 triangles), against a bare draw of the same triangles from one
// vertex buffer per carton with the same fixed-function lighting, written
// here without the engine, in the same run: both in alternating rounds under
// the same allocator settings, the medians and their ratio the headline.
// Also the start-up cost: attach of a 250 x 250 offscreen engine to its first
// frame read back.

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "BenchRun.h"
#include "CartonScene.h"
#include "imaging/canvas/CCanvasU8.h"
#include "render/frame/CRenderEngine.h"
#include "render/gl/CRenderSupport.h"
#include "render/targets/CRenderOffscreen.h"
#include "shaders/RegisterSceneShaderCreators.h"

using namespace OrvalisSDK;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr uint32_t kGrid = 16;  // 3072 triangles a carton
constexpr int g_rounds = 15;

uint32_t CartonsFor(int64_t triangles)
{
    return static_cast<uint32_t>((triangles + CartonTriangles(kGrid) - 1) / CartonTriangles(kGrid));
}

// Both sides allocate and free large blocks every frame (the engine its command lists, the
// driver its per-frame vertex and binning buffers). With glibc's defaults the freed heap goes
// back to the system after each frame and its pages fault in afresh on the next, a cost that
// falls on whichever side happens to free past the threshold. Held off for the whole process, so
// both sides draw under the same allocator settings.
const bool g_trimmingHeldOff = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    return true;
}();

double Milliseconds(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A bare draw of the same cartons: one vertex buffer a carton, the same fixed-function lighting,
// drawn without the engine into a target of its own.
class BareDraw {
public:
    BareDraw(uint32_t cartons, const CViewDesc& view) : m_target(1, kWidth, kHeight, false), m_view(view)
    {
        if (!m_target.IsValid() || m_target.Activate() != RENDER_OK)
            return;
        CRenderSupport& gl = *m_target.Support();
        for (uint32_t i = 0; i < cartons; ++i) {
            float size[3], offset[3];
            CartonPlacement(i, cartons, size, offset);
            std::vector<float> positions, normals;
            CartonTriangleSoup(kGrid, size[0], size[1], size[2], positions, normals);
            std::vector<float> interleaved;
            for (size_t k = 0; k < positions.size(); k += 3) {
                interleaved.insert(interleaved.end(), &normals[k], &normals[k] + 3);
                interleaved.insert(interleaved.end(), &positions[k], &positions[k] + 3);
            }
            Carton c{0, static_cast<GLsizei>(positions.size() / 3), {offset[0], offset[1], offset[2]}};
            gl.glGenBuffersARB(1, &c.buffer);
            gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, c.buffer);
            gl.glBufferDataARB(GL_ARRAY_BUFFER_ARB,
                               static_cast<GLsizeiptrARB>(interleaved.size() * sizeof(float)),
                               interleaved.data(), GL_STATIC_DRAW_ARB);
            m_drawn.push_back(c);
        }
        gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        m_valid = true;
    }
    ~BareDraw()
    {
        if (m_valid && m_target.Activate() == RENDER_OK)
            for (Carton& c : m_drawn)
                m_target.Support()->glDeleteBuffersARB(1, &c.buffer);
    }
    bool Valid() const { return m_valid; }

    void Frame()
    {
        m_target.Activate();
        CRenderSupport& gl = *m_target.Support();
        m_target.BindFramebuffer(gl);
        glViewport(0, 0, kWidth, kHeight);
        static const float colours[3][3] = {
            {0.72f, 0.55f, 0.36f}, {0.92f, 0.92f, 0.9f}, {0.25f, 0.45f, 0.75f}};
        glEnable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(m_view.Fov(), double(kWidth) / kHeight, m_view.Near(), m_view.Far());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(m_view.ViewMatrix().Inverse().Data());
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        for (size_t i = 0; i < m_drawn.size(); ++i) {
            CLitColourShader::ApplyLighting(colours[i % 3]);
            glPushMatrix();
            glTranslatef(m_drawn[i].offset[0], m_drawn[i].offset[1], m_drawn[i].offset[2]);
            gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, m_drawn[i].buffer);
            glNormalPointer(GL_FLOAT, 24, nullptr);
            glVertexPointer(3, GL_FLOAT, 24, reinterpret_cast<const void*>(12));
            glDrawArrays(GL_TRIANGLES, 0, m_drawn[i].corners);
            glPopMatrix();
        }
        gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glFinish();
    }

private:
    struct Carton {
        GLuint buffer;
        GLsizei corners;
        float offset[3];
    };
    CRenderOffscreen m_target;
    CViewDesc m_view;
    std::vector<Carton> m_drawn;
    bool m_valid = false;
};

struct FrameFigures {
    double engine = 0, bare = 0;
};
std::map<int64_t, FrameFigures>& Figures()
{
    static std::map<int64_t, FrameFigures> figures;
    return figures;
}

// The engine's frame against the bare draw, both set up in this process and drawn in alternating
// rounds (the order swapping each round), each warmed by one untimed frame first (buffers
// uploaded and cached); the medians are the figures.
void BM_EngineFrameAgainstBareDraw(benchmark::State& state)
{
    RegisterSceneShaderCreators();
    const uint32_t cartons = CartonsFor(state.range(0));
    CPtr<CSceneNode> scene = MakeCartonScene(cartons, kGrid);
    const CViewDesc view = FittedView(scene, kWidth, kHeight);
    CRenderOffscreen target(1, kWidth, kHeight, false);
    CRenderEngine engine;
    if (!target.IsValid() || engine.Init(&target, CRenderInitOptions(), CGfxOverrides()) != 0) {
        state.SkipWithError("no engine");
        return;
    }
    engine.SetView(view);
    engine.SetScene(scene);
    BareDraw bare(cartons, view);
    if (!bare.Valid()) {
        state.SkipWithError("no bare target");
        return;
    }
    auto engineFrame = [&] {
        engine.Render(false);
        target.Activate();
        glFinish();
    };
    engineFrame();
    bare.Frame();
    std::vector<double> engineTimes, bareTimes;
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            if (round % 2 == 0) {
                engineTimes.push_back(Milliseconds(engineFrame));
                bareTimes.push_back(Milliseconds([&] { bare.Frame(); }));
            } else {
                bareTimes.push_back(Milliseconds([&] { bare.Frame(); }));
                engineTimes.push_back(Milliseconds(engineFrame));
            }
        }
        state.SetIterationTime((BenchRun::Median(engineTimes) + BenchRun::Median(bareTimes)) / 1e3);
    }
    FrameFigures& figures = Figures()[state.range(0)];
    figures.engine = BenchRun::Median(engineTimes);
    figures.bare = BenchRun::Median(bareTimes);
    state.counters["triangles"] = static_cast<double>(cartons * CartonTriangles(kGrid));
    state.counters["engine_ms"] = figures.engine;
    state.counters["bare_ms"] = figures.bare;
    state.counters["ratio"] = figures.engine / figures.bare;
}

// Printed by the shared main once every benchmark has run, while the figures are still alive.
const BenchRun::RegisterSummary g_summary([] {
    for (const auto& entry : Figures())
        std::printf("frame at %lld triangles: engine %.1f ms, bare draw %.1f ms (medians of %d alternating "
                    "rounds, warm, one process): %.2fx\n",
                    static_cast<long long>(entry.first), entry.second.engine, entry.second.bare, g_rounds,
                    entry.second.engine / entry.second.bare);
});

void BM_AttachToFirstFrame(benchmark::State& state)
{
    RegisterSceneShaderCreators();
    CPtr<CSceneNode> scene = MakeCartonScene(9, 4);
    for (auto _ : state) {
        CRenderOffscreen target(1, 250, 250, false);
        CRenderEngine engine;
        if (!target.IsValid() || engine.Init(&target, CRenderInitOptions(), CGfxOverrides()) != 0) {
            state.SkipWithError("no engine");
            break;
        }
        CViewDesc view = FittedView(scene, kWidth, kHeight);
        view.SetViewport(250, 250);
        engine.SetView(view);
        engine.SetScene(scene);
        engine.Render(true);
        std::unique_ptr<CCanvasU8> frame(target.ReadPixels(0, 0, 250, 250));
        benchmark::DoNotOptimize(frame.get());
    }
}

// The baseline of the start-up figure: the offscreen target alone with one
// clear read back.
void BM_OffscreenOnlyFirstClear(benchmark::State& state)
{
    for (auto _ : state) {
        CRenderOffscreen target(1, 250, 250, false);
        if (!target.IsValid() || target.Activate() != RENDER_OK) {
            state.SkipWithError("no target");
            break;
        }
        target.BindFramebuffer(*target.Support());
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        std::unique_ptr<CCanvasU8> frame(target.ReadPixels(0, 0, 250, 250));
        benchmark::DoNotOptimize(frame.get());
    }
}

}  // namespace

BENCHMARK(BM_EngineFrameAgainstBareDraw)
    ->Arg(200000)
    ->Arg(2000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffscreenOnlyFirstClear)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_AttachToFirstFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
