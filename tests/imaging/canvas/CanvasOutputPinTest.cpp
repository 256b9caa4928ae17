// Pins the exact output bytes of the canvas's pixel-moving and neighbourhood operations: each
// case runs one operation on a small pseudo-random canvas (odd sizes, every channel count, with
// and without a narrowed region) and compares a hash of every resulting byte with the value the
// plain row-by-row kernels produced. Faster kernels must keep these values. Every case runs
// twice: with the vector rows this processor has, and with the plain loops alone (the form a
// processor without them runs).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "CanvasTestSupport.h"
#include "VectorRowsTestSupport.h"
#include "imaging/canvas/CCanvasF32.h"
#include "imaging/canvas/CCanvasU8.h"

namespace OrvalisSDK {
namespace {

constexpr uint32_t PinkW = 67, PinkH = 45;

// Bytes cover 0..255 (extremes included); floats -1.5..1.5 with some exact halves and zeros.
void PinFill(CCanvas& c, uint32_t seed)
{
    uint32_t x = seed * 2654435761u + 1;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    for (uint32_t y = 0; y < c.Height(); ++y) {
        const uint32_t n = c.Width() * c.Channels();
        if (c.ElemSize() == 1) {
            uint8_t* row = c.DataU8(0) + size_t(y) * c.Step();
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t r = next();
                row[i] = r % 7 == 0 ? uint8_t(r % 2 ? 255 : 0) : uint8_t(r);
            }
        } else {
            float* row =
                reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(c.DataF32(0)) + size_t(y) * c.Step());
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t r = next();
                row[i] = r % 9 == 0 ? float(int(r % 5) - 2) * 0.5f : (float(r % 30001) / 10000.0f - 1.5f);
            }
        }
    }
}

// FNV-1a over the size, channels and every pixel byte of the whole image.
uint64_t Hash(CCanvas& c)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint8_t b) {
        h ^= b;
        h *= 1099511628211ull;
    };
    for (uint32_t v : {c.Width(), c.Height(), c.Channels()})
        for (int k = 0; k < 4; ++k)
            mix(uint8_t(v >> (8 * k)));
    if (!c.HasPixels())
        return h;
    c.SetROI(0, 0, c.Width(), c.Height());
    const uint8_t* base = c.ElemSize() == 1 ? c.DataU8(0) : reinterpret_cast<const uint8_t*>(c.DataF32(0));
    const size_t rowBytes = size_t(c.Width()) * c.Channels() * c.ElemSize();
    for (uint32_t y = 0; y < c.Height(); ++y)
        for (size_t i = 0; i < rowBytes; ++i)
            mix(base[size_t(y) * c.Step() + i]);
    return h;
}

std::unique_ptr<CCanvas> Make(bool isFloat, uint32_t channels, uint32_t seed, uint32_t w, uint32_t h)
{
    std::unique_ptr<CCanvas> c;
    if (isFloat)
        c = std::make_unique<CCanvasF32>(w, h, channels);
    else
        c = std::make_unique<CCanvasU8>(w, h, channels, 0);
    PinFill(*c, seed);
    return c;
}

using PinOp = std::function<void(std::unique_ptr<CCanvas>&)>;

std::unique_ptr<CCanvas> PinResized(CCanvas& c, uint32_t w, uint32_t h, int interpolation)
{
    CCanvas* out = nullptr;
    c.ResizeInto(&out, w, h, interpolation, CNV_ASPECT_NONE);
    return std::unique_ptr<CCanvas>(out);
}

std::map<std::string, PinOp> Operations()
{
    std::map<std::string, PinOp> ops;
    auto inPlace = [&ops](const std::string& name, std::function<void(CCanvas&)> f) {
        ops[name] = [f](std::unique_ptr<CCanvas>& c) { f(*c); };
        // The same on a narrowed region: pixels outside it stay, pixels at its edge read real
        // neighbours.
        ops[name + " roi"] = [f](std::unique_ptr<CCanvas>& c) {
            c->SetROI(5, 3, PinkW - 12, PinkH - 7);
            f(*c);
            c->SetROI(0, 0, PinkW, PinkH);
        };
    };
    inPlace("gauss3", [](CCanvas& c) { c.GaussianFilter(33); });
    inPlace("gauss5", [](CCanvas& c) { c.GaussianFilter(55); });
    inPlace("box5", [](CCanvas& c) { c.BoxFilter(5, 5); });
    inPlace("box4x3", [](CCanvas& c) { c.BoxFilter(4, 3); });
    inPlace("erode3", [](CCanvas& c) { c.Erode(3, 3); });
    inPlace("dilate3", [](CCanvas& c) { c.Dilate(3, 3); });
    inPlace("erode5", [](CCanvas& c) { c.Erode(5, 5); });
    inPlace("dilate5", [](CCanvas& c) { c.Dilate(5, 5); });
    inPlace("erode4x2", [](CCanvas& c) { c.Erode(4, 2); });
    inPlace("dilate1x6", [](CCanvas& c) { c.Dilate(1, 6); });
    inPlace("mirrorX", [](CCanvas& c) { c.MirrorX(); });
    inPlace("mirrorY", [](CCanvas& c) { c.MirrorY(); });
    inPlace("mirrorXY", [](CCanvas& c) { c.MirrorXY(); });
    inPlace("kernel3", [](CCanvas& c) {
        static const int32_t k[9] = {1, -2, 3, 4, 5, -6, 7, 8, 9};
        if (c.ElemSize() == 1)
            c.FilterGivenKernel(3, 3, k, 23);
    });
    ops["rotate90"] = [](std::unique_ptr<CCanvas>& c) { c->Rotate90(); };
    ops["grey"] = [](std::unique_ptr<CCanvas>& c) { c->ColourToGrey(nullptr); };
    ops["grey coefs"] = [](std::unique_ptr<CCanvas>& c) {
        static const float k[3] = {0.2126f, 0.7152f, 0.0722f};
        c->ColourToGrey(k);
    };
    ops["grey roi"] = [](std::unique_ptr<CCanvas>& c) {
        c->SetROI(4, 2, 31, 17);
        c->ColourToGrey(nullptr);
    };
    struct Size {
        const char* name;
        uint32_t w, h;
    };
    const Size sizes[] = {{"half", PinkW / 2, PinkH / 2},
                          {"third", 22, 15},
                          {"grow", PinkW * 3 / 2, PinkH * 3 / 2},
                          {"odd", 50, 61}};
    const std::pair<const char*, int> codes[] = {{"nearest", CNV_INTERP_NEAREST},
                                                 {"linear", CNV_INTERP_LINEAR},
                                                 {"cubic", CNV_INTERP_CUBIC},
                                                 {"super", CNV_INTERP_SUPER}};
    for (const Size& s : sizes)
        for (const auto& code : codes) {
            const uint32_t w = s.w, h = s.h;
            const int interpolation = code.second;
            ops[std::string("resize ") + s.name + " " + code.first] =
                [w, h, interpolation](std::unique_ptr<CCanvas>& c) {
                    c = PinResized(*c, w, h, interpolation);
                };
        }
    // An even 2:1 shrink (the canvas of these cases is made one pixel smaller each way).
    for (const auto& code : codes) {
        const int interpolation = code.second;
        ops[std::string("resize even half ") + code.first] = [interpolation](std::unique_ptr<CCanvas>& c) {
            c = PinResized(*c, c->Width() / 2, c->Height() / 2, interpolation);
        };
    }
    ops["to other type"] = [](std::unique_ptr<CCanvas>& c) {
        // Not pinned: the hashes were taken when 2-channel floats did not convert to bytes (the
        // conversion has its own test in the storage tests).
        if (c->ElemSize() == 4 && c->Channels() == 2)
            return;
        c = CanvasTest::InOtherType(*c);
    };
    return ops;
}

// Expected hashes: "<u8|f32> <channels> <operation>" -> hash.
const std::map<std::string, uint64_t>& Expected();

class CanvasOutputPin : public KernelTest::VectorRowsTest {};

TEST_P(CanvasOutputPin, OperationsKeepTheirExactOutputBytes)
{
    const bool print = std::getenv("QUEN_PRINT_PINS") != nullptr;
    const auto ops = Operations();
    int checked = 0;
    for (const bool isFloat : {false, true})
        for (uint32_t channels = 1; channels <= 4; ++channels) {
            uint32_t seed = 1;
            for (const auto& [name, op] : ops) {
                const std::string key =
                    std::string(isFloat ? "f32 " : "u8 ") + std::to_string(channels) + " " + name;
                const bool even = name.rfind("resize even", 0) == 0;
                auto canvas =
                    Make(isFloat, channels, seed++, even ? PinkW - 1 : PinkW, even ? PinkH - 1 : PinkH);
                op(canvas);
                // No result (an operation the channel count does not have) hashes as 0.
                const uint64_t h = canvas ? Hash(*canvas) : 0;
                if (print) {
                    std::printf("        {\"%s\", 0x%016llxull},\n", key.c_str(), (unsigned long long)h);
                    continue;
                }
                const auto it = Expected().find(key);
                ASSERT_NE(it, Expected().end()) << key;
                EXPECT_EQ(it->second, h) << key;
                ++checked;
            }
        }
    if (!print) {
        EXPECT_EQ(checked, int(Expected().size()));
    }
}

QUEN_VECTOR_ROWS_BOTH_WAYS(CanvasOutputPin);

const std::map<std::string, uint64_t>& Expected()
{
    static const std::map<std::string, uint64_t> table = {
#include "CanvasOutputPins.inc"
    };
    return table;
}

}  // namespace
}  // namespace OrvalisSDK
