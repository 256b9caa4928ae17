// The 8-bit canvas record: the writer's byte layout, reading every version and storage
// method, and records whose fields are forged.

#include "imaging/canvas/CCanvasU8.h"

#include "CanvasTestSupport.h"
#include "core/ArchiveTestSupport.h"
#include "core/archive/CTgxBinaryArchive.h"
#include "core/memory/CompressedBlock.h"
#include "support/ChildCost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace OrvalisSDK;
using namespace CanvasTest;
using ArchiveTest::ThrownText;

namespace {

// A record file in the test's temporary folder, written and read through the archive.
class U8RecordFile {
public:
    U8RecordFile()
    {
        // The process id keeps test processes running side by side apart, and the counter keeps
        // apart the files made in one process, as in the loops below that create a new file per
        // case.
        static int counter = 0;
        m_path = ::testing::TempDir() + "canvas_record_" + std::to_string(getpid()) + "_" +
                 std::to_string(counter++) + ".bin";
    }
    ~U8RecordFile() { std::remove(m_path.c_str()); }

    void Write(const std::function<void(CTgxBinaryArchive&)>& writer)
    {
        // The archive is local, so it is destroyed before Load or Contents opens the same path for
        // reading.
        CTgxBinaryArchive archive(Wide(), true);
        writer(archive);
    }
    // Loads the record into canvas; the archive's position afterwards goes to *position.
    bool Load(CCanvasU8& canvas, int* position = nullptr)
    {
        CTgxBinaryArchive archive(Wide(), false);
        const bool loaded = canvas.Load(archive);
        // When Load throws, this line is not reached and *position keeps the caller's value; a
        // plain false return still reports where reading stopped.
        if (position)
            *position = archive.Tell();
        return loaded;
    }
    Bytes Contents() const
    {
        // A file that cannot be opened gives an empty result, so callers check the size before
        // they index into it. The stream-buffer iterators pass bytes through unchanged, where
        // formatted reading would skip whitespace.
        std::ifstream in(m_path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::wstring Wide() const { return std::wstring(m_path.begin(), m_path.end()); }
    std::string m_path;
};

// Writes the fields before the pixel data: seven 32-bit values (28 bytes), then extras that depend
// on the version. The total is 28 bytes for version 0, 36 for 2, 40 for 3, 32 for 4 and 40 for 5.
// Row bytes are width x channels, without padding; tests that need another value write the fields
// by hand.
void U8Header(CTgxBinaryArchive& a, uint32_t version, uint32_t method, uint32_t channels, uint32_t width,
              uint32_t height, uint32_t tag = 1)
{
    for (uint32_t v : {version, method, 8u, channels, width, height, width * channels})
        a.WriteUInt(v);
    // Versions 2 and 3 alone carry this second pair; version 4 drops it but keeps the tag, so the
    // two conditions cannot be merged.
    if (version == 2 || version == 3) {
        a.WriteUInt(width);
        a.WriteUInt(height);
    }
    if (version >= 3)
        a.WriteUInt(tag);
    if (version >= 5) {
        a.WriteFloat(3.0f);
        a.WriteFloat(4.0f);
    }
}

void Raw(CTgxBinaryArchive& a, const Bytes& bytes)
{
    a.WriteUInt(uint32_t(bytes.size()));
    a.WriteRaw(bytes.data(), unsigned(bytes.size()));
}

// The byte run-length code: a run of r >= 2 is the value twice and r - 2.
Bytes EncodeRle(const Bytes& in)
{
    Bytes out;
    for (size_t i = 0; i < in.size();) {
        size_t run = 1;
        // The count byte holds run - 2 and tops out at 255, so a run stops at 257 and a longer one
        // starts again: 300 equal bytes become runs of 257 and 43.
        while (i + run < in.size() && in[i + run] == in[i] && run < 257)
            ++run;
        out.push_back(in[i]);
        if (run >= 2) {
            out.push_back(in[i]);
            out.push_back(uint8_t(run - 2));
        }
        i += run;
    }
    return out;
}

// Channel c of an interleaved image as rows of `step` bytes (padding 0).
Bytes Plane(const Bytes& image, uint32_t w, uint32_t h, uint32_t channels, uint32_t c, uint32_t step)
{
    Bytes plane(size_t(step) * h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            plane[size_t(y) * step + x] = image[(size_t(y) * w + x) * channels + c];
    return plane;
}

// The two-dimensional delta that Delta2DDecompress undoes (rows, then columns, backwards).
Bytes Delta2D(Bytes plane, uint32_t rows, uint32_t step)
{
    // Going backwards keeps the left neighbour unchanged until it has been subtracted: 5 7 9
    // becomes 5 2 2. Differences wrap modulo 256. Rows and step must be at least 1, because the
    // unsigned starting index would wrap at 0.
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = step - 1; x >= 1; --x)
            plane[y * step + x] = uint8_t(plane[y * step + x] - plane[y * step + x - 1]);
    for (uint32_t y = rows - 1; y >= 1; --y)
        for (uint32_t x = 0; x < step; ++x)
            plane[y * step + x] = uint8_t(plane[y * step + x] - plane[(y - 1) * step + x]);
    return plane;
}

// A 5 x 3 x 3 image with runs, so the run-length methods have work to do.
const uint32_t kW = 5, kH = 3, kC = 3;
// Twelve sevens are followed by bytes that step by 31 modulo 256, so both runs and single values
// occur. The first row of 15 codes to 7 7 10 116 147 178.
const Bytes kImage = [] {
    Bytes image(kW * kH * kC);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = i < 12 ? 7 : uint8_t(i * 31);
    return image;
}();

uint32_t ReadU32(const Bytes& bytes, size_t at)
{
    // Assembles the value low byte first, whatever the host's byte order. The caller makes sure
    // that the four bytes from at lie within the buffer.
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

float ReadF32(const Bytes& bytes, size_t at)
{
    const uint32_t bits = ReadU32(bytes, at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

TEST(CanvasU8Record, WriterLayoutAndRoundTrip)
{
    auto canvas = FromBytes(2, 2, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 1);
    canvas->SetPhysicalSize(10.0f, 20.0f);
    U8RecordFile file;
    file.Write([&](CTgxBinaryArchive& a) { canvas->Save(a); });

    const Bytes bytes = file.Contents();
    ASSERT_GE(bytes.size(), 40u);
    // Version 5, method 3, 8 bits, 3 channels, 2 x 2 pixels, 6 bytes per row, tag 1. These 32
    // bytes and the two floats put the first plane at offset 40.
    const uint32_t header[] = {5, 3, 8, 3, 2, 2, 6, 1};
    for (size_t i = 0; i < std::size(header); ++i)
        EXPECT_EQ(ReadU32(bytes, i * 4), header[i]) << "field " << i;
    EXPECT_EQ(ReadF32(bytes, 32), 10.0f);
    EXPECT_EQ(ReadF32(bytes, 36), 20.0f);
    size_t at = 40;
    for (uint32_t c = 0; c < 3; ++c) {
        ASSERT_LE(at + 8, bytes.size());
        // The writer pads a plane row of 2 bytes to a step of 32, so two rows fill the 64 bytes
        // that the decompression below is allowed.
        EXPECT_EQ(ReadU32(bytes, at), 32u);
        const uint32_t n = ReadU32(bytes, at + 4);
        ASSERT_LE(at + 8 + n, bytes.size());
        std::vector<unsigned char> block(bytes.begin() + long(at + 8), bytes.begin() + long(at + 8 + n));
        std::vector<unsigned char> plane;
        DeltaDecompress(block, plane, 64);
        Bytes expected(64, 0);  // padding zeroed
        expected[0] = uint8_t(1 + c);
        expected[1] = uint8_t(4 + c);
        expected[32] = uint8_t(7 + c);
        expected[33] = uint8_t(10 + c);
        EXPECT_EQ(Bytes(plane.begin(), plane.end()), expected) << "plane " << c;
        // The 8 bytes are the step and the block length. After the last plane the sum must equal
        // the file size, so stray bytes behind the last block are noticed.
        at += 8 + n;
    }
    EXPECT_EQ(at, bytes.size());

    CCanvasU8 loaded(9, 9, 1, 3);
    EXPECT_TRUE(file.Load(loaded));
    EXPECT_EQ(RoiBytes(loaded), RoiBytes(*canvas));
    EXPECT_EQ(loaded.ColourProfile(), 1);
    EXPECT_FLOAT_EQ(loaded.PhysicalWidth(), 10.0f);
    EXPECT_FLOAT_EQ(loaded.PhysicalHeight(), 20.0f);
}

TEST(CanvasU8Record, SavesWholeImagesWhateverTheRoiAndChannelCount)
{
    struct Case {
        uint32_t w, h, channels;
    };
    // Width 33 goes past the 32-byte step that a narrow plane gets, and width 0 gives a record
    // whose image has no bytes.
    for (const Case& c : {Case{3, 2, 1}, Case{3, 2, 2}, Case{33, 3, 4}, Case{0, 5, 3}}) {
        Bytes image(size_t(c.w) * c.h * c.channels);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = uint8_t(i * 5 + 1);
        auto canvas = FromBytes(c.w, c.h, c.channels, image, 3);
        if (c.w > 1)
            canvas->SetROI(1, 0, 1, 1);  // the record still holds the whole image
        U8RecordFile file;
        file.Write([&](CTgxBinaryArchive& a) { canvas->Save(a); });
        CCanvasU8 loaded;
        ASSERT_TRUE(file.Load(loaded)) << c.w << "x" << c.h << "x" << c.channels;
        EXPECT_EQ(loaded.Width(), c.w);
        EXPECT_EQ(loaded.Height(), c.h);
        EXPECT_EQ(loaded.Channels(), c.channels);
        EXPECT_EQ(RoiBytes(loaded), image);
    }
    // A default canvas is stored without channels, and loading its record clears the 2 x 2 target.
    // A 2 x 2 record that claims no channels is refused in the forged cases below.
    CCanvasU8 empty;
    U8RecordFile file;
    file.Write([&](CTgxBinaryArchive& a) { empty.Save(a); });
    auto loaded = Flat(2, 2, 1, 0);
    EXPECT_TRUE(file.Load(*loaded));
    EXPECT_EQ(loaded->Channels(), 0u);
    EXPECT_FALSE(loaded->HasPixels());
}

TEST(CanvasU8Record, ReadsEveryStorageMethodAndVersion)
{
    using Writer = std::function<void(CTgxBinaryArchive&, uint32_t version)>;
    const Writer rawRows = [](CTgxBinaryArchive& a, uint32_t version) {
        U8Header(a, version, 0, kC, kW, kH);
        a.WriteRaw(kImage.data(), unsigned(kImage.size()));
    };
    const Writer rleRows = [](CTgxBinaryArchive& a, uint32_t version) {
        U8Header(a, version, 1, kC, kW, kH);
        // Rows are coded one by one with their own length, so a run ends at the row's end even
        // where the next row starts with the same value.
        for (uint32_t y = 0; y < kH; ++y)
            Raw(a, EncodeRle(Bytes(kImage.begin() + y * kW * kC, kImage.begin() + (y + 1) * kW * kC)));
    };
    const Writer rlePlanes = [](CTgxBinaryArchive& a, uint32_t version) {
        U8Header(a, version, 2, kC, kW, kH);
        const uint32_t step = 8;  // a step of another machine's allocator
        for (uint32_t c = 0; c < kC; ++c) {
            const Bytes plane = Plane(kImage, kW, kH, kC, c, step);
            a.WriteUInt(step);
            for (uint32_t y = 0; y < kH; ++y)
                Raw(a, EncodeRle(Bytes(plane.begin() + y * step, plane.begin() + (y + 1) * step)));
        }
    };
    const Writer deltaPlanes = [](CTgxBinaryArchive& a, uint32_t version) {
        U8Header(a, version, 3, kC, kW, kH);
        for (uint32_t c = 0; c < kC; ++c) {
            // A step of 40 instead of the writer's 32 makes the reader use the step stored in the
            // record. The block covers 40 x 3 = 120 bytes.
            const Bytes plane = Plane(kImage, kW, kH, kC, c, 40);
            std::vector<unsigned char> block;
            DeltaCompress(plane.data(), unsigned(plane.size()), block);
            a.WriteUInt(40);
            Raw(a, Bytes(block.begin(), block.end()));
        }
    };
    const Writer delta2DPlanes = [](CTgxBinaryArchive& a, uint32_t version) {
        U8Header(a, version, 4, kC, kW, kH);
        for (uint32_t c = 0; c < kC; ++c) {
            const Bytes plane = Delta2D(Plane(kImage, kW, kH, kC, c, 6), kH, 6);
            std::vector<unsigned char> block;
            CompressBlock(std::vector<unsigned char>(plane.begin(), plane.end()), block);
            a.WriteUInt(6);
            Raw(a, Bytes(block.begin(), block.end()));
        }
    };
    struct Case {
        const char* name;
        const Writer* writer;
        uint32_t version;
        int tag;
        float physWidth;
    };
    const float at72Dpi = kW * 25.4f / 72.0f;
    // The tag is stored from version 3 on, so versions 0 and 2 expect 0. The width of 3.0 is
    // stored in version 5, while older records derive 5 x 25.4 / 72, about 1.76.
    const Case cases[] = {
        {"raw rows v5", &rawRows, 5, 1, 3.0f},
        {"raw rows v0", &rawRows, 0, 0, at72Dpi},
        {"rle rows v3", &rleRows, 3, 1, at72Dpi},
        {"rle planes v2", &rlePlanes, 2, 0, at72Dpi},
        {"delta planes v4", &deltaPlanes, 4, 1, at72Dpi},
        {"2-D delta planes v5", &delta2DPlanes, 5, 1, 3.0f},
    };
    for (const Case& c : cases) {
        U8RecordFile file;
        file.Write([&](CTgxBinaryArchive& a) { (*c.writer)(a, c.version); });
        // A canvas of the record's shape with a narrowed ROI is filled whole all the same.
        auto canvas = Flat(kW, kH, kC, 0);
        canvas->SetROI(1, 1, 2, 2);
        // 3 is neither of the expected tags, so a load that left the old profile in place would
        // fail, also for versions that store none.
        canvas->SetColourProfile(3);
        ASSERT_TRUE(file.Load(*canvas)) << c.name;
        EXPECT_EQ(RoiBytes(*canvas), kImage) << c.name;
        EXPECT_EQ(canvas->ColourProfile(), c.tag) << c.name;
        EXPECT_FLOAT_EQ(canvas->PhysicalWidth(), c.physWidth) << c.name;
    }

    U8RecordFile v4;
    v4.Write([](CTgxBinaryArchive& a) {
        U8Header(a, 4, 0, 1, 100, 50);
        a.WriteRaw(Bytes(5000, 1).data(), 5000);
    });
    CCanvasU8 canvas;
    ASSERT_TRUE(v4.Load(canvas));
    EXPECT_FLOAT_EQ(canvas.PhysicalWidth(), 35.277779f);
    EXPECT_FLOAT_EQ(canvas.PhysicalHeight(), 17.638889f);
}

TEST(CanvasU8Record, RefusesUnknownVersionsAndBitDepthsEarly)
{
    LogRecorder log;
    U8RecordFile v6;
    v6.Write([](CTgxBinaryArchive& a) { U8Header(a, 6, 0, 1, 1, 1); });
    CCanvasU8 canvas;
    int position = -1;
    EXPECT_FALSE(v6.Load(canvas, &position));
    // Four bytes mean that reading stopped right after the version, before fields whose layout
    // would be unknown.
    EXPECT_EQ(position, 4);

    U8RecordFile deep;
    deep.Write([](CTgxBinaryArchive& a) {
        for (uint32_t v : {5u, 0u, 16u, 1u, 1u, 1u, 1u})
            a.WriteUInt(v);
    });
    EXPECT_FALSE(deep.Load(canvas, &position));
    // Version, method and bit depth are three fields of 4 bytes; the 16 in the third ends the read
    // before the sizes.
    EXPECT_EQ(position, 12);
    EXPECT_EQ(log.assertions, (std::vector<std::string>{"0", "0"}));
}

TEST(CanvasU8Record, ForgedRecordsAreRefusedWithoutStrayReads)
{
    using Writer = std::function<void(CTgxBinaryArchive&)>;
    auto planeHeader = [](CTgxBinaryArchive& a, uint32_t method, uint32_t step) {
        U8Header(a, 5, method, 1, 4, 2);
        a.WriteUInt(step);
    };
    // A case without thrown text must be refused by a false return; one with text must throw
    // exactly that text. The two are kept apart because a caller has to handle them differently.
    struct Case {
        const char* name;
        Writer writer;
        const char* thrown = nullptr;  // damaged blocks and short archives throw
    };
    const Case cases[] = {
        {"five channels", [](CTgxBinaryArchive& a) { U8Header(a, 5, 0, 5, 2, 2); }},
        {"no channels", [](CTgxBinaryArchive& a) { U8Header(a, 5, 0, 0, 2, 2); }},
        {"too wide", [](CTgxBinaryArchive& a) { U8Header(a, 5, 3, 1, 1u << 20, 1); }},
        {"too large", [](CTgxBinaryArchive& a) { U8Header(a, 5, 3, 4, 100000, 100000); }},
        {"row bytes",
         [](CTgxBinaryArchive& a) {
             // Two pixels of three channels need 6 bytes per row, and the record claims 5.
             // U8Header cannot write this, since it computes the value.
             for (uint32_t v : {5u, 0u, 8u, 3u, 2u, 2u, 5u, 0u})
                 a.WriteUInt(v);
             a.WriteFloat(1.0f);
             a.WriteFloat(1.0f);
         }},
        {"unknown method", [](CTgxBinaryArchive& a) { U8Header(a, 5, 9, 1, 2, 2); }},
        {"raw rows missing", [](CTgxBinaryArchive& a) { U8Header(a, 5, 0, 4, 4096, 4096); }, "Reading error"},
        {"rle count beyond buffer",
         [](CTgxBinaryArchive& a) {
             U8Header(a, 5, 1, 1, 2, 1);
             // Two pixels take at most three coded bytes, a pair and its count, so a count of five
             // cannot belong to this row.
             Raw(a, Bytes(5, 1));
         }},
        {"rle row too long",
         [](CTgxBinaryArchive& a) {
             U8Header(a, 5, 1, 1, 3, 1);
             Raw(a, {9, 9, 2});  // four bytes for a row of three
         }},
        {"rle pair without count",
         [](CTgxBinaryArchive& a) {
             U8Header(a, 5, 1, 1, 2, 1);
             Raw(a, {9, 9});
         }},
        {"plane step below width", [&](CTgxBinaryArchive& a) { planeHeader(a, 2, 3); }},
        {"plane step huge", [&](CTgxBinaryArchive& a) { planeHeader(a, 3, 1u << 30); }},
        {"rle plane row too long",
         [&](CTgxBinaryArchive& a) {
             planeHeader(a, 2, 4);
             Raw(a, {1, 1, 200});  // 202 bytes for a step of 4
         }},
        {"delta block beyond the file",
         [&](CTgxBinaryArchive& a) {
             planeHeader(a, 3, 4);
             // Close to 4 GiB: added in 32 bits to the 48 bytes read so far, the count would wrap
             // to 32 and look as if it fitted.
             a.WriteUInt(0xFFFFFFF0u);
         }},
        {"delta block inflating too far",
         [&](CTgxBinaryArchive& a) {
             planeHeader(a, 3, 4);
             std::vector<unsigned char> block;
             // The declared plane is 4 x 2 = 8 bytes. This block inflates to 4096 and throws,
             // whereas the next one, a byte short with 7, is refused by a false return.
             DeltaCompress(Bytes(4096, 3).data(), 4096, block);
             Raw(a, Bytes(block.begin(), block.end()));
         },
         "decompression failed"},
        {"delta block too short",
         [&](CTgxBinaryArchive& a) {
             planeHeader(a, 3, 4);
             std::vector<unsigned char> block;
             DeltaCompress(Bytes(7, 3).data(), 7, block);
             Raw(a, Bytes(block.begin(), block.end()));
         }},
        {"damaged delta block",
         [&](CTgxBinaryArchive& a) {
             planeHeader(a, 3, 4);
             Raw(a, {0, 0, 0, 8, 0x78, 0x9C, 0xFF, 0xFF, 0x00});
         },
         "decompression failed"},
        {"2-D block of the wrong size",
         [&](CTgxBinaryArchive& a) {
             planeHeader(a, 4, 4);
             std::vector<unsigned char> block;
             CompressBlock(std::vector<unsigned char>(9, 1), block);
             Raw(a, Bytes(block.begin(), block.end()));
         },
         "decompression failed"},
    };
    for (const Case& c : cases) {
        U8RecordFile file;
        // Trailing bytes, so that the field under test is reached before the archive runs short.
        file.Write([&](CTgxBinaryArchive& a) {
            c.writer(a);
            a.WriteRaw(Bytes(64, 0).data(), 64);
        });
        CCanvasU8 canvas;
        if (c.thrown) {
            EXPECT_EQ(ThrownText([&] { file.Load(canvas); }), c.thrown) << c.name;
            continue;
        }
        // Starts as true so that an unexpected throw also fails the check at the end. Catching the
        // message lets the remaining cases run.
        bool loaded = true;
        try {
            loaded = file.Load(canvas);
        } catch (const char* message) {
            ADD_FAILURE() << c.name << " threw " << message;
        }
        EXPECT_FALSE(loaded) << c.name;
    }
}

TEST(CanvasU8Record, TruncatedRecordsFail)
{
    // Raw rows the file cannot hold end in the archive's read error before the canvas is
    // allocated.
    U8RecordFile raw;
    raw.Write([](CTgxBinaryArchive& a) {
        U8Header(a, 5, 0, 1, 4, 2);
        a.WriteRaw("abcd", 4);  // one row of two
    });
    CCanvasU8 canvas;
    EXPECT_EQ(ThrownText([&] { raw.Load(canvas); }), "Reading error");
    EXPECT_FALSE(canvas.HasPixels());

    // A run-length row cut short ends in the archive's read error, as every short read does.
    U8RecordFile rle;
    rle.Write([](CTgxBinaryArchive& a) {
        U8Header(a, 5, 1, 1, 4, 1);
        a.WriteUInt(3);
        a.WriteRaw("ab", 2);
    });
    EXPECT_ANY_THROW(rle.Load(canvas));
}

TEST(CanvasU8Record, DecodeByteRle)
{
    struct Case {
        Bytes in;
        size_t capacity;
        bool ok;
        Bytes out;
    };
    // A pair adds its count to two: 7 7 3 is five sevens, and with the 9 six bytes. After a count
    // the comparison starts afresh, so 5 5 0 5 5 1 is two fives and then three more.
    const Case cases[] = {
        {{7, 7, 3, 9}, 16, true, {7, 7, 7, 7, 7, 9}},
        {{5, 5, 0, 5, 5, 1}, 16, true, {5, 5, 5, 5, 5}},
        {{1, 2, 3}, 16, true, {1, 2, 3}},
        {{4}, 16, true, {4}},
        {{}, 0, true, {}},
        {{7, 7, 3, 9}, 5, false, {}},   // would write beyond the buffer
        {{7, 7, 255}, 100, false, {}},  // a run longer than the buffer
        {{1, 2, 2}, 16, false, {}},     // a pair without its count
        {{4}, 0, false, {}},
    };
    for (const Case& c : cases) {
        // The extra bytes also give the decoder a real buffer at capacity 0. They are checked
        // after refusals as well, when the output itself is left unspecified.
        Bytes out(c.capacity + 8, 0xEE);  // guard bytes after the capacity
        uint32_t produced = 0;
        const bool ok =
            CCanvasU8::DecodeByteRLE(out.data(), c.capacity, produced, c.in.data(), uint32_t(c.in.size()));
        EXPECT_EQ(ok, c.ok);
        for (size_t i = c.capacity; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xEE) << "wrote beyond the capacity";
        if (c.ok) {
            EXPECT_EQ(produced, c.out.size());
            EXPECT_EQ(Bytes(out.begin(), out.begin() + long(produced)), c.out);
        }
    }
}

// 48-byte records declaring a 2 GiB canvas by the plane methods: the least their planes could
// take is far beyond the file, so they fail with the archive's read error before anything is
// allocated.
TEST(CanvasU8Record, HostileRecordsFailSmall)
{
    for (uint32_t method : {2u, 3u, 4u}) {
        U8RecordFile file;
        file.Write([&](CTgxBinaryArchive& a) {
            U8Header(a, 5, method, 1, 65536, 32768);
            // The step equals the width, so it is not what stops the record; the file size is.
            // 65536 x 32768 pixels are 2 GiB, against 48 bytes on disk.
            a.WriteUInt(65536);
            a.WriteUInt(8);
        });
        ASSERT_EQ(file.Contents().size(), 48u);
        TestSupport::ExpectFailsSmall("method " + std::to_string(method), [&] {
            CCanvasU8 canvas;
            return ThrownText([&] { file.Load(canvas); }) == "Reading error" && !canvas.HasPixels();
        });
    }
}

// Raw and run-length rows may carry padding past their pixels: rows of R bytes, imported with
// step R.
TEST(CanvasU8Record, PaddedRowsAreRead)
{
    const uint32_t pad = 3, rowBytes = kW * kC + pad;
    Bytes padded;
    for (uint32_t y = 0; y < kH; ++y) {
        padded.insert(padded.end(), kImage.begin() + y * kW * kC, kImage.begin() + (y + 1) * kW * kC);
        padded.insert(padded.end(), pad, 0xEE);
    }
    for (uint32_t method : {0u, 1u}) {
        U8RecordFile file;
        file.Write([&](CTgxBinaryArchive& a) {
            // Written by hand because U8Header derives the row bytes, which here are 15 + 3 = 18.
            // More than the pixels need is accepted, where the forged record with fewer is
            // refused.
            for (uint32_t v : {5u, method, 8u, kC, kW, kH, rowBytes, 0u})
                a.WriteUInt(v);
            a.WriteFloat(1.0f);
            a.WriteFloat(1.0f);
            for (uint32_t y = 0; y < kH; ++y) {
                const Bytes row(padded.begin() + y * rowBytes, padded.begin() + (y + 1) * rowBytes);
                if (method == 0)
                    a.WriteRaw(row.data(), rowBytes);
                else
                    Raw(a, EncodeRle(row));
            }
        });
        CCanvasU8 canvas;
        ASSERT_TRUE(file.Load(canvas)) << method;
        EXPECT_EQ(RoiBytes(canvas), kImage) << method;
    }
    // Padding alone: a canvas without width reads its rows and keeps no pixels.
    U8RecordFile empty;
    empty.Write([](CTgxBinaryArchive& a) {
        for (uint32_t v : {0u, 0u, 8u, 2u, 0u, 2u, 6u})
            a.WriteUInt(v);
        a.WriteRaw(Bytes(12, 1).data(), 12);
    });
    CCanvasU8 canvas;
    int position = 0;
    EXPECT_TRUE(empty.Load(canvas, &position));
    // The 28 header bytes of version 0 plus two rows of 6. The rows are consumed although there is
    // no pixel to keep, so whatever follows in the archive is read from the right place.
    EXPECT_EQ(position, 40);
    EXPECT_FALSE(canvas.HasPixels());
}

// Records before version 5 derive their size at 72 pixels per inch as width x 25.4 / 72 in
// float, in that order; a precomputed 25.4 / 72 differs in the last bit for many widths.
TEST(CanvasU8Record, OldRecordsDerivePhysicalSizeInOrder)
{
    // Looks for the first width at which the two orders give different floats; with other widths
    // the test could not tell them apart.
    uint32_t width = 1;
    while (float(width) * 25.4f / 72.0f == float(width) * (25.4f / 72.0f))
        ++width;
    U8RecordFile file;
    file.Write([&](CTgxBinaryArchive& a) {
        U8Header(a, 4, 0, 1, width, 1);
        a.WriteRaw(Bytes(width, 9).data(), width);
    });
    CCanvasU8 canvas;
    ASSERT_TRUE(file.Load(canvas));
    // Compared with EXPECT_EQ because EXPECT_FLOAT_EQ accepts a difference of up to 4 units in the
    // last place and would hide the wrong order.
    EXPECT_EQ(canvas.PhysicalWidth(), float(width) * 25.4f / 72.0f) << width;
    EXPECT_EQ(canvas.PhysicalHeight(), 25.4f / 72.0f);
}
