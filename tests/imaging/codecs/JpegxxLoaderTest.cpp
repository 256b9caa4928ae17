/*
 * Drives the jpegxx JPEG loader with files encoded in memory and checks the raster, the reported
 * details and the exception that each kind of bad input produces. GreyJpeg and ColourJpeg build
 * the files, Decode reads header and raster in one call, and MaxDifference compares lossy output
 * with the gradient that was encoded. Tests concerned with call order, a refused header or a
 * throwing source use jpegxx::loader directly, where read_header has to succeed before details or
 * read_raster may be called.
 */
#include "imaging/codecs/JpegxxLoader.h"

#include "CodecTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>

using namespace OrvalisSDK;
using namespace CodecTest;

namespace {

// The default size matters to callers that pass nothing: CallsOutOfOrderThrowLoadOrderError
// expects a width of 24 and 24 x 16 raster bytes.
Bytes GreyJpeg(uint32_t width = 24, uint32_t height = 16)
{
    JpegFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.components = 1;
    fixture.inSpace = JCS_GRAYSCALE;
    fixture.pixels = Gradient(width, height, 1);
    return EncodeJpeg(fixture);
}

// The encoded gradient depends on width and height alone; the marker size and the progressive flag
// alter how the file is laid out around it.
Bytes ColourJpeg(uint32_t width = 40, uint32_t height = 24, size_t appMarkerBytes = 0,
                 bool progressive = false)
{
    JpegFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.pixels = Gradient(width, height, 3);
    fixture.appMarkerBytes = appMarkerBytes;
    fixture.progressive = progressive;
    return EncodeJpeg(fixture);
}

// Result of one complete decode. The raster holds packed rows without padding, so a 40 x 24 RGB
// image gives 40 * 24 * 3 = 2880 bytes.
struct Decoded {
    imagexx::raster_details details;
    Bytes raster;
};

Decoded Decode(const Bytes& file, size_t bufferSize = 8192)
{
    Decoded out;
    // The loader appends through the inserter, so the raster has to start empty. If the read
    // throws, the exception leaves Decode and the partly filled raster is dropped with it.
    out.details = jpegxx::ReadJpegImage(file.begin(), file.end(), std::back_inserter(out.raster), bufferSize);
    return out;
}

int MaxDifference(const Bytes& a, const Bytes& b)
{
    // Two bytes differ by at most 255, so starting at 256 for unequal sizes makes a short or long
    // raster fail whatever tolerance the caller allows.
    int worst = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

}  // namespace

TEST(JpegxxLoader, DecodesGreyAndColour)
{
    const Decoded grey = Decode(GreyJpeg(24, 16));
    EXPECT_EQ(grey.details.format, imagexx::raster_details::grey);
    EXPECT_EQ(grey.details.width, 24u);
    EXPECT_EQ(grey.details.height, 16u);
    // JPEG is lossy, so the raster is held to a tolerance per sample. Colour below gets a wider
    // one, 12 instead of 6, because it also goes through a colour space conversion and back.
    EXPECT_LE(MaxDifference(grey.raster, Gradient(24, 16, 1)), 6);

    const Decoded colour = Decode(ColourJpeg(40, 24));
    EXPECT_EQ(colour.details.format, imagexx::raster_details::rgb);
    EXPECT_EQ(colour.details.channels(), 3u);
    EXPECT_EQ(colour.raster.size(), 40u * 24u * 3u);
    EXPECT_LE(MaxDifference(colour.raster, Gradient(40, 24, 3)), 12);
}

// The input buffer size changes only how the bytes are fetched: a one-byte buffer makes
// every marker skip go to the source, a large marker crosses many buffer refills.
TEST(JpegxxLoader, BufferSizeDoesNotChangeTheRaster)
{
    for (bool progressive : {false, true}) {
        // 33 x 17 is no multiple of the 8 x 8 block, so the partial blocks at the right and bottom
        // edges are covered too. With a 7-byte buffer the 3000-byte marker spans more than 400
        // refills.
        const Bytes file = ColourJpeg(33, 17, 3000, progressive);
        const Decoded reference = Decode(file, 8192);
        // Zero is a legal buffer size here and has to decode like the others.
        for (size_t bufferSize : {size_t(0), size_t(1), size_t(7), size_t(4096)}) {
            SCOPED_TRACE(testing::Message() << "progressive " << progressive << " buffer " << bufferSize);
            const Decoded other = Decode(file, bufferSize);
            EXPECT_EQ(other.raster, reference.raster);
        }
    }
}

TEST(JpegxxLoader, PhysicalSizeFromDensity)
{
    // Expected sizes are in millimetres: pixels / density * 25.4 for unit 1 and * 10 for unit 2.
    // For example 600 / 300 * 25.4 = 50.8 and 16 / 40 * 10 = 4.0. A size that can't be derived is
    // reported as 0, each axis for itself, so a zero horizontal density leaves the height intact.
    struct Case {
        int unit;
        int xDensity;
        int yDensity;
        double widthMm;
        double heightMm;
    };
    const Case cases[] = {
        {1, 300, 150, 50.8, 16 / 150.0 * 25.4},  // dots per inch
        {2, 100, 40, 60.0, 4.0},                 // dots per centimetre
        {0, 2, 1, 0.0, 0.0},                     // aspect ratio only
        {1, 0, 72, 0.0, 16 / 72.0 * 25.4},       // no horizontal density
    };
    for (const Case& c : cases) {
        JpegFixture fixture;
        fixture.width = 600;
        fixture.height = 16;
        fixture.components = 1;
        fixture.inSpace = JCS_GRAYSCALE;
        // Flat grey is enough, as only the density fields are examined; the count has to match 600
        // x 16 x 1 channel.
        fixture.pixels = Bytes(600 * 16, 128);
        fixture.densityUnit = c.unit;
        fixture.xDensity = c.xDensity;
        fixture.yDensity = c.yDensity;
        const Decoded d = Decode(EncodeJpeg(fixture));
        EXPECT_NEAR(d.details.physical_width, c.widthMm, 1e-9) << "unit " << c.unit;
        EXPECT_NEAR(d.details.physical_height, c.heightMm, 1e-9) << "unit " << c.unit;
    }
}

TEST(JpegxxLoader, CallsOutOfOrderThrowLoadOrderError)
{
    const Bytes file = GreyJpeg();
    Bytes raster;
    jpegxx::loader loader(8192);
    auto position = file.cbegin();
    imagexx::iterator_source src(position, file.cend());
    EXPECT_THROW(loader.details(), imagexx::load_order_error);
    // The refused call must not use up input: the same source still delivers the complete header
    // to read_header below.
    EXPECT_THROW(loader.read_raster(src, std::back_inserter(raster)), imagexx::load_order_error);

    loader.read_header(src);
    EXPECT_EQ(loader.details().width, 24u);
    EXPECT_THROW(loader.read_header(src), imagexx::load_order_error);  // header read, raster not yet
    EXPECT_EQ(loader.details().width, 24u);                            // and the state survives that

    // Reading the raster ends the cycle. After it the loader is back to having no header, so both
    // details and a second read_raster throw again.
    loader.read_raster(src, std::back_inserter(raster));
    EXPECT_EQ(raster.size(), 24u * 16u);
    EXPECT_THROW(loader.details(), imagexx::load_order_error);
    EXPECT_THROW(loader.read_raster(src, std::back_inserter(raster)), imagexx::load_order_error);
}

TEST(JpegxxLoader, FourComponentFilesAreRefusedAtTheHeader)
{
    for (J_COLOR_SPACE fileSpace : {JCS_CMYK, JCS_YCCK}) {
        JpegFixture fixture;
        fixture.width = 8;
        fixture.height = 8;
        fixture.components = 4;
        // The samples go in as CMYK in both rounds; only the colour space stored in the file
        // changes, so the YCCK round checks that the loader refuses that encoding as well.
        fixture.inSpace = JCS_CMYK;
        fixture.fileSpace = fileSpace;
        fixture.setFileSpace = true;
        fixture.pixels = Gradient(8, 8, 4);
        const Bytes file = EncodeJpeg(fixture);
        jpegxx::loader loader(8192);
        auto position = file.cbegin();
        imagexx::iterator_source src(position, file.cend());
        try {
            loader.read_header(src);
            FAIL() << "accepted colour space " << fileSpace;
        } catch (const jpegxx::cmyk_colorspace_limitation& e) {
            EXPECT_STREQ(e.what(), "CMYK JPEG images are not supported.");
        }
        // A refused header leaves nothing behind, so details behaves as if read_header had not
        // been called.
        EXPECT_THROW(loader.details(), imagexx::load_order_error);
    }
}

// A file of two components has no pixel format; decoding it into rows sized for one
// channel would write past them.
TEST(JpegxxLoader, OtherComponentCountsAreRefused)
{
    JpegFixture fixture;
    fixture.width = 16;
    fixture.height = 8;
    fixture.components = 2;
    fixture.inSpace = JCS_UNKNOWN;
    fixture.fileSpace = JCS_UNKNOWN;
    fixture.setFileSpace = true;
    fixture.pixels = Gradient(16, 8, 2);
    EXPECT_THROW(Decode(EncodeJpeg(fixture)), jpegxx::decompression_failure);
}

TEST(JpegxxLoader, BrokenDataGivesTheCodecsFailures)
{
    const Bytes file = ColourJpeg(64, 48);
    // Drops the two bytes of the start-of-image marker and keeps everything after them.
    const Bytes pixelsOnly(file.begin() + 2, file.end());
    // The flag selects which of two exception types is right: input that runs out gives
    // iterator_range_depleted, while bytes that are present but wrong give decompression_failure
    // with a non-empty detail text.
    struct Case {
        const char* name;
        Bytes bytes;
        bool depleted;  // else a decompression failure
    };
    const Case cases[] = {
        {"empty", Bytes(), true},
        {"cut in the header", Cut(file, 40), true},
        {"cut in the scan", Cut(file, file.size() / 2), true},
        {"cut before the end marker", Cut(file, file.size() - 2), true},
        {"no start marker", pixelsOnly, false},
        {"garbage", Bytes(300, 0x37), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Decode(c.bytes);
            // ADD_FAILURE records the error and lets the loop go on to the remaining cases, where
            // FAIL would return from the test.
            ADD_FAILURE() << "decoded";
        } catch (const imagexx::iterator_range_depleted& e) {
            EXPECT_TRUE(c.depleted);
            EXPECT_STREQ(e.what(), "The input data range ended prematurely");
        } catch (const jpegxx::decompression_failure& e) {
            EXPECT_FALSE(c.depleted) << e.details();
            EXPECT_FALSE(e.details().empty());
        }
    }
}

// 65000 x 65000 RGB would be 12 GB of raster: decoded at 1/8 it is within the limits, and the
// 16 x 16 pixels of data behind the header are refused at the header, nothing allocated.
TEST(JpegxxLoader, OversizedHeaderIsRefused)
{
    Bytes file = ColourJpeg(16, 16);
    // 65000 stays below libjpeg's own limit of 65500 per side, so the refusal has to come from the
    // loader's comparison of file length and declared size, which the exact text below confirms.
    PatchJpegSize(file, 65000, 65000);
    try {
        Decode(file);
        FAIL();
    } catch (const jpegxx::decompression_failure& e) {
        EXPECT_EQ(e.details(), "The file is too short for the image its header declares");
    }
}

TEST(JpegxxLoader, SourceExceptionsComeBackOut)
{
    const Bytes file = ColourJpeg(32, 32);
    // throwOnRead counts the source's reads from zero. Standard exceptions have to arrive with
    // their own type and text; a thrown int has no such type and is turned into a
    // decompression_failure with a fixed text. If it escaped as an int, no handler here would
    // match and the test would fail.
    struct Case {
        const char* name;
        int throwOnRead;
        std::function<void()> thrower;
    };
    const Case cases[] = {
        {"bad_alloc at the header", 0, [] { throw std::bad_alloc(); }},
        {"invalid_argument at the header", 0, [] { throw std::invalid_argument("src"); }},
        {"foreign type on a later read", 1, [] { throw 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A small buffer, so the scan needs more reads than the header.
        jpegxx::loader loader(64);
        ThrowingSource src(file, c.throwOnRead, c.thrower);
        Bytes raster;
        try {
            loader.read_header(src);
            loader.read_raster(src, std::back_inserter(raster));
            ADD_FAILURE() << "decoded";
        } catch (const std::bad_alloc& e) {
            EXPECT_STREQ(e.what(), "bad allocation");
            EXPECT_EQ(c.throwOnRead, 0);
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "src");
        } catch (const jpegxx::decompression_failure& e) {
            EXPECT_EQ(e.details(), "An unknown decompression error occurred");
            EXPECT_EQ(c.throwOnRead, 1);
        }
    }
}
