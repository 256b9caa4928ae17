// Colour conversion of a 4096 x 4096 RGB canvas from sRGB to Lab and to the built-in
// printing CMYK, through the colour engine (CColourEngine::ConvertCanvas) and, as the
// baseline, straight through the colour-management library on the same pixels with the
// same profiles, intent and flags. Each engine figure also prints its time as a multiple
// of the baseline's ("x_raw"). Times are processor time of the fastest of several runs
// taken alternately, so figures taken on a busy machine still compare.

#include <benchmark/benchmark.h>

#include <lcms2.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imaging/canvas/CCanvasU8.h"
#include "imaging/colour/CColourEngine.h"
#include "imaging/colour/CColourProfile.h"
#include "imaging/colour/CColourTransform.h"
#include "imaging/colour/EmbeddedCMYKProfile.h"
#include "platform/LcmsColour.h"

namespace {

using namespace OrvalisSDK;

constexpr uint32_t kSide = 4096;
constexpr double kPixels = double(kSide) * kSide;

enum Target { kLab = 0, kCmyk = 1 };

double CpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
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
class RawConversion {
public:
    explicit RawConversion(Target target)
        : m_cmykBytes(CopyEmbeddedCMYKProfile()), m_dst(std::size_t(kPixels) * (target == kLab ? 3 : 4))
    {
        m_srgb = cmsCreate_sRGBProfile();
        m_out = target == kLab
                    ? cmsCreateLab4Profile(nullptr)
                    : cmsOpenProfileFromMem(m_cmykBytes.data(), cmsUInt32Number(m_cmykBytes.size()));
        m_transform = cmsCreateTransform(m_srgb, TYPE_RGB_8, m_out, target == kLab ? TYPE_Lab_8 : TYPE_CMYK_8,
                                         INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_HIGHRESPRECALC);
    }
    ~RawConversion()
    {
        cmsDeleteTransform(m_transform);
        cmsCloseProfile(m_out);
        cmsCloseProfile(m_srgb);
    }
    void Run()
    {
        cmsDoTransform(m_transform, Source().PixelU8(0, 0, 0), m_dst.data(), cmsUInt32Number(kPixels));
        benchmark::ClobberMemory();
    }

private:
    std::vector<uint8_t> m_cmykBytes;
    std::vector<uint8_t> m_dst;
    cmsHPROFILE m_srgb = nullptr;
    cmsHPROFILE m_out = nullptr;
    cmsHTRANSFORM m_transform = nullptr;
};

// Each iteration converts once through the engine and once through the library alone,
// alternately, so both see the same machine; the figures are the fastest run of each.
void BM_SRGBConversion(benchmark::State& state)
{
    const Target target = Target(state.range(0));
    const std::unique_ptr<CColourProfile> srgb = NewSRGBProfile();
    const std::unique_ptr<CColourProfile> out = TargetProfile(target);
    const CColourTransform transform(srgb.get(), out.get(), 2);
    const CColourEngine engine;
    CCanvasU8 dst;
    RawConversion raw(target);
    engine.ConvertCanvas(transform, Source(), dst);  // pipeline made, pages touched
    raw.Run();
    double bestEngine = 1e30;
    double bestRaw = 1e30;
    for (auto _ : state) {
        double t0 = CpuSeconds();
        const bool ok = engine.ConvertCanvas(transform, Source(), dst);
        benchmark::DoNotOptimize(ok);
        const double engineSeconds = CpuSeconds() - t0;
        t0 = CpuSeconds();
        raw.Run();
        const double rawSeconds = CpuSeconds() - t0;
        state.SetIterationTime(engineSeconds);
        bestEngine = std::min(bestEngine, engineSeconds);
        bestRaw = std::min(bestRaw, rawSeconds);
    }
    state.counters["engine_Mpix/s"] = kPixels / bestEngine / 1e6;
    state.counters["raw_Mpix/s"] = kPixels / bestRaw / 1e6;
    state.counters["x_raw"] = bestEngine / bestRaw;
    state.SetLabel(target == kLab ? "sRGB->Lab" : "sRGB->CMYK");
}

BENCHMARK(BM_SRGBConversion)
    ->Arg(kLab)
    ->Arg(kCmyk)
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

}  // namespace
