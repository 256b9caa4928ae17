// The 8-bit log code of float values, both ways, and the canvas conversions built on it.

#include "imaging/canvas/LogEncoding.h"

#include "CCanvasF32TestSupport.h"
#include "CanvasTestSupport.h"
#include "imaging/canvas/CCanvasU8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace OrvalisSDK;
using namespace CanvasF32Test;

TEST(LogEncoding, CodesOfKnownValues)
{
    struct Case {
        float value;
        int code;
    };
    const Case cases[] = {
        {0.0f, 128}, {1.0f, 255}, {-1.0f, 0}, {0.5f, 242}, {-0.5f, 12}, {1e-6f, 128}, {-1e-6f, 126},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogEncode(c.value), c.code) << c.value;
}

TEST(LogEncoding, ValuesBeyondTheRangeHoldAtTheEnds)
{
    // Unclamped, 2.0 would give code 271, stored as 15: a small positive value.
    const float beyond[] = {1.0001f, 2.0f, 1e30f, std::numeric_limits<float>::infinity()};
    for (float v : beyond) {
        EXPECT_EQ(LogEncode(v), 255) << v;
        EXPECT_EQ(LogEncode(-v), 0) << -v;
    }
    EXPECT_EQ(LogEncode(std::numeric_limits<float>::quiet_NaN()), 128);
}

TEST(LogEncoding, DecodeTableIsMonotoneAndInvertsTheCode)
{
    const float* table = LogDecodeTable();
    EXPECT_EQ(table[128], 0.0f);
    EXPECT_NEAR(table[0], -0.99999982f, 1e-7f);
    EXPECT_NEAR(table[255], 0.99999982f, 1e-7f);
    for (int i = 1; i < 256; ++i)
        EXPECT_LT(table[i - 1], table[i]) << i;
    // Encoding a decoded value gives the code back or the one below it (truncation).
    for (int i = 0; i < 256; ++i) {
        const int code = LogEncode(table[i]);
        EXPECT_TRUE(code == i || code == i - 1) << i << " -> " << code;
    }
    EXPECT_EQ(LogDecode(200), table[200]);
}

// Every step in single precision with a correctly rounded power: entry 148 is where the C
// library's float power is two units off.
TEST(LogEncoding, DecodeTableEntriesAreCorrectlyRounded)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &LogDecodeTable()[148], sizeof bits);
    EXPECT_EQ(bits, 0x3b057c9eu);
}

TEST(LogEncoding, CanvasEncodesAndDecodesHalfRangeValues)
{
    // 0 .. 1 maps onto -1 .. 1 before encoding.
    auto values = FromFloats(5, 1, 1, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f});
    std::unique_ptr<CCanvasU8> codes(values->EncodeToU8());
    ASSERT_TRUE(codes && codes->HasPixels());
    EXPECT_EQ(CanvasTest::RoiBytes(*codes), (CanvasTest::Bytes{0, 12, 128, 242, 255}));

    auto bytes = CanvasTest::FromBytes(3, 1, 1, {0, 128, 255});
    std::unique_ptr<CCanvasF32> decoded(bytes->DecodeToF32());
    ASSERT_TRUE(decoded && decoded->HasPixels());
    const Floats got = AllFloats(*decoded);
    EXPECT_NEAR(got[0], 8.9e-8f, 1e-9f);
    EXPECT_EQ(got[1], 0.5f);
    EXPECT_NEAR(got[2], 0.99999991f, 1e-7f);
}

TEST(LogEncoding, CanvasConversionsKeepShapeAndCoverTheWholeImage)
{
    auto values = FromFloats(3, 2, 2, Ramp(12, 0.0f, 1.0f / 11.0f));
    values->SetROI(1, 1, 1, 1);
    std::unique_ptr<CCanvasU8> codes(values->EncodeToU8());
    ASSERT_TRUE(codes);
    EXPECT_EQ(codes->Width(), 3u);
    EXPECT_EQ(codes->Height(), 2u);
    EXPECT_EQ(codes->Channels(), 2u);
    std::unique_ptr<CCanvasF32> back(codes->DecodeToF32());
    ASSERT_TRUE(back);
    const Floats original = Ramp(12, 0.0f, 1.0f / 11.0f);
    const Floats decoded = AllFloats(*back);
    for (size_t i = 0; i < original.size(); ++i)
        EXPECT_NEAR(decoded[i], original[i], 0.026f) << i;

    CCanvasF32 empty;
    std::unique_ptr<CCanvasU8> none(empty.EncodeToU8());
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->HasPixels());
}
