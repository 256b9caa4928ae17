// The float canvas's HDR encodings (RGBE, RGBM) and its logarithmic range packing.

#include "imaging/canvas/CCanvasF32.h"

#include "CCanvasF32TestSupport.h"
#include "CanvasTestSupport.h"
#include "imaging/canvas/CCanvasU8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace OrvalisSDK;
using namespace CanvasF32Test;
using CanvasTest::Bytes;
using CanvasTest::LogRecorder;
using CanvasTest::RoiBytes;

namespace {

// Checks the float canvas's two four-byte colour encodings and its range packing against codes
// worked out by hand. Encode and DecodeFour turn a list of pixels into a one-row canvas, run one
// conversion and hand back plain values, so the tests compare lists and never touch row padding.
// Encoding and decoding are tested separately with fixed numbers, because a round trip alone would
// hide an error that both directions share. Refused calls are judged by the recorded assertion
// text and by targets whose fill must survive.
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The four bytes each pixel encodes to (three mantissas, then the exponent or multiplier).
Bytes Encode(const Floats& rgb, bool rgbe)
{
    // Three floats make one pixel, so the list length must be a multiple of three; values left
    // over would be dropped.
    const uint32_t pixels = uint32_t(rgb.size() / 3);
    auto canvas = FromFloats(pixels, 1, 3, rgb);
    // Both targets start at 77 so that a byte the encoder fails to write shows up. Black pixels
    // are expected as four zeros, which a zero-filled target would show even if the encoder
    // skipped them.
    auto mantissas = CanvasTest::Flat(pixels, 1, 3, 77);
    auto extra = CanvasTest::Flat(pixels, 1, 1, 77);
    if (rgbe)
        canvas->CreateRGBandE(*mantissas, *extra);
    else
        canvas->CreateRGBandM(*mantissas, *extra);
    const Bytes m = RoiBytes(*mantissas);
    const Bytes e = RoiBytes(*extra);
    Bytes out;
    for (uint32_t p = 0; p < pixels; ++p)
        out.insert(out.end(), {m[p * 3], m[p * 3 + 1], m[p * 3 + 2], e[p]});
    return out;
}

// Starts from a canvas without pixels, so the decoder itself has to give it its size and three
// channels.
Floats DecodeFour(const Bytes& four, bool rgbe)
{
    auto source = CanvasTest::FromBytes(uint32_t(four.size() / 4), 1, 4, four);
    CCanvasF32 canvas;
    if (rgbe)
        canvas.FromRGBE(*source);
    else
        canvas.FromRGBM(*source);
    EXPECT_EQ(canvas.Channels(), 3u);
    return AllFloats(canvas);
}

}  // namespace

TEST(CanvasF32Hdr, RGBEBothWays)
{
    struct Case {
        Floats rgb;
        Bytes code;
    };
    // The exponent code is the binary exponent of the largest component plus 128, and the
    // mantissas are truncated. For 3.0 = 0.75 * 2^2 that gives 0.75 * 256 = 192 and 2 + 128 = 130.
    // For 0.002 = 0.512 * 2^-8 it gives 131 and 120, and 0.001 in the same pixel becomes 65.5,
    // stored as 65.
    const Case cases[] = {
        {{1.0f, 0.5f, 0.25f}, {128, 64, 32, 129}},
        {{0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}},
        {{1e-33f, 0.0f, 5e-33f}, {0, 0, 0, 0}},  // largest component below 1e-32: black
        {{3.0f, 0.0f, 0.0f}, {192, 0, 0, 130}},
        {{0.001f, 0.002f, 0.0f}, {65, 131, 0, 120}},
        // Negative components store 0; a pixel with a non-finite component stores nothing.
        {{-1.0f, 0.5f, 0.25f}, {0, 128, 64, 128}},
        {{kInf, 0.5f, 0.25f}, {0, 0, 0, 0}},
        {{kNaN, 0.5f, 0.25f}, {0, 0, 0, 0}},
        {{2e38f, 1.0f, 0.0f}, {150, 0, 0, 255}},  // exponent 128 holds at the top code
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encode(c.rgb, true), c.code) << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2];

    // The decoder divides by 255 where the encoder multiplied by 256.
    const Floats back = DecodeFour({128, 64, 32, 129}, true);
    EXPECT_FLOAT_EQ(back[0], 1.0039216f);
    EXPECT_FLOAT_EQ(back[1], 0.5019608f);
    EXPECT_FLOAT_EQ(back[2], 0.2509804f);
    // Code 126 means 2^-2, so 255 gives 255 / 255 / 4 = 0.25 and 10 gives 10 / (255 * 4).
    const Floats quarter = DecodeFour({255, 0, 10, 126}, true);
    EXPECT_FLOAT_EQ(quarter[0], 0.25f);
    EXPECT_EQ(quarter[1], 0.0f);
    EXPECT_FLOAT_EQ(quarter[2], 10.0f / 1020.0f);
    EXPECT_EQ(DecodeFour({0, 0, 0, 0}, true), Floats(3, 0.0f));
}

TEST(CanvasF32Hdr, RGBMBothWays)
{
    struct Case {
        Floats rgb;
        Bytes code;
    };
    // A component is stored as the fourth root of its share of 8, times 255, truncated: 0.5 gives
    // 0.0625^(1/4) = 0.5 and so 127, and 2.0 gives 0.7071 * 255 = 180.3 and so 180.
    const Case cases[] = {
        {{8.0f, 8.0f, 8.0f}, {255, 255, 255, 255}},
        {{0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}},
        {{0.5f, 0.0f, 2.0f}, {127, 0, 180, 255}},
        // Above 8 holds at 255 (unclamped, 16 would wrap to 47); negative or non-finite store 0.
        {{16.0f, 1e30f, 0.5f}, {255, 255, 127, 255}},
        {{-1.0f, 0.5f, 0.0f}, {0, 127, 0, 255}},
        {{kNaN, 0.5f, 0.0f}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encode(c.rgb, false), c.code) << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2];

    const Floats back = DecodeFour({255, 127, 0, 255}, false);
    EXPECT_FLOAT_EQ(back[0], 8.0f);
    // Truncation on encoding shows here: 0.5 was stored as 127 and comes back as about 0.492.
    EXPECT_NEAR(back[1], 8.0f * std::pow(127.0f / 255.0f, 4.0f), 1e-6f);
    EXPECT_EQ(back[2], 0.0f);
}

TEST(CanvasF32Hdr, EncodingsRefuseUnfitCanvases)
{
    LogRecorder log;
    auto colour = FromFloats(2, 2, 3, Floats(12, 1.0f));
    // One pixel narrower than the source, while the exponent target fits. Both must keep their 5s,
    // so the sizes of both targets have to be checked before either is written.
    auto smallRgb = CanvasTest::Flat(1, 2, 3, 5);
    auto exponent = CanvasTest::Flat(2, 2, 1, 5);
    colour->CreateRGBandE(*smallRgb, *exponent);
    EXPECT_EQ(RoiBytes(*smallRgb), Bytes(6, 5));
    EXPECT_EQ(RoiBytes(*exponent), Bytes(4, 5));
    EXPECT_TRUE(log.Asserted("targets cover ROI"));

    // The size and channel count are right here, which leaves the element type as the one reason
    // to refuse.
    auto floatTarget = FlatF32(2, 2, 3, 0.0f);
    colour->CreateRGBandM(*floatTarget, *exponent);
    EXPECT_TRUE(log.Asserted("rgb->ElemSize() == 1"));
    auto grey = FlatF32(2, 2, 1, 1.0f);
    auto rgb = CanvasTest::Flat(2, 2, 3, 5);
    grey->CreateRGBandE(*rgb, *exponent);
    EXPECT_TRUE(log.Asserted("Channels() == 3"));
    EXPECT_EQ(RoiBytes(*rgb), Bytes(12, 5));

    CCanvasF32 decoded;
    decoded.FromRGBE(*rgb);
    EXPECT_TRUE(log.Asserted("rgbe.Channels() == 4"));
    // A refused source must leave the target without pixels, not sized and unfilled.
    EXPECT_FALSE(decoded.HasPixels());
    decoded.FromRGBM(*rgb);
    EXPECT_TRUE(log.Asserted("rgbm.Channels() == 4"));
}

TEST(CanvasF32Hdr, RangePackingRoundTripsWithinOneCode)
{
    const float scale[2] = {16.0f, 8.0f};
    const float reference[2] = {0.01f, 1.0f};
    // log2(v / reference) * scale, truncated: 0 .. 255 spans 16 octaves above 0.01 and 32 above 1.
    auto canvas = FromFloats(3, 1, 2, {0.01f, 1.0f, 0.0401f, 4.01f, 100.0f, 1e6f});
    // The caller owns the returned canvas. In channel 0, 100 / 0.01 = 10000 has a log2 of 13.29,
    // times 16 is 212.6, stored as 212; in channel 1, 1e6 gives 19.93 * 8 = 159.4, stored as 159.
    std::unique_ptr<CCanvasU8> packed(canvas->CompressRange(scale, reference));
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->ColourProfile(), 0);
    EXPECT_EQ(RoiBytes(*packed), (Bytes{0, 0, 32, 16, 212, 159}));

    CCanvasF32 expanded;
    expanded.ExpandRange(*packed, scale, reference);
    const Floats original = AllFloats(*canvas);
    const Floats back = AllFloats(expanded);
    ASSERT_EQ(back.size(), original.size());
    for (size_t i = 0; i < back.size(); ++i) {
        // Truncated codes can only lower a value, by less than one code step, a factor of 2^(1/s).
        // Code 212 stands for 0.01 * 2^(212 / 16), about 97.4, which lies between 100 / 1.044 =
        // 95.8 and 100. The factors 1.0001 and 0.9999 leave room for float rounding.
        const float s = scale[i % 2];
        EXPECT_LE(back[i], original[i] * 1.0001f) << i;
        EXPECT_GT(back[i], original[i] / std::pow(2.0f, 1.0f / s) * 0.9999f) << i;
    }

    // Codes below 0 or above 255 hold at the ends; a value of 0 (log of 0) stores 0.
    auto outside = FromFloats(3, 1, 1, {0.001f, 1e30f, 0.0f});
    // With one channel, the first scale and reference apply. 0.001 is a tenth of the reference and
    // would give about -53, while 1e30 would give about 1700.
    std::unique_ptr<CCanvasU8> clamped(outside->CompressRange(scale, reference));
    EXPECT_EQ(RoiBytes(*clamped), (Bytes{0, 255, 0}));
}
