// Colour conversion of a 4096 x 4096 RGB canvas from sRGB to Lab and to the built-in
// printing CMYK, through the colour engine (CColourEngine::ConvertCanvas) and, as the
// baseline, straight through the colour-management library on the same pixels with the
// same profiles, intent and flags. Each engine figure also prints its time as a multiple
// of the baseline's ("x_raw"). Times are the converting thread's CPU time, so figures
// taken on a busy machine still compare.

#include <benchmark/benchmark.h>

#include <lcms2.h>

#include <time.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imaging/CCanvasU8.h"
#include "imaging/CColourEngine.h"
#include "imaging/CColourProfile.h"
#include "imaging/CColourTransform.h"
#include "imaging/EmbeddedCMYKProfile.h"
#include "platform/LcmsColour.h"

namespace {

using namespace OrvalisSDK;

constexpr uint32_t kSide = 4096;
constexpr double kPixels = double(kSide) * kSide;

enum Target { kLab = 0, kCmyk = 1 };

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The source picture, random colours, shared by every benchmark.
CCanvasU8& Source()
{
    static CCanvasU8* canvas = [] {
        auto* c = new CCanvasU8(kSide, kSide, 3, 1);
        std::mt19937 random(7);
        for (uint32_t y = 0; y < kSide; ++y) {
            uint8_t* row = c->PixelU8(0, y, 0);
            for (uint32_t x = 0; x < kSide * 3; ++x)
                row[x] = static_cast<uint8_t>(random());
        }
        return c;
    }();
    return *canvas;
}

std::unique_ptr<CColourProfile> TargetProfile(Target target)
{
    if (target == kLab)
        return std::make_unique<CColourProfile>(Platform::IccCreateLabProfile());
    return NewEmbeddedCMYKProfile();
}

// The library alone: one transform made beforehand, run over the canvas's rows (which
// are packed: 4096 x 3 bytes is a multiple of the row alignment) into a packed buffer.
double RawSecondsPerRun(Target target)
{
    static std::map<Target, double> cache;
    auto found = cache.find(target);
    if (found != cache.end())
        return found->second;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const std::vector<uint8_t> cmykBytes = CopyEmbeddedCMYKProfile();
    cmsHPROFILE out = target == kLab ? cmsCreateLab4Profile(nullptr)
                                     : cmsOpenProfileFromMem(cmykBytes.data(), cmsUInt32Number(cmykBytes.size()));
    const cmsUInt32Number outFormat = target == kLab ? TYPE_Lab_8 : TYPE_CMYK_8;
    cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_RGB_8, out, outFormat, INTENT_RELATIVE_COLORIMETRIC,
                                                 cmsFLAGS_HIGHRESPRECALC);
    std::vector<uint8_t> dst(size_t(kPixels) * (target == kLab ? 3 : 4));
    const uint8_t* src = Source().PixelU8(0, 0, 0);
    cmsDoTransform(transform, src, dst.data(), cmsUInt32Number(kPixels));  // pages touched
    double seconds = 0;
    int runs = 0;
    while (runs < 5) {
        const double t0 = ThreadSeconds();
        cmsDoTransform(transform, src, dst.data(), cmsUInt32Number(kPixels));
        benchmark::ClobberMemory();
        seconds += ThreadSeconds() - t0;
        ++runs;
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(out);
    cmsCloseProfile(srgb);
    return cache[target] = seconds / runs;
}

void BM_Raw(benchmark::State& state)
{
    const Target target = Target(state.range(0));
    for (auto _ : state)
        state.SetIterationTime(RawSecondsPerRun(target));
    state.counters["Mpix/s"] = kPixels / RawSecondsPerRun(target) / 1e6;
    state.SetLabel(target == kLab ? "sRGB->Lab cmsDoTransform" : "sRGB->CMYK cmsDoTransform");
}

void BM_Engine(benchmark::State& state)
{
    const Target target = Target(state.range(0));
    const std::unique_ptr<CColourProfile> srgb = NewSRGBProfile();
    const std::unique_ptr<CColourProfile> out = TargetProfile(target);
    const CColourTransform transform(srgb.get(), out.get(), 2);
    const CColourEngine engine;
    CCanvasU8 dst;
    engine.ConvertCanvas(transform, Source(), dst);  // pipeline made, pages touched
    double total = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        const bool ok = engine.ConvertCanvas(transform, Source(), dst);
        benchmark::DoNotOptimize(ok);
        const double seconds = ThreadSeconds() - t0;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double perRun = total / double(state.iterations());
    state.counters["Mpix/s"] = kPixels / perRun / 1e6;
    state.counters["x_raw"] = perRun / RawSecondsPerRun(target);
    state.SetLabel(target == kLab ? "sRGB->Lab engine" : "sRGB->CMYK engine");
}

BENCHMARK(BM_Raw)->Arg(kLab)->Arg(kCmyk)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine)->Arg(kLab)->Arg(kCmyk)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
