// Frame time of the render engine on llvmpipe at 1024 x 768 for generated
// scenes of opaque cartons with a plain lit material (about 200 000 and
// 2 000 000 triangles), against a bare draw of the same triangles from one
// vertex buffer per carton with the same fixed-function lighting, written
// here without the engine, in the same run. Also the start-up cost: attach
// of a 250 x 250 offscreen engine to its first frame read back.

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <memory>
#include <vector>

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

uint32_t CartonsFor(int64_t triangles)
{
    return static_cast<uint32_t>((triangles + CartonTriangles(kGrid) - 1) / CartonTriangles(kGrid));
}

void BM_EngineFrame(benchmark::State& state)
{
    RegisterSceneShaderCreators();
    const uint32_t cartons = CartonsFor(state.range(0));
    CPtr<CSceneNode> scene = MakeCartonScene(cartons, kGrid);
    CRenderOffscreen target(1, kWidth, kHeight, false);
    CRenderEngine engine;
    if (!target.IsValid() || engine.Init(&target, CRenderInitOptions(), CGfxOverrides()) != 0) {
        state.SkipWithError("no engine");
        return;
    }
    engine.SetView(FittedView(scene, kWidth, kHeight));
    engine.SetScene(scene);
    engine.Render(false);  // uploads and caches the vertex buffers
    for (auto _ : state) {
        engine.Render(false);
        target.Activate();
        glFinish();
    }
    state.counters["triangles"] = static_cast<double>(cartons * CartonTriangles(kGrid));
}

void BM_BareVBODraw(benchmark::State& state)
{
    const uint32_t cartons = CartonsFor(state.range(0));
    CPtr<CSceneNode> scene = MakeCartonScene(cartons, kGrid);  // for the same view only
    const CViewDesc view = FittedView(scene, kWidth, kHeight);
    CRenderOffscreen target(1, kWidth, kHeight, false);
    if (!target.IsValid() || target.Activate() != RENDER_OK) {
        state.SkipWithError("no target");
        return;
    }
    CRenderSupport& gl = *target.Support();
    target.BindFramebuffer(gl);
    glViewport(0, 0, kWidth, kHeight);
    struct Carton {
        GLuint buffer;
        GLsizei corners;
        float offset[3];
    };
    std::vector<Carton> drawn;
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
                           static_cast<GLsizeiptrARB>(interleaved.size() * sizeof(float)), interleaved.data(),
                           GL_STATIC_DRAW_ARB);
        drawn.push_back(c);
    }
    const float colours[3][3] = {{0.72f, 0.55f, 0.36f}, {0.92f, 0.92f, 0.9f}, {0.25f, 0.45f, 0.75f}};
    glEnable(GL_DEPTH_TEST);
    for (auto _ : state) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(view.Fov(), double(kWidth) / kHeight, view.Near(), view.Far());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(view.ViewMatrix().Inverse().Data());
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        for (size_t i = 0; i < drawn.size(); ++i) {
            CLitColourShader::ApplyLighting(colours[i % 3]);
            glPushMatrix();
            glTranslatef(drawn[i].offset[0], drawn[i].offset[1], drawn[i].offset[2]);
            gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, drawn[i].buffer);
            glNormalPointer(GL_FLOAT, 24, nullptr);
            glVertexPointer(3, GL_FLOAT, 24, reinterpret_cast<const void*>(12));
            glDrawArrays(GL_TRIANGLES, 0, drawn[i].corners);
            glPopMatrix();
        }
        gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glFinish();
    }
    for (Carton& c : drawn)
        gl.glDeleteBuffersARB(1, &c.buffer);
    state.counters["triangles"] = static_cast<double>(cartons * CartonTriangles(kGrid));
}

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

BENCHMARK(BM_BareVBODraw)->Arg(200000)->Arg(2000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EngineFrame)->Arg(200000)->Arg(2000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OffscreenOnlyFirstClear)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_AttachToFirstFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
