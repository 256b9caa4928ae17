#pragma once
// Fixture writers for the codec tests: small PNG and JPEG files made in memory with libpng
// and libjpeg, a source that throws on demand, and helpers to patch or cut file bytes.
// The writers abort on a codec error: a fixture that cannot be written is a broken test.

#include "CanvasTestSupport.h"
#include "imaging/codecs/ImagexxSource.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace CodecTest {

// The canvas tests' byte buffer, so files using both helpers name one type.
using CanvasTest::Bytes;

// ---------------------------------------------------------------- PNG

struct PngFixture {
    uint32_t width = 1;
    uint32_t height = 1;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    Bytes rows;  // packed rows as PNG stores them (16-bit big-endian)
    std::vector<png_color> palette;
    Bytes paletteAlpha;      // tRNS of a palette image
    bool colourKey = false;  // tRNS of a grey or RGB image
    png_color_16 key{};
    uint32_t pixelsPerMetreX = 0;  // pHYs in metres when non-zero
    uint32_t pixelsPerMetreY = 0;
};

inline void PngAbort(png_structp, png_const_charp message)
{
    std::fprintf(stderr, "test PNG writer: %s\n", message);
    std::abort();
}

inline void PngAppend(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline void PngFlush(png_structp) {}

inline size_t PngRowBytes(const PngFixture& fixture)
{
    const int samples = fixture.colourType == PNG_COLOR_TYPE_RGB          ? 3
                        : fixture.colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                        : fixture.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                          : 1;
    return (size_t(fixture.width) * samples * fixture.bitDepth + 7) / 8;
}

inline Bytes EncodePng(const PngFixture& fixture)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngAbort, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, PngAppend, PngFlush);
    png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bitDepth, fixture.colourType,
                 fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!fixture.palette.empty())
        png_set_PLTE(png, info, fixture.palette.data(), int(fixture.palette.size()));
    if (!fixture.paletteAlpha.empty())
        png_set_tRNS(png, info, fixture.paletteAlpha.data(), int(fixture.paletteAlpha.size()), nullptr);
    if (fixture.colourKey)
        png_set_tRNS(png, info, nullptr, 0, &fixture.key);
    if (fixture.pixelsPerMetreX || fixture.pixelsPerMetreY)
        png_set_pHYs(png, info, fixture.pixelsPerMetreX, fixture.pixelsPerMetreY, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    const size_t rowBytes = PngRowBytes(fixture);
    std::vector<png_bytep> rows(fixture.height);
    for (uint32_t y = 0; y < fixture.height; ++y)
        rows[y] = const_cast<png_bytep>(fixture.rows.data() + y * rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A chunk with its length and CRC, for hand-made PNG headers.
inline void AppendChunk(Bytes& out, const char* type, const Bytes& data)
{
    const auto put32 = [&out](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(v >> shift));
    };
    put32(uint32_t(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(uint32_t(crc32(0, out.data() + typeAt, uInt(out.size() - typeAt))));
}

// Signature and IHDR only, claiming the given size (8-bit samples).
inline Bytes PngHeaderClaiming(uint32_t width, uint32_t height, uint8_t colourType = PNG_COLOR_TYPE_RGB)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr.push_back(uint8_t(v >> shift));
    ihdr.insert(ihdr.end(), {8, colourType, 0, 0, 0});
    AppendChunk(out, "IHDR", ihdr);
    return out;
}

// A grey PNG whose image data inflates whole but stops a row short: a decoder does all the work
// of the image before it fails.
inline Bytes PngMissingLastRow(uint32_t side)
{
    Bytes png = PngHeaderClaiming(side, side, PNG_COLOR_TYPE_GRAY);
    const Bytes rows(size_t(side + 1) * (side - 1), 0);
    uLongf packedSize = compressBound(uLong(rows.size()));
    Bytes packed(packedSize);
    compress2(packed.data(), &packedSize, rows.data(), uLong(rows.size()), 9);
    packed.resize(packedSize);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", {});
    return png;
}

// ---------------------------------------------------------------- JPEG

struct JpegFixture {
    uint32_t width = 1;
    uint32_t height = 1;
    int components = 3;
    J_COLOR_SPACE inSpace = JCS_RGB;
    J_COLOR_SPACE fileSpace = JCS_UNKNOWN;  // JCS_UNKNOWN: the library's default for inSpace
    bool setFileSpace = false;
    Bytes pixels;  // width x height x components
    int quality = 95;
    bool progressive = false;
    bool fullChroma = false;            // 4:4:4: colour at full resolution (else 4:2:0)
    std::vector<jpeg_scan_info> scans;  // a scan script of its own, else the library's
    bool arithmetic = false;            // arithmetic coding in place of Huffman codes
    int densityUnit = 0;
    int xDensity = 1;
    int yDensity = 1;
    size_t appMarkerBytes = 0;  // an APP9 marker of this size, which a decoder skips
};

inline void JpegAbort(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    std::fprintf(stderr, "test JPEG writer: %s\n", text);
    std::abort();
}

inline Bytes EncodeJpeg(const JpegFixture& fixture)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    errors.error_exit = JpegAbort;
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = fixture.width;
    cinfo.image_height = fixture.height;
    cinfo.input_components = fixture.components;
    cinfo.in_color_space = fixture.inSpace;
    jpeg_set_defaults(&cinfo);
    if (fixture.setFileSpace)
        jpeg_set_colorspace(&cinfo, fixture.fileSpace);
    jpeg_set_quality(&cinfo, fixture.quality, TRUE);
    if (fixture.progressive)
        jpeg_simple_progression(&cinfo);
    if (fixture.fullChroma)
        for (int c = 0; c < cinfo.num_components; ++c)
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    if (!fixture.scans.empty()) {
        cinfo.scan_info = fixture.scans.data();
        cinfo.num_scans = int(fixture.scans.size());
    }
    cinfo.arith_code = fixture.arithmetic ? TRUE : FALSE;
    cinfo.density_unit = UINT8(fixture.densityUnit);
    cinfo.X_density = UINT16(fixture.xDensity);
    cinfo.Y_density = UINT16(fixture.yDensity);
    jpeg_start_compress(&cinfo, TRUE);
    if (fixture.appMarkerBytes) {
        // Its payload reads as end-of-image markers to a decoder that fails to skip it.
        Bytes marker(fixture.appMarkerBytes);
        for (size_t i = 0; i < marker.size(); ++i)
            marker[i] = i % 2 ? 0xD9 : 0xFF;
        jpeg_write_marker(&cinfo, JPEG_APP0 + 9, marker.data(), unsigned(marker.size()));
    }
    const size_t rowBytes = size_t(fixture.width) * fixture.components;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(fixture.pixels.data() + cinfo.next_scanline * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// A progressive scan script of many scans for a grey image: the DC coefficients in one scan,
// then each AC coefficient alone in refinements bit by bit (perCoefficient scans each, 1 to 14):
// every scan passes over every block, and on a flat image each is a few bytes.
inline std::vector<jpeg_scan_info> ManyScans(int perCoefficient)
{
    std::vector<jpeg_scan_info> scans;
    scans.push_back(jpeg_scan_info{1, {0}, 0, 0, 0, 0});
    for (int k = 1; k < 64; ++k) {
        scans.push_back(jpeg_scan_info{1, {0}, k, k, 0, perCoefficient - 1});
        for (int bit = perCoefficient - 1; bit > 0; --bit)
            scans.push_back(jpeg_scan_info{1, {0}, k, k, bit, bit - 1});
    }
    return scans;
}

// A flat grey JPEG of side x side coded with ManyScans(perCoefficient).
inline Bytes ManyScanJpeg(uint32_t side, int perCoefficient, bool arithmetic = false)
{
    JpegFixture fixture;
    fixture.width = fixture.height = side;
    fixture.components = 1;
    fixture.inSpace = JCS_GRAYSCALE;
    fixture.pixels.assign(size_t(side) * side, 128);
    fixture.scans = ManyScans(perCoefficient);
    fixture.arithmetic = arithmetic;
    return EncodeJpeg(fixture);
}

// Sets the frame size in the first SOF0/SOF2 marker of a JPEG.
inline void PatchJpegSize(Bytes& jpeg, uint16_t width, uint16_t height)
{
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            return;
        }
    }
    std::abort();
}

// ---------------------------------------------------------------- pixels and sources

// Deterministic, smoothly varying samples, different per channel (compress well, decode
// close to themselves).
inline Bytes Gradient(uint32_t width, uint32_t height, uint32_t channels)
{
    Bytes out(size_t(width) * height * channels);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < channels; ++c)
                out[(size_t(y) * width + x) * channels + c] =
                    uint8_t(x * 120 / width + y * 60 / height + c * 25);
    return out;
}

inline Bytes Cut(const Bytes& bytes, size_t length)
{
    return Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
}

// Delivers bytes from a vector until a given read, which runs the thrower instead.
class ThrowingSource : public OrvalisSDK::imagexx::source {
public:
    ThrowingSource(const Bytes& bytes, int throwOnRead, std::function<void()> thrower)
        : m_bytes(bytes), m_throwOnRead(throwOnRead), m_thrower(std::move(thrower))
    {}
    size_t read(char* buffer, size_t n) override
    {
        if (m_reads++ == m_throwOnRead)
            m_thrower();
        const size_t count = std::min(n, m_bytes.size() - m_position);
        std::memcpy(buffer, m_bytes.data() + m_position, count);
        m_position += count;
        return count;
    }
    size_t skip(size_t n) override
    {
        const size_t count = std::min(n, m_bytes.size() - m_position);
        m_position += count;
        return count;
    }

private:
    const Bytes& m_bytes;
    int m_throwOnRead;
    std::function<void()> m_thrower;
    size_t m_position = 0;
    int m_reads = 0;
};

}  // namespace CodecTest
