// The 8-bit canvas: storage and paging, copying, and the pixel, channel and arithmetic
// operations.

#include "imaging/canvas/CCanvasU8.h"

#include "imaging/canvas/CCanvasF32.h"

#include "CanvasTestSupport.h"
#include "core/memory/CompressedBlock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace OrvalisSDK;
using namespace CanvasTest;

namespace {

// Reaches the packed bytes, to damage them as a faulty block would be.
class PackedCanvas : public CCanvasU8 {
public:
    using CCanvasU8::CCanvasU8;
    // Hands out a mutable reference, so a test can swap in another block and later put the good
    // one back. Swapping does not touch the canvas state, which stays compressed.
    std::vector<uint8_t>& Packed() { return m_packed; }
};

}  // namespace

TEST(CanvasU8Storage, RowStepsAndStatesOfNewCanvases)
{
    struct Case {
        uint32_t width, height, channels;
        size_t step, dataSize;
        int state;
    };
    // The step is the row's byte count rounded up to a multiple of 32, and the data size is step
    // times height. For 10x4x3 a row is 30 bytes, so the step is 32 and the size 128; 11x1x3 needs
    // 33 bytes and jumps to 64. A zero width or height leaves step and size at 0 and the state at
    // kNoData.
    const Case cases[] = {
        {10, 4, 3, 32, 128, CDataProxy::kResident}, {11, 1, 3, 64, 64, CDataProxy::kResident},
        {32, 1, 1, 32, 32, CDataProxy::kResident},  {33, 1, 1, 64, 64, CDataProxy::kResident},
        {3, 2, 2, 32, 64, CDataProxy::kResident},   {0, 5, 1, 0, 0, CDataProxy::kNoData},
        {5, 0, 4, 0, 0, CDataProxy::kNoData},
    };
    for (const Case& c : cases) {
        CCanvasU8 canvas(c.width, c.height, c.channels, 0);
        EXPECT_EQ(canvas.Step(), c.step) << c.width << "x" << c.height << "x" << c.channels;
        EXPECT_EQ(canvas.DataSize(), c.dataSize);
        EXPECT_EQ(canvas.State(), c.state);
        EXPECT_EQ(canvas.HasPixels(), c.dataSize != 0);
        // The first row is asked for only when pixels exist; its address must be a multiple of 32,
        // like the step.
        if (canvas.HasPixels()) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(canvas.DataU8(0)) % 32, 0u);
        }
        // This figure leaves out row padding and adds a constant 40, so 10x4x3 gives 160 although
        // its DataSize is 128. A canvas without pixels still reports the 40.
        EXPECT_EQ(canvas.AllocationSize(), size_t(c.width) * c.height * c.channels + 40);
    }
    CCanvasU8 empty;
    EXPECT_EQ(empty.Channels(), 0u);
    EXPECT_EQ(empty.State(), CDataProxy::kNoData);
    EXPECT_FALSE(empty.OwnsData());
}

TEST(CanvasU8Storage, AllocateKeepsOrReplacesPixels)
{
    auto canvas = Flat(8, 8, 3, 42);
    // The narrowed region and the saved pixel address show whether Allocate kept the buffer or
    // made a new one.
    canvas->SetROI(1, 1, 2, 2);
    const uint8_t* before = canvas->PixelU8(0, 0, 0);
    // Asking for the shape the canvas already has must succeed without moving the pixels or
    // resetting the ROI, so pointers taken earlier stay usable.
    EXPECT_TRUE(canvas->Allocate(8, 8, 3, 0));
    EXPECT_EQ(canvas->PixelU8(0, 0, 0), before);
    EXPECT_EQ(canvas->ROIWidth(), 2u);

    // One more column is a new shape: the ROI goes back to the whole image and the non-zero
    // profile tag is stored.
    EXPECT_TRUE(canvas->Allocate(9, 8, 3, 3));
    EXPECT_TRUE(canvas->ROIIsWholeImage());
    EXPECT_EQ(canvas->Width(), 9u);
    EXPECT_EQ(canvas->ColourProfile(), 3);
    EXPECT_TRUE(canvas->Allocate(9, 8, 3, 0));  // a zero tag keeps the stored one
    EXPECT_EQ(canvas->ColourProfile(), 3);
    // A zero dimension returns false, yet the call still has an effect: the canvas ends up without
    // data instead of keeping its 9x8 pixels.
    EXPECT_FALSE(canvas->Allocate(0, 8, 3, 0));
    EXPECT_EQ(canvas->State(), CDataProxy::kNoData);
}

TEST(CanvasU8Storage, CopyReshapesOnlyWholeRegionsAndConvertsNothingElse)
{
    Bytes bytes(20 * 10 * 3);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    auto source = FromBytes(20, 10, 3, bytes, 1);
    source->SetPhysicalSize(5.0f, 6.0f);

    // The target starts without a shape, so Copy gives it the source's width, channels and profile
    // along with the pixels.
    CCanvasU8 target;
    target.Copy(*source);
    EXPECT_EQ(target.Width(), 20u);
    EXPECT_EQ(target.Channels(), 3u);
    EXPECT_EQ(target.ColourProfile(), 1);
    EXPECT_EQ(RoiBytes(target), bytes);
    EXPECT_EQ(target.State(), CDataProxy::kResident);

    CCanvasU8 clone(*source);
    EXPECT_EQ(RoiBytes(clone), bytes);
    // The copy constructor carries the physical size along with the pixels. CloneEmpty, checked
    // below, takes over width and profile but leaves the physical size at 1.0.
    EXPECT_FLOAT_EQ(clone.PhysicalWidth(), 5.0f);
    CPtr<CCanvas> cloned(source->Clone());
    EXPECT_EQ(RoiBytes(*cloned), bytes);
    CPtr<CCanvas> empty(source->CloneEmpty());
    EXPECT_EQ(empty->Width(), 20u);
    EXPECT_EQ(empty->ColourProfile(), 1);
    EXPECT_FLOAT_EQ(empty->PhysicalWidth(), 1.0f);

    // A narrowed ROI is copied into, not reshaped.
    auto narrowed = Flat(30, 30, 3, 0);
    // With a 4x2 region set, PixelU8 counts from the region's corner. Region pixel (3, 1) must
    // therefore hold source pixel (3, 1), whose last channel is byte (1 * 20 + 3) * 3 + 2 = 71 of
    // the tightly packed source.
    narrowed->SetROI(5, 5, 4, 2);
    narrowed->Copy(*source);
    EXPECT_EQ(narrowed->Width(), 30u);
    EXPECT_EQ(*narrowed->PixelU8(0, 0, 0), bytes[0]);
    EXPECT_EQ(*narrowed->PixelU8(3, 1, 2), bytes[(1 * 20 + 3) * 3 + 2]);

    // A source that does not match the narrowed region is refused rather than over-read.
    LogRecorder log;
    // The 2x2 source is smaller than the 4x2 region, and the grey one below has enough pixels but
    // only one channel. Each mismatch raises one assertion and leaves the earlier pixels in place.
    auto small = Flat(2, 2, 3, 9);
    narrowed->Copy(*small);
    auto grey = Flat(30, 30, 1, 9);
    narrowed->Copy(*grey);
    EXPECT_EQ(log.assertions.size(), 2u);
    EXPECT_EQ(*narrowed->PixelU8(0, 0, 0), bytes[0]);
}

TEST(CanvasU8Storage, CopyOfAFloatCanvasConvertsEveryChannelCount)
{
    // -1, 0, 0.5 and 1 give 0, 128, 191 and 255; the rest of the row clamps and rounds alike.
    const float values[] = {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f, -3.0f, 0.25f};
    // The values follow (v + 1) * 127.5, rounded and clamped to 0..255: 0.5 gives 191.25 and so
    // 191, 0.25 gives 159.375 and so 159, while 2 and -3 are held at 255 and 0.
    const uint8_t expected[] = {0, 128, 191, 255, 255, 0, 159};
    for (uint32_t channels = 1; channels <= 4; ++channels) {
        const uint32_t width = 9, height = 3;
        CCanvasF32 source(width, height, channels);
        // Step is in bytes, so it is divided by sizeof(float) to index floats. Adding y to the
        // index shifts the pattern by one value per row, so swapped or repeated rows would show up
        // in the comparison.
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t i = 0; i < width * channels; ++i)
                source.DataF32(0)[y * source.Step() / sizeof(float) + i] =
                    values[(i + y) % std::size(values)];
        // The expected bytes are packed without row padding, which is the layout RoiBytes is
        // compared in.
        Bytes want(size_t(width) * height * channels);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t i = 0; i < width * channels; ++i)
                want[y * width * channels + i] = expected[(i + y) % std::size(expected)];
        // Into an empty canvas (reshaped) and into one of the same shape holding other bytes.
        CCanvasU8 fresh;
        fresh.Copy(source);
        EXPECT_EQ(fresh.Channels(), channels);
        EXPECT_EQ(RoiBytes(fresh), want) << channels << " channels, reshaped";
        // The filler 77 is not among the expected values, so a byte the conversion skipped would
        // be noticed.
        auto same = Flat(width, height, channels, 77);
        same->Copy(source);
        EXPECT_EQ(RoiBytes(*same), want) << channels << " channels, same shape";
        CCanvasU8 constructed(source);
        EXPECT_EQ(RoiBytes(constructed), want) << channels << " channels, constructed";
    }
}

TEST(CanvasU8Storage, CompressDecompressRestoresEveryByte)
{
    PackedCanvas canvas(5, 3, 3, 0);  // 15 bytes per 32-byte row: padding included
    uint8_t* data = canvas.DataU8(0);
    // Fills all 96 bytes (3 rows of 32), not just the 45 pixel bytes, because the round trip is
    // expected to return the padding unchanged too.
    for (size_t i = 0; i < canvas.DataSize(); ++i)
        data[i] = uint8_t(i * 13 + 1);
    const Bytes before(data, data + canvas.DataSize());

    EXPECT_TRUE(canvas.Compress());
    EXPECT_EQ(canvas.State(), CDataProxy::kCompressed);
    EXPECT_FALSE(canvas.HasPixels());
    // MemorySize follows the state: the packed block's length while compressed, the full DataSize
    // once resident again.
    EXPECT_EQ(canvas.MemorySize(), canvas.Packed().size());
    EXPECT_TRUE(canvas.Compress());  // already paged out

    EXPECT_TRUE(canvas.Decompress());
    EXPECT_EQ(canvas.State(), CDataProxy::kResident);
    EXPECT_EQ(canvas.MemorySize(), canvas.DataSize());
    EXPECT_EQ(Bytes(canvas.DataU8(0), canvas.DataU8(0) + canvas.DataSize()), before);

    // Locking a paged-out canvas brings it back.
    ASSERT_TRUE(canvas.Compress());
    // GetPixel is called with no Decompress before it, so it has to page the data in itself. Pixel
    // (1, 0) is bytes 3 to 5 of the first row, and a 3-channel pixel reads back with alpha 255.
    EXPECT_EQ(canvas.GetPixel(1, 0), CCanvasColour::FromBytes(before[3], before[4], before[5], 255));

    CCanvasU8 empty;
    EXPECT_TRUE(empty.Compress());
    EXPECT_EQ(empty.State(), CDataProxy::kNoData);
    // TakeData hands the donor's pixels to the receiver. Compress on the donor then still reports
    // success, just as it does for the empty canvas above.
    CCanvasU8 donor(2, 2, 1, 0);
    CCanvasU8 receiver;
    receiver.TakeData(donor);
    EXPECT_TRUE(donor.Compress());  // owns nothing: nothing to do
}

TEST(CanvasU8Storage, DecompressRefusesBlocksOfTheWrongSize)
{
    LogRecorder log;
    PackedCanvas canvas(4, 4, 1, 0);
    canvas.SetWholeColour(CCanvasColour(0.5f, 0, 0, 1));
    ASSERT_TRUE(canvas.Compress());

    // A copy of the good block is kept so that the canvas can be restored after the bad ones have
    // been tried.
    std::vector<unsigned char> packed = canvas.Packed();
    // This block is well formed but unpacks to 100 bytes, while the canvas needs 128 (4 rows with
    // a step of 32). Only a check on the unpacked size can reject it.
    const std::vector<unsigned char> shortBlock = [] {
        std::vector<unsigned char> block;
        CompressBlock(std::vector<unsigned char>(100, 1), block);
        return block;
    }();
    // One byte more than DataSize: the limit is exact, and accepting this block would mean writing
    // past the pixel buffer.
    const std::vector<unsigned char> longBlock = [&] {
        std::vector<unsigned char> block;
        CompressBlock(std::vector<unsigned char>(canvas.DataSize() + 1, 1), block);
        return block;
    }();
    // Half of the genuine block, so the compressed data itself breaks off early.
    std::vector<unsigned char> damaged = packed;
    damaged.resize(damaged.size() / 2);

    // The last candidate is an empty block. After each failure the state must stay kCompressed
    // with no pixels exposed, so that a later Decompress can be tried again.
    for (const auto& bad : {shortBlock, longBlock, damaged, std::vector<unsigned char>{}}) {
        canvas.Packed() = bad;
        EXPECT_FALSE(canvas.Decompress());
        EXPECT_EQ(canvas.State(), CDataProxy::kCompressed);
        EXPECT_FALSE(canvas.HasPixels());
    }
    // Operations on a canvas that could not be paged in touch no pixel memory.
    canvas.Not();
    canvas.SetWholeColour(CCanvasColour());
    // Once the good block is back the canvas unpacks normally. The corner pixel is still 128, from
    // 0.5 * 255 = 127.5 rounded up, so the Not and SetWholeColour calls above left no trace.
    canvas.Packed() = packed;
    EXPECT_TRUE(canvas.Decompress());
    EXPECT_EQ(*canvas.PixelU8(3, 3, 0), 128);
}

TEST(CanvasU8Arithmetic, OneChannelResults)
{
    using Op = std::function<void(CCanvasU8&)>;
    auto other = [](uint8_t v) { return Flat(1, 1, 1, v); };
    // Wraps a two-canvas operation as a one-canvas Op. The inner lambda captures by value because
    // it runs after this call has returned, when references to v and f would dangle; the operand
    // canvas is created only when the Op runs.
    auto withOther = [&](uint8_t v, std::function<void(CCanvasU8&, const CCanvasU8&)> f) {
        return Op([=](CCanvasU8& c) {
            auto o = other(v);
            f(c, *o);
        });
    };
    struct Case {
        const char* name;
        uint8_t value;
        Op op;
        uint8_t expected;
    };
    // Float colours are scaled by 255, so adding 0.1 (about 25) to 250 passes 255 and saturates.
    // Products are divided by 255: 100 * 100 / 255 = 39.2 gives 39. Scale, means and lerps drop
    // the fraction: half of 255 gives 127, and half of 1 gives 0. Threshold with op 0 lifts pixels
    // below the colour up to it, op 4 pulls pixels above it down, and op 2 changes nothing here.
    const Case cases[] = {
        {"add saturates", 200, withOther(100, [](CCanvasU8& c, const CCanvasU8& o) { c.AddCanvas(o); }), 255},
        {"sub saturates", 100, withOther(200, [](CCanvasU8& c, const CCanvasU8& o) { c.SubCanvas(o); }), 0},
        {"add colour", 250, [](CCanvasU8& c) { c.AddColour(CCanvasColour(0.1f, 0, 0, 1)); }, 255},
        {"sub colour", 10, [](CCanvasU8& c) { c.SubColour(CCanvasColour(0.1f, 0, 0, 1)); }, 0},
        {"multiply canvas", 255,
         withOther(128, [](CCanvasU8& c, const CCanvasU8& o) { c.MultiplyCanvas(o); }), 128},
        {"multiply canvas", 100,
         withOther(100, [](CCanvasU8& c, const CCanvasU8& o) { c.MultiplyCanvas(o); }), 39},
        {"multiply colour", 200, [](CCanvasU8& c) { c.MultiplyColour(CCanvasColour(0.5f, 0, 0, 1)); }, 100},
        {"scale half of 255", 255, [](CCanvasU8& c) { c.Scale(0.5f); }, 127},
        {"scale half of 1", 1, [](CCanvasU8& c) { c.Scale(0.5f); }, 0},
        {"scale saturates", 100, [](CCanvasU8& c) { c.Scale(3.0f); }, 255},
        {"scale by one", 77, [](CCanvasU8& c) { c.Scale(1.0f); }, 77},
        {"mean of two", 255, withOther(0, [](CCanvasU8& c, const CCanvasU8& o) { c.Mean1(o); }), 127},
        {"mean of three", 255,
         [](CCanvasU8& c) {
             // Mean2 averages the canvas with both operands: (255 + 255 + 0) / 3 = 170.
             auto a = Flat(1, 1, 1, 255), b = Flat(1, 1, 1, 0);
             c.Mean2(*a, *b);
         },
         170},
        {"not", 0, [](CCanvasU8& c) { c.Not(); }, 255},
        {"and", 0xF0, withOther(0x3C, [](CCanvasU8& c, const CCanvasU8& o) { c.And(o); }), 0x30},
        {"lerp to canvas half", 0,
         withOther(255, [](CCanvasU8& c, const CCanvasU8& o) { c.LerpToCanvas(o, 0.5f); }), 127},
        {"lerp to canvas full", 3,
         withOther(255, [](CCanvasU8& c, const CCanvasU8& o) { c.LerpToCanvas(o, 1.0f); }), 255},
        {"lerp to colour none", 3, [](CCanvasU8& c) { c.LerpToColour(CCanvasColour(1, 1, 1, 1), 0.0f); }, 3},
        {"threshold raises", 50, [](CCanvasU8& c) { c.Threshold(CCanvasColour(100 / 255.0f, 0, 0, 1), 0); },
         100},
        {"threshold raises only below", 150,
         [](CCanvasU8& c) { c.Threshold(CCanvasColour(100 / 255.0f, 0, 0, 1), 0); }, 150},
        {"threshold lowers", 150, [](CCanvasU8& c) { c.Threshold(CCanvasColour(100 / 255.0f, 0, 0, 1), 4); },
         100},
        {"threshold lowers only above", 50,
         [](CCanvasU8& c) { c.Threshold(CCanvasColour(100 / 255.0f, 0, 0, 1), 4); }, 50},
        {"threshold other op", 50, [](CCanvasU8& c) { c.Threshold(CCanvasColour(100 / 255.0f, 0, 0, 1), 2); },
         50},
    };
    for (const Case& c : cases) {
        // A fresh canvas per case keeps one operation's result from feeding the next.
        auto canvas = Flat(1, 1, 1, c.value);
        c.op(*canvas);
        EXPECT_EQ(*canvas->PixelU8(0, 0, 0), c.expected) << c.name;
    }

    LogRecorder log;
    auto canvas = Flat(1, 1, 1, 50);
    // CNV_CMPOP_NEQ is refused with an assertion, unlike op 2 in the table, and the pixel keeps
    // its value.
    canvas->Threshold(CCanvasColour(100 / 255.0f, 0, 0, 1), CNV_CMPOP_NEQ);
    EXPECT_EQ(*canvas->PixelU8(0, 0, 0), 50);
    EXPECT_TRUE(log.Asserted("op != CNV_CMPOP_NEQ"));
}

TEST(CanvasU8Arithmetic, MultiChannelShapes)
{
    auto rgba = FromBytes(1, 1, 4, {10, 20, 30, 40});
    // Scale does not treat alpha as a colour: a factor of 0 clears the three colour channels,
    // while alpha becomes 255 instead of 0 or its old 40.
    rgba->Scale(0.0f);
    EXPECT_EQ(RoiBytes(*rgba), (Bytes{0, 0, 0, 255}));

    // 3- and 4-channel canvases multiply their colour channels; alpha stays.
    auto four = FromBytes(1, 1, 4, {255, 128, 0, 77});
    auto three = FromBytes(1, 1, 3, {128, 255, 255});
    // Multiplication accepts a 3-channel operand on a 4-channel canvas: 255 * 128 / 255 = 128 and
    // 128 * 255 / 255 = 128, with alpha 77 left alone.
    four->MultiplyCanvas(*three);
    EXPECT_EQ(RoiBytes(*four), (Bytes{128, 128, 0, 77}));

    // A mismatched operand is reported and refused.
    LogRecorder log;
    auto one = Flat(1, 1, 1, 1);
    four->AddCanvas(*one);
    four->SubCanvas(*one);
    // Comparing the whole list proves that each refused call reported exactly once, and with the
    // same condition.
    EXPECT_EQ(log.assertions,
              (std::vector<std::string>{"Channels() == b.Channels()", "Channels() == b.Channels()"}));
    EXPECT_EQ(RoiBytes(*four), (Bytes{128, 128, 0, 77}));

    // The weights are the two extremes: 0 leaves a pixel as it is and 255 replaces it fully, so
    // the second pixel becomes the colour itself, with 0.5 stored as 128.
    auto weights = FromBytes(2, 1, 1, {0, 255});
    auto target = FromBytes(2, 1, 3, {0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(target->LerpToColourWeighted(CCanvasColour(1, 0.5f, 0, 1), *weights));
    EXPECT_EQ(RoiBytes(*target), (Bytes{0, 0, 0, 255, 128, 0}));
    EXPECT_FALSE(target->LerpToColourWeighted(CCanvasColour(), *target));  // weights need 1 channel
    auto source = Flat(2, 1, 3, 200);
    // The second pixel now holds 255, 128, 0 and must be replaced completely by 200, while the
    // first still has weight 0.
    EXPECT_TRUE(target->LerpToCanvasWeighted(*source, *weights));
    EXPECT_EQ(RoiBytes(*target), (Bytes{0, 0, 0, 200, 200, 200}));
    EXPECT_FALSE(target->LerpToCanvasWeighted(*weights, *weights));  // channel counts differ
}

TEST(CanvasU8Arithmetic, ColourToGreyWeights)
{
    struct Case {
        Bytes pixel;
        uint8_t grey;
    };
    // The results fit weights of 0.299, 0.587 and 0.114 with the fraction dropped: 0.587 * 255 =
    // 149.7 gives 149. White must still reach 255, although the three single results add up to
    // only 254, so truncation has to come after the sum. In the last case the alpha of 9 plays no
    // part.
    const Case cases[] = {
        {{255, 0, 0}, 76},      {{0, 255, 0}, 149},   {{0, 0, 255}, 29},
        {{255, 255, 255}, 255}, {{255, 0, 0, 9}, 76},
    };
    for (const Case& c : cases) {
        // The channel count comes from the length of the pixel, 3 or 4. The profile starts at 1 so
        // that its reset to 0 can be seen.
        auto canvas = FromBytes(1, 1, uint32_t(c.pixel.size()), c.pixel, 1);
        canvas->ColourToGrey(nullptr);
        EXPECT_EQ(canvas->Channels(), 1u);
        EXPECT_EQ(canvas->ColourProfile(), 0);
        EXPECT_EQ(*canvas->PixelU8(0, 0, 0), c.grey);
    }
    // Only the red and green weights are passed; blue gets what is left of 1. Here that is 0, so
    // 100 * 0.5 + 200 * 0.5 = 150 and the blue 255 has no effect.
    const float equal[2] = {0.5f, 0.5f};
    auto canvas = FromBytes(1, 1, 3, {100, 200, 255});
    canvas->ColourToGrey(equal);
    EXPECT_EQ(*canvas->PixelU8(0, 0, 0), 150);

    LogRecorder log;
    // The two weights add up to 1.6, which leaves blue with -0.6.
    const float tooMuch[2] = {0.8f, 0.8f};
    auto blue = FromBytes(1, 1, 3, {0, 0, 255});
    blue->ColourToGrey(tooMuch);  // reported; the negative blue weight gives 0, not a wrapped value
    EXPECT_TRUE(log.Asserted("(coefs[0] + coefs[1]) <= 1.0f"));
    EXPECT_EQ(*blue->PixelU8(0, 0, 0), 0);
    // Two channels cannot be turned into grey: the call asserts and the canvas keeps its shape.
    auto two = Flat(1, 1, 2, 5);
    two->ColourToGrey(nullptr);
    EXPECT_TRUE(log.Asserted("Channels() == 4 || Channels() == 3"));
    EXPECT_EQ(two->Channels(), 2u);
}

TEST(CanvasU8Compare, MasksForCanvasAndColour)
{
    auto canvas = FromBytes(2, 1, 1, {10, 20});
    CCanvasU8 result(2, 1, 3, 0);  // reduced to one channel first
    canvas->CompareWithColour(result, CCanvasColour(10 / 255.0f, 0, 0, 1), CNV_CMPOP_NEQ);
    EXPECT_EQ(result.Channels(), 1u);
    EXPECT_EQ(RoiBytes(result), (Bytes{0, 255}));
    // The colour 15 lies between the two pixels, so only 20 passes the strict comparison.
    canvas->CompareWithColour(result, CCanvasColour(15 / 255.0f, 0, 0, 1), CNV_CMPOP_GT);
    EXPECT_EQ(RoiBytes(result), (Bytes{0, 255}));

    // The masks hold one value per pixel, not per channel. The second pixel differs only in its
    // last channel (4 against 3), which is enough to fail EQ and to pass NEQ; GE holds because no
    // channel is smaller.
    auto rgb = FromBytes(2, 1, 3, {1, 2, 3, 1, 2, 4});
    auto other = FromBytes(2, 1, 3, {1, 2, 3, 1, 2, 3});
    rgb->CompareWithCanvas(result, *other, CNV_CMPOP_EQ);
    EXPECT_EQ(RoiBytes(result), (Bytes{255, 0}));
    rgb->CompareWithCanvas(result, *other, CNV_CMPOP_NEQ);
    EXPECT_EQ(RoiBytes(result), (Bytes{0, 255}));
    rgb->CompareWithCanvas(result, *other, CNV_CMPOP_GE);
    EXPECT_EQ(RoiBytes(result), (Bytes{255, 255}));
}

TEST(CanvasU8Channels, ExtractInsertReplicateAndAlpha)
{
    // Profile 1 and size 7 are set so that the steps below can show which of them survives each
    // change of channels.
    auto rgb = FromBytes(2, 1, 3, {1, 2, 3, 4, 5, 6}, 1);
    rgb->SetPhysicalSize(7.0f, 7.0f);

    LogRecorder log;
    // Index 3 is one past the last channel. GetChannel then leaves the canvas alone and
    // ExtractChannel returns null; neither asserts, as the empty log at the end confirms.
    rgb->GetChannel(3);
    EXPECT_EQ(rgb->Channels(), 3u);
    EXPECT_EQ(rgb->ExtractChannel(3), nullptr);
    CPtr<CCanvas> green(rgb->ExtractChannel(1));
    EXPECT_EQ(RoiBytes(*green), (Bytes{2, 5}));

    auto plane = FromBytes(2, 1, 1, {9, 8});
    rgb->InsertChannel(*plane, 2);
    EXPECT_EQ(RoiBytes(*rgb), (Bytes{1, 2, 9, 4, 5, 8}));
    auto target = Flat(2, 1, 3, 0);
    // The arguments are source, source channel, target channel: values 1 and 4 from channel 0 land
    // in channel 1, and the other channels keep their zeros.
    target->CopyChannel(*rgb, 0, 1);
    EXPECT_EQ(RoiBytes(*target), (Bytes{0, 1, 0, 0, 4, 0}));
    target->CopyChannel(*rgb, 3, 1);  // out of range: nothing
    EXPECT_EQ(RoiBytes(*target), (Bytes{0, 1, 0, 0, 4, 0}));

    auto alpha = FromBytes(2, 1, 1, {100, 200});
    // Going from 3 to 4 channels changes the pixel layout, so the colour bytes, profile and
    // physical size all have to be carried over.
    rgb->InsertAlpha(*alpha);
    EXPECT_EQ(rgb->Channels(), 4u);
    EXPECT_EQ(rgb->ColourProfile(), 1);
    EXPECT_FLOAT_EQ(rgb->PhysicalWidth(), 7.0f);
    EXPECT_EQ(RoiBytes(*rgb), (Bytes{1, 2, 9, 100, 4, 5, 8, 200}));
    rgb->InsertAlpha(*alpha);  // already 4 channels
    EXPECT_EQ(rgb->Channels(), 4u);

    // Unlike ExtractChannel, this reduces the canvas itself to the chosen channel. The profile
    // falls back to 0 while the physical size stays.
    rgb->GetChannel(2);
    EXPECT_EQ(rgb->Channels(), 1u);
    EXPECT_EQ(rgb->ColourProfile(), 0);
    EXPECT_FLOAT_EQ(rgb->PhysicalWidth(), 7.0f);
    EXPECT_EQ(RoiBytes(*rgb), (Bytes{9, 8}));

    // With 7 the single value is copied into the first three channels, and the fourth is set to 0.
    rgb->RepChannel(4, 7);
    EXPECT_EQ(RoiBytes(*rgb), (Bytes{9, 9, 9, 0, 8, 8, 8, 0}));
    rgb->RepChannel(3, 7);  // not one channel: nothing
    EXPECT_EQ(rgb->Channels(), 4u);

    // Extracting and inserting a channel also work on two-channel canvases.
    auto twoChannel = FromBytes(2, 1, 2, {1, 2, 3, 4});
    CPtr<CCanvas> second(twoChannel->ExtractChannel(1));
    EXPECT_EQ(RoiBytes(*second), (Bytes{2, 4}));
    twoChannel->InsertChannel(*plane, 0);
    EXPECT_EQ(RoiBytes(*twoChannel), (Bytes{9, 2, 8, 4}));
    EXPECT_TRUE(log.assertions.empty());
}

TEST(CanvasU8Blocks, MergeSubBlockFitsInsideOrRefuses)
{
    auto canvas = Flat(100, 100, 3, 0);
    auto block = Flat(10, 10, 3, 200);
    // 95 + 10 passes the right edge at 100. The block is refused as a whole, not clipped, and the
    // same goes for negative offsets and a different channel count.
    EXPECT_FALSE(canvas->MergeSubBlock(*block, 95, 0));
    EXPECT_FALSE(canvas->MergeSubBlock(*block, -5, 0));
    EXPECT_FALSE(canvas->MergeSubBlock(*block, 0, -1));
    auto grey = Flat(10, 10, 1, 200);
    EXPECT_FALSE(canvas->MergeSubBlock(*grey, 0, 0));
    Bytes all = RoiBytes(*canvas);
    EXPECT_EQ(std::count(all.begin(), all.end(), 0), long(all.size()));

    // 90 + 10 = 100 ends exactly at the edge and is allowed. The count of 300 bytes shows that the
    // block was written once and nowhere else.
    EXPECT_TRUE(canvas->MergeSubBlock(*block, 90, 90));
    all = RoiBytes(*canvas);
    EXPECT_EQ(std::count(all.begin(), all.end(), 200), 10 * 10 * 3);
    EXPECT_EQ(*canvas->PixelU8(90, 90, 0), 200);
    EXPECT_EQ(*canvas->PixelU8(99, 99, 2), 200);
    EXPECT_EQ(*canvas->PixelU8(89, 99, 0), 0);
}

TEST(CanvasU8Blends, AlphaCompOfANarrowedRegionStaysInPlace)
{
    auto canvas = Flat(4, 4, 1, 100);
    canvas->SetROI(1, 1, 2, 2);
    auto other = Flat(2, 2, 1, 200);
    // 100 + 200 saturates to 255. Only the region's pixels may change, and the canvas must not
    // shrink to the region's size.
    canvas->AlphaComp(*other, 1.0f, 1.0f, 5);  // plus
    EXPECT_EQ(canvas->Width(), 4u);
    EXPECT_EQ(RoiBytes(*canvas), (Bytes{255, 255, 255, 255}));
    // Widening the region again lets RoiBytes read the whole canvas: 16 pixels less the 4 blended
    // ones leaves 12 at 100.
    canvas->SetROI(0, 0, 4, 4);
    const Bytes all = RoiBytes(*canvas);
    EXPECT_EQ(std::count(all.begin(), all.end(), 100), 12);

    auto whole = Flat(2, 1, 1, 100);
    // When the region is the whole canvas, blending resets the profile, so it starts at a non-zero
    // value here.
    whole->SetColourProfile(1);
    auto top = Flat(2, 1, 1, 200);
    whole->AlphaComp(*top, 1.0f, 1.0f, 0);  // an opaque first image covers the second
    EXPECT_EQ(RoiBytes(*whole), (Bytes{100, 100}));
    EXPECT_EQ(whole->ColourProfile(), 0);
}

TEST(CanvasU8Palette, DepalettiseChecksChannelsAndIndices)
{
    // Three entries of three bytes each; index 2 picks 40, 50, 60.
    const uint8_t palette[] = {0, 0, 0, 10, 20, 30, 40, 50, 60};
    auto index = FromBytes(3, 1, 1, {2, 0, 1});
    auto canvas = Flat(3, 1, 3, 7);
    canvas->Depalettise(*index, palette, 3, 3);
    EXPECT_EQ(RoiBytes(*canvas), (Bytes{40, 50, 60, 0, 0, 0, 10, 20, 30}));

    LogRecorder log;
    auto fresh = Flat(3, 1, 3, 7);
    fresh->Depalettise(*index, palette, 4, 3);  // entries of 4 bytes for 3-channel pixels
    EXPECT_TRUE(log.Asserted("pChannels == Channels()"));
    fresh->Depalettise(*index, palette, 3, 2);  // index 2 beyond a 2-entry palette
    EXPECT_EQ(log.assertions.size(), 2u);
    auto wide = FromBytes(4, 1, 1, {0, 0, 0, 0});
    fresh->Depalettise(*wide, palette, 3, 3);
    EXPECT_TRUE(log.Asserted("indexImage.Width() == Width()"));
    // All three refused calls left the pixels at 7. The bad index was the first one in its row,
    // and not even the valid ones after it were written.
    EXPECT_EQ(RoiBytes(*fresh), Bytes(9, 7));
}

TEST(CanvasU8RawData, ImportExportAndPadding)
{
    // The 99s are source padding and must not end up among the pixels.
    const Bytes rows = {1, 2, 3, 99, 4, 5, 6, 99};  // two rows of 3 bytes, step 4
    CCanvasU8 canvas;
    EXPECT_TRUE(canvas.ImportRawData(1, 2, 3, rows.data(), 4, 3));
    EXPECT_EQ(canvas.ColourProfile(), 3);
    // The 0xEE filler shows that the export writes only the 3 pixel bytes of each row and leaves
    // the destination's own padding untouched.
    Bytes out(8, 0xEE);
    canvas.CopyRawData(out.data(), 4);
    EXPECT_EQ(out, (Bytes{1, 2, 3, 0xEE, 4, 5, 6, 0xEE}));

    LogRecorder log;
    // Two 3-channel pixels need 6 bytes, more than the step of 4. This import and the 5-channel
    // one below are rejected before the canvas changes.
    EXPECT_FALSE(canvas.ImportRawData(2, 2, 3, rows.data(), 4, 0));  // step shorter than a row
    EXPECT_FALSE(canvas.ImportRawData(1, 1, 5, rows.data(), 8, 0));
    EXPECT_EQ(canvas.Width(), 1u);  // left as it was
    EXPECT_EQ(log.assertions.size(), 2u);

    // In the canvas itself the step is 32, so bytes 3 to 31 of the row are padding. ZeroPadBytes
    // has to clear them without touching byte 2, the last pixel byte.
    canvas.DataU8(0)[3] = 0xAB;  // padding after the first row's 3 bytes
    canvas.ZeroPadBytes();
    EXPECT_EQ(canvas.DataU8(0)[3], 0);
    EXPECT_EQ(canvas.DataU8(0)[2], 3);
}

TEST(CanvasU8Pixels, GetSetAndMaskedOperations)
{
    auto canvas = Flat(3, 1, 4, 0);
    canvas->SetPixel(1, 0, CCanvasColour::FromBytes(1, 2, 3, 4));
    EXPECT_EQ(canvas->GetPixel(1, 0), CCanvasColour::FromBytes(1, 2, 3, 4));
    EXPECT_EQ(canvas->GetPixel(3, 0), CCanvasColour());  // outside: the default colour
    canvas->SetPixel(0, 5, CCanvasColour(1, 1, 1, 1));   // outside: nothing

    // The value 1 is there on purpose: any non-zero mask byte selects a pixel fully, it is not a
    // weight.
    auto mask = FromBytes(3, 1, 1, {0, 1, 255});
    canvas->SetMaskedColour(CCanvasColour::FromBytes(9, 9, 9, 9), *mask);
    EXPECT_EQ(RoiBytes(*canvas), (Bytes{0, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9}));

    auto source = Flat(3, 1, 4, 50);
    // At an amount of 1.0 the selected pixel takes the source value outright. The temporary mask
    // lives until the end of the full expression, so passing it by reference is fine.
    canvas->LerpToCanvasMasked(*source, 1.0f, *FromBytes(3, 1, 1, {255, 0, 0}));
    EXPECT_EQ(RoiBytes(*canvas), (Bytes{50, 50, 50, 50, 9, 9, 9, 9, 9, 9, 9, 9}));
    canvas->LerpToColourMasked(CCanvasColour(1, 1, 1, 1), 1.0f, *FromBytes(3, 1, 1, {0, 0, 1}));
    EXPECT_EQ(RoiBytes(*canvas), (Bytes{50, 50, 50, 50, 9, 9, 9, 9, 255, 255, 255, 255}));

    // An empty canvas takes on the source's shape first. Byte 4 is the first channel of pixel 1,
    // the only one selected; the pixels outside the mask are not checked.
    CCanvasU8 copy;
    copy.CopyWithMask(*source, *FromBytes(3, 1, 1, {0, 1, 0}));
    EXPECT_EQ(copy.Width(), 3u);
    EXPECT_EQ(RoiBytes(copy)[4], 50);
}

TEST(CanvasU8Noise, NoiseIsSeededAndPerlinOnlyDarkens)
{
    auto a = Flat(8, 8, 1, 100);
    auto b = Flat(8, 8, 1, 100);
    // Each canvas needs its own seed variable, because the call advances the seed through the
    // pointer. Sharing one would give the second canvas different noise.
    uint32_t seedA = 5, seedB = 5;
    a->AddUniformNoise(CCanvasColour(0, 0, 0, 1), CCanvasColour(20 / 255.0f, 0, 0, 1), &seedA);
    b->AddUniformNoise(CCanvasColour(0, 0, 0, 1), CCanvasColour(20 / 255.0f, 0, 0, 1), &seedB);
    EXPECT_EQ(RoiBytes(*a), RoiBytes(*b));
    EXPECT_NE(seedA, 5u);
    // The noise range is 0 to 20 in byte terms, so every pixel must lie within 100 to 120.
    for (uint8_t v : RoiBytes(*a))
        EXPECT_TRUE(v >= 100 && v <= 120);
    a->AddGaussianNoise(CCanvasColour(), CCanvasColour(), nullptr);  // no seed: no crash

    auto lit = Flat(8, 8, 3, 200);
    lit->SetPhysicalSize(8.0f, 8.0f);
    lit->ModulatePerlinNoise(0.5f, 4.0f, 2.0f, 1.0f, 3, 0.0f);
    const Bytes modulated = RoiBytes(*lit);
    EXPECT_EQ(modulated[0], 100);  // the origin is a lattice point: factor 0.5
    // The modulation may only darken: no byte may rise above the original 200.
    for (uint8_t v : modulated)
        EXPECT_LE(v, 200);
}

TEST(CanvasU8Pixels, RunCanvasOpVisitsPixelCentres)
{
    // Overriding one Apply hides the other overloads of the base class; the using declaration
    // keeps them visible.
    struct Recorder : CCanvasOp {
        using CCanvasOp::Apply;
        void Apply(uint8_t* pixel, uint32_t channels, uint32_t x, uint32_t y, float xMm, float yMm) override
        {
            // The coordinates are stored in the first channel, so (1, 1) becomes 11 and a wrong
            // position shows up in the bytes. The second channel is left at 0.
            pixel[0] = uint8_t(x + 10 * y);
            EXPECT_EQ(channels, 2u);
            last = {xMm, yMm};
        }
        std::pair<float, float> last;
    } op;
    auto canvas = Flat(2, 2, 2, 0);
    canvas->SetPhysicalSize(4.0f, 8.0f);
    canvas->RunCanvasOp(op);
    EXPECT_EQ(RoiBytes(*canvas), (Bytes{0, 0, 1, 0, 10, 0, 11, 0}));
    // Positions are taken at pixel centres: for the last pixel, (1 + 0.5) * 4 / 2 = 3 across and
    // (1 + 0.5) * 8 / 2 = 6 down.
    EXPECT_FLOAT_EQ(op.last.first, 3.0f);
    EXPECT_FLOAT_EQ(op.last.second, 6.0f);
}

TEST(CanvasU8TwoChannels, OperationsWithoutTwoChannelKernelsLeaveThePixels)
{
    const Bytes bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    auto canvas = FromBytes(2, 2, 2, bytes);
    auto same = FromBytes(2, 2, 2, bytes);
    // The mask selects every pixel, so an operation that leaves the canvas alone does so because
    // of its two channels, not because of the mask.
    auto mask = Flat(2, 2, 1, 255);
    CCanvasU8 result(2, 2, 1, 0);
    const CCanvasColour colour(0.5f, 0.5f, 0.5f, 0.5f);
    uint32_t seed = 1;
    // The lambdas capture by reference and run in order on the same canvas. Those that return a
    // status must also return false.
    const std::function<void()> ops[] = {
        [&] { canvas->SetWholeColour(colour); },
        [&] { canvas->SetMaskedColour(colour, *mask); },
        [&] { canvas->CopyWithMask(*same, *mask); },
        [&] { canvas->RepChannel(3, 7); },
        [&] { canvas->GetChannel(0); },
        [&] { canvas->AddUniformNoise(colour, colour, &seed); },
        [&] { canvas->AddGaussianNoise(colour, colour, &seed); },
        [&] { canvas->LerpToColour(colour, 0.5f); },
        [&] { canvas->LerpToCanvas(*same, 0.5f); },
        [&] { canvas->LerpToColourMasked(colour, 0.5f, *mask); },
        [&] { canvas->LerpToCanvasMasked(*same, 0.5f, *mask); },
        [&] { EXPECT_FALSE(canvas->LerpToColourWeighted(colour, *mask)); },
        [&] { EXPECT_FALSE(canvas->LerpToCanvasWeighted(*same, *mask)); },
        [&] { canvas->AlphaComp(*same, 0.5f, 0.5f, 0); },
        [&] { canvas->AddColour(colour); },
        [&] { canvas->AddCanvas(*same); },
        [&] { canvas->SubColour(colour); },
        [&] { canvas->SubCanvas(*same); },
        [&] { canvas->MultiplyColour(colour); },
        [&] { canvas->MultiplyCanvas(*same); },
        [&] { canvas->Threshold(colour, 0); },
        [&] { canvas->Not(); },
        [&] { canvas->And(*mask); },
        [&] { canvas->CompareWithCanvas(result, *same, CNV_CMPOP_EQ); },
        [&] { canvas->CompareWithColour(result, colour, CNV_CMPOP_EQ); },
    };
    // ASSERT ends the test at the first change, since a canvas altered by one operation would make
    // the later comparisons meaningless.
    for (size_t i = 0; i < std::size(ops); ++i) {
        ops[i]();
        ASSERT_EQ(RoiBytes(*canvas), bytes) << "operation " << i;
        ASSERT_EQ(canvas->Channels(), 2u);
    }
    // The operations that do work on two channels.
    canvas->Scale(2.0f);
    // With two channels Scale doubles both; the second is not treated as alpha.
    EXPECT_EQ(RoiBytes(*canvas), (Bytes{2, 4, 6, 8, 10, 12, 14, 16}));
    canvas->Mean1(*same);
    // Each byte is the mean of the doubled and the original value with the fraction dropped: (2 +
    // 1) / 2 gives 1 and (6 + 3) / 2 gives 4.
    EXPECT_EQ(RoiBytes(*canvas), (Bytes{1, 3, 4, 6, 7, 9, 10, 12}));
}
