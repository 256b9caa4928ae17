// The float canvas record: round trips (log-coded unit channels, exact other channels) and
// records whose fields are forged or cut short.

#include "imaging/canvas/CCanvasF32.h"

#include "CCanvasF32TestSupport.h"
#include "CanvasTestSupport.h"
#include "core/ArchiveTestSupport.h"
#include "core/archive/CTgxBinaryArchive.h"
#include "core/memory/CompressedBlock.h"
#include "imaging/canvas/CCanvasU8.h"
#include "support/ChildCost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>

using namespace OrvalisSDK;
using ArchiveTest::ThrownText;
using namespace CanvasF32Test;
using CanvasTest::LogRecorder;

namespace {

// A record file in the test's temporary folder, written and read through the archive.
class RecordFile {
public:
    // Picks a path without creating the file. The process id keeps test programs running side by
    // side apart, and the counter does so for the several records one test may hold.
    RecordFile()
    {
        static int counter = 0;
        m_path = ::testing::TempDir() + "float_record_" + std::to_string(getpid()) + "_" +
                 std::to_string(counter++) + ".bin";
    }
    // The result is ignored, so a record that was never written does no harm here.
    ~RecordFile() { std::remove(m_path.c_str()); }

    // The archive lives only for this call, so it is gone before Read or Load opens the same path.
    // The second constructor argument selects writing (true) or reading (false).
    void Write(const std::function<void(CTgxBinaryArchive&)>& writer)
    {
        CTgxBinaryArchive archive(Wide(), true);
        writer(archive);
    }
    void Read(const std::function<void(CTgxBinaryArchive&)>& reader)
    {
        CTgxBinaryArchive archive(Wide(), false);
        reader(archive);
    }
    // Loads from the start of the file and reports through position how far the reader got, which
    // shows at which field a refused record stopped. When Load throws, position keeps its old
    // value.
    bool Load(CCanvasF32& canvas, int* position = nullptr)
    {
        CTgxBinaryArchive archive(Wide(), false);
        const bool loaded = canvas.Load(archive);
        if (position)
            *position = archive.Tell();
        return loaded;
    }

private:
    // Widens char by char without decoding, which suits a path of plain ASCII characters.
    std::wstring Wide() const { return std::wstring(m_path.begin(), m_path.end()); }
    std::string m_path;
};

// Writes the 32 bytes that open a record: six integers, then two floats. The defaults make a
// consistent header, so a test forges one field and leaves the others right. A rowBytes of ~0u
// stands for the matching value, width * channels * 4; any other number is written as given.
void Header(CTgxBinaryArchive& a, uint32_t channels, uint32_t width, uint32_t height, uint32_t version = 1,
            uint32_t bits = 32, uint32_t rowBytes = ~0u)
{
    for (uint32_t v :
         {version, bits, channels, width, height, rowBytes == ~0u ? width * channels * 4 : rowBytes})
        a.WriteUInt(v);
    // These two floats are the physical width and height, as WriterLayout reads them back.
    a.WriteFloat(2.0f);
    a.WriteFloat(3.0f);
}

// An exact channel: index, false, step, block size, block.
void ExactChannel(CTgxBinaryArchive& a, uint32_t index, uint32_t step,
                  const std::vector<unsigned char>& plane)
{
    // The record holds the compressed size but not the size of the plane, which the reader has to
    // derive from step and height. A plane that disagrees with them therefore makes a forged
    // record, and nothing here prevents that.
    std::vector<unsigned char> block;
    DeltaCompress(plane.data(), unsigned(plane.size()), block);
    a.WriteUInt(index);
    a.WriteBool(false);
    a.WriteUInt(step);
    a.WriteUInt(uint32_t(block.size()));
    a.WriteRaw(block.data(), unsigned(block.size()));
}

// A log-coded channel: index, true, the 8-bit record of the given canvas.
void CodedChannel(CTgxBinaryArchive& a, uint32_t index, CCanvasU8& codes)
{
    a.WriteUInt(index);
    a.WriteBool(true);
    // The 8-bit record carries its own size and channel count, which may contradict the header
    // around it; the forged cases use this.
    codes.Save(a);
}

}  // namespace

TEST(CanvasF32Record, RoundTripIsLossyOnlyForUnitRangeChannels)
{
    const uint32_t w = 5, h = 3;
    // One channel per coding rule. A single value outside 0..1 among the 15 pixels must switch its
    // whole channel to exact floats, and the two ends of the range are tried in separate channels.
    Floats values(w * h * 4);
    for (uint32_t p = 0; p < w * h; ++p) {
        values[p * 4 + 0] = float(p) / float(w * h - 1);  // 0 .. 1: log-coded
        values[p * 4 + 1] = p == 7 ? -0.1f : 0.3f;        // one value below 0: exact
        values[p * 4 + 2] = p == 0 ? 1.5f : 0.123456f;    // one value above 1: exact
        values[p * 4 + 3] = 1.0f;                         // constant in range: log-coded
    }
    auto canvas = FromFloats(w, h, 4, values);
    canvas->SetPhysicalSize(12.0f, 7.0f);
    canvas->SetROI(1, 1, 2, 1);  // the record holds the whole image whatever the ROI
    RecordFile file;
    file.Write([&](CTgxBinaryArchive& a) { canvas->Save(a); });

    // The target starts with other pixels and a one-pixel ROI, so the load has to replace the
    // values and reset the ROI.
    auto loaded = FlatF32(w, h, 4, 9.0f);
    loaded->SetROI(0, 0, 1, 1);
    ASSERT_TRUE(file.Load(*loaded));
    EXPECT_TRUE(loaded->ROIIsWholeImage());
    EXPECT_EQ(loaded->PhysicalWidth(), 12.0f);
    EXPECT_EQ(loaded->PhysicalHeight(), 7.0f);
    const Floats back = AllFloats(*loaded);
    ASSERT_EQ(back.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        // Channels are interleaved, so i % 4 is the channel. The exact ones must match bit for bit
        // in value; the log-coded ones went through 8 bits and get a tolerance.
        if (i % 4 == 1 || i % 4 == 2)
            EXPECT_EQ(back[i], values[i]) << i;
        else
            EXPECT_NEAR(back[i], values[i], 0.026f) << i;
    }
}

// Reads a saved record field by field instead of through Load, so a layout change made alike in
// writer and reader still fails here. The reads must follow the order of the record, since each
// one starts where the last ended.
TEST(CanvasF32Record, WriterLayout)
{
    // Channel 0 lies in 0..1 (log-coded), channel 1 does not (exact floats).
    auto canvas =
        FromFloats(3, 2, 2, {0.5f, 2.0f, 0.5f, 2.0f, 0.5f, 2.0f, 0.5f, 2.0f, 0.5f, 2.0f, 0.5f, 2.0f});
    RecordFile file;
    file.Write([&](CTgxBinaryArchive& a) { canvas->Save(a); });
    file.Read([&](CTgxBinaryArchive& in) {
        uint32_t fields[6] = {};
        for (uint32_t& f : fields)
            in.ReadUInt(f);
        // Version, bits, channels, width, height and row bytes, the last being 3 pixels * 2
        // channels * 4 bytes = 24.
        EXPECT_EQ(std::vector<uint32_t>(fields, fields + 6), (std::vector<uint32_t>{1, 32, 2, 3, 2, 24}));
        float physWidth = 0.0f, physHeight = 0.0f;
        in.ReadFloat(physWidth);
        in.ReadFloat(physHeight);
        EXPECT_EQ(physWidth, 1.0f);
        EXPECT_EQ(physHeight, 1.0f);
        // Starts with values the record should not hold, so a read that leaves them untouched is
        // noticed.
        uint32_t index = 9;
        bool unit = false;
        in.ReadUInt(index);
        in.ReadBool(unit);
        EXPECT_EQ(index, 0u);
        EXPECT_TRUE(unit);
        CCanvasU8 codes;
        // Must consume exactly the embedded record, because the index of channel 1 is read
        // straight after it. On failure ASSERT leaves the lambda alone, not the test.
        ASSERT_TRUE(codes.Load(in));
        EXPECT_EQ(CanvasTest::RoiBytes(codes), CanvasTest::Bytes(6, 128));  // LogEncode(2 * 0.5 - 1)
        in.ReadUInt(index);
        in.ReadBool(unit);
        EXPECT_EQ(index, 1u);
        EXPECT_FALSE(unit);
        uint32_t step = 0, size = 0;
        in.ReadUInt(step);
        in.ReadUInt(size);
        // One channel's row is 3 floats, 12 bytes, padded to 32. Two rows make the 64 bytes
        // expected from decompression, and byte 12 is the first padding byte.
        EXPECT_EQ(step, 32u);
        std::vector<unsigned char> block(size), plane;
        in.ReadRaw(block.data(), size);
        DeltaDecompress(block, plane, 64);
        ASSERT_EQ(plane.size(), 64u);
        float first = 0.0f;
        std::memcpy(&first, plane.data(), 4);
        EXPECT_EQ(first, 2.0f);
        EXPECT_EQ(plane[12], 0u);  // padding cleared
    });
}

TEST(CanvasF32Record, EmptyAndZeroSizedCanvasesRoundTrip)
{
    RecordFile empty;
    // A canvas without pixels has zero channels. The reader must accept that here, although it
    // refuses zero channels when the header claims a size.
    CCanvasF32 none;
    empty.Write([&](CTgxBinaryArchive& a) { none.Save(a); });
    // Holds pixels beforehand, so loading the empty record has to drop them.
    auto loaded = FlatF32(2, 2, 1, 1.0f);
    ASSERT_TRUE(empty.Load(*loaded));
    EXPECT_FALSE(loaded->HasPixels());
    EXPECT_EQ(loaded->Channels(), 0u);

    RecordFile narrow;
    // Zero width with a real height and channel count: there is no pixel data, yet the record must
    // still load.
    CCanvasF32 zeroWide(0, 3, 2);
    narrow.Write([&](CTgxBinaryArchive& a) { zeroWide.Save(a); });
    CCanvasF32 back;
    EXPECT_TRUE(narrow.Load(back));
    EXPECT_EQ(back.Width(), 0u);
    EXPECT_FALSE(back.HasPixels());
}

TEST(CanvasF32Record, VersionAndBitsAreCheckedFirst)
{
    LogRecorder log;
    RecordFile v2;
    v2.Write([](CTgxBinaryArchive& a) { Header(a, 1, 2, 2, 2); });
    CCanvasF32 canvas;
    int position = -1;
    EXPECT_FALSE(v2.Load(canvas, &position));
    // Only the 4-byte version may have been read: the meaning of the later fields depends on it.
    EXPECT_EQ(position, 4);

    RecordFile bits16;
    bits16.Write([](CTgxBinaryArchive& a) { Header(a, 1, 2, 2, 1, 16); });
    EXPECT_FALSE(bits16.Load(canvas, &position));
    // Version and bits, two 4-byte fields, and nothing after them.
    EXPECT_EQ(position, 8);
    EXPECT_TRUE(log.Asserted("bpc == 32"));

    // Version 0 reads as version 1.
    RecordFile v0;
    v0.Write([](CTgxBinaryArchive& a) {
        // One channel of 2 x 1 pixels, so a row is 2 * 4 = 8 bytes and both the step and the plane
        // are 8.
        Header(a, 1, 2, 1, 0);
        ExactChannel(a, 0, 8, std::vector<unsigned char>(8, 0));
    });
    EXPECT_TRUE(v0.Load(canvas));
    EXPECT_EQ(AllFloats(canvas), Floats(2, 0.0f));
}

TEST(CanvasF32Record, ForgedRecordsAreRefused)
{
    // Each record is malformed in one field; none may be read beyond what it holds.
    auto plane = [](uint32_t step, uint32_t height) {
        return std::vector<unsigned char>(size_t(step) * height, 0);
    };
    // Valid 8-bit records in themselves, filled before they are saved. They are wrong only beside
    // a 3 x 3 single-channel header: one by its size, the other by its channel count.
    CCanvasU8 codes2x2(2, 2, 1, 0);
    codes2x2.SetWholeColour(CCanvasColour());
    CCanvasU8 codes3ch(3, 3, 3, 0);
    codes3ch.SetWholeColour(CCanvasColour());
    // A case expects either a refusal, with Load returning false and report among the assertions,
    // or an exception with the text in thrown. When thrown is set, report is not looked at.
    struct Case {
        const char* name;
        const char* report;
        std::function<void(CTgxBinaryArchive&)> write;
        const char* thrown = nullptr;  // a short archive or a damaged block throws
    };
    // The sizes are picked to reach one check each. A width of 2^20 in a single row is just 4 MiB,
    // so the limit on width must catch it, while 60000 x 60000 x 16 bytes is far too much in
    // total. 16384 x 8192 x 16 bytes is exactly 2^31, which passes the size check and fails
    // because the file has no such data.
    const Case cases[] = {
        {"five channels", "channels >= 1 && channels <= 4", [](CTgxBinaryArchive& a) { Header(a, 5, 2, 2); }},
        {"no channels but pixels", "channels >= 1 && channels <= 4",
         [](CTgxBinaryArchive& a) { Header(a, 0, 3, 3); }},
        {"width beyond the limit", "canvas size within limits",
         [](CTgxBinaryArchive& a) { Header(a, 1, 1u << 20, 1); }},
        {"more than 2 GiB", "canvas size within limits",
         [](CTgxBinaryArchive& a) { Header(a, 4, 60000, 60000); }},
        {"row bytes", "rowBytes == width * channels * 4",
         [](CTgxBinaryArchive& a) { Header(a, 1, 3, 3, 1, 32, 13); }},
        {"pixels the file cannot carry", nullptr, [](CTgxBinaryArchive& a) { Header(a, 4, 16384, 8192); },
         "Reading error"},
        {"channel index", "check == chan",
         [&](CTgxBinaryArchive& a) {
             // The step of 8 suits a row of two floats, so the index 1 where 0 is due is the sole
             // error.
             Header(a, 1, 2, 2);
             ExactChannel(a, 1, 8, plane(8, 2));
         }},
        {"step below the row", "channel step",
         [&](CTgxBinaryArchive& a) {
             // A row of 4 floats takes 16 bytes, so rows 12 bytes apart would overlap.
             Header(a, 1, 4, 2);
             ExactChannel(a, 0, 12, plane(12, 2));
         }},
        {"step beyond the limit", "channel step",
         [&](CTgxBinaryArchive& a) {
             Header(a, 1, 4, 2);
             a.WriteUInt(0);
             a.WriteBool(false);
             // Larger than the 16-byte row and a multiple of 16, so it takes an upper limit to
             // refuse it. No block follows, and the expected report shows that the step is judged
             // before the block is read.
             a.WriteUInt(0xFFFFFFF0u);
             a.WriteUInt(16);
         }},
        {"block longer than the file", nullptr,
         [&](CTgxBinaryArchive& a) {
             Header(a, 1, 4, 2);
             a.WriteUInt(0);
             a.WriteBool(false);
             a.WriteUInt(16);
             a.WriteUInt(1000);
             // Only 32 of the 1000 bytes announced are there.
             a.WriteRaw(plane(16, 2).data(), 32);
         },
         "Reading error"},
        {"damaged block", nullptr,
         [&](CTgxBinaryArchive& a) {
             Header(a, 1, 4, 2);
             a.WriteUInt(0);
             a.WriteBool(false);
             a.WriteUInt(16);
             const std::vector<unsigned char> junk(24, 0x5A);
             // The size is true, so the block reads whole and the failure comes from decompressing
             // it.
             a.WriteUInt(uint32_t(junk.size()));
             a.WriteRaw(junk.data(), unsigned(junk.size()));
         },
         "decompression failed"},
        {"block of another size", "0",
         [&](CTgxBinaryArchive& a) {
             Header(a, 1, 4, 2);
             // The block is intact but expands to 16 bytes where step 16 and height 2 call for 32.
             ExactChannel(a, 0, 16, plane(16, 1));
         }},
        {"block larger than the plane", nullptr,
         [&](CTgxBinaryArchive& a) {
             Header(a, 1, 4, 2);
             // Expands to 16 * 40 = 640 bytes for a plane of 32; decompression has to stop at the
             // plane's end and throw.
             ExactChannel(a, 0, 16, plane(16, 40));
         },
         "decompression failed"},
        {"coded channel of another size", "channel record matches the canvas",
         [&](CTgxBinaryArchive& a) {
             Header(a, 1, 3, 3);
             CodedChannel(a, 0, codes2x2);
         }},
        {"coded channel with three channels", "channel record matches the canvas",
         [&](CTgxBinaryArchive& a) {
             Header(a, 1, 3, 3);
             CodedChannel(a, 0, codes3ch);
         }},
        {"cut short after the header", nullptr, [&](CTgxBinaryArchive& a) { Header(a, 2, 1, 1); },
         "Reading error"},
        {"cut short inside a channel", nullptr,
         [&](CTgxBinaryArchive& a) {
             Header(a, 1, 2, 2);
             a.WriteUInt(0);
             a.WriteBool(false);
             // Ends after the step, where the block size is due.
             a.WriteUInt(8);
         },
         "Reading error"},
    };
    for (const Case& c : cases) {
        // A fresh recorder and file for each case, so a report from an earlier record cannot
        // satisfy a later one.
        LogRecorder log;
        RecordFile file;
        file.Write(c.write);
        CCanvasF32 canvas;
        if (c.thrown) {
            // Load is expected to throw, so it has no result to check and the tests below are
            // skipped.
            EXPECT_EQ(ThrownText([&] { file.Load(canvas); }), c.thrown) << c.name;
            continue;
        }
        EXPECT_FALSE(file.Load(canvas)) << c.name;
        if (c.report) {
            EXPECT_TRUE(log.Asserted(c.report)) << c.name;
        }
    }
}

// A 185-byte record whose embedded 8-bit channel declares a huge canvas: refused before either
// canvas is allocated, at a cost in proportion to its bytes.
TEST(CanvasF32Record, HostileEmbeddedRecordFailsSmall)
{
    RecordFile file;
    file.Write([](CTgxBinaryArchive& a) {
        // The outer canvas is a valid single pixel, so the header gives no reason to refuse and
        // the reader goes on to the embedded record.
        Header(a, 1, 1, 1);
        a.WriteUInt(0);
        a.WriteBool(true);
        // 1792 x 196608 single-byte pixels would need 336 MiB, from a file of 32 + 5 + 32 + 8 + 8
        // + 100 = 185 bytes.
        for (uint32_t v : {5u, 3u, 8u, 1u, 1792u, 196608u, 1792u, 0u})
            a.WriteUInt(v);
        a.WriteFloat(1.0f);
        a.WriteFloat(1.0f);
        a.WriteUInt(1792);
        a.WriteUInt(100);
        a.WriteRaw(std::vector<unsigned char>(100, 0).data(), 100);
    });
    TestSupport::ExpectFailsSmall("embedded 1792 x 196608", [&] {
        CCanvasF32 canvas;
        // True only for this very exception text, so a plain refusal or a different error does not
        // count as the expected failure.
        return ThrownText([&] { file.Load(canvas); }) == "Reading error";
    });
}
