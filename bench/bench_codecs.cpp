// JPEG and PNG decoding of one 4096 x 4096 RGB image, generated in the setup: through the
// loaders (bytes to a new tagged canvas) and, as the baseline, through the raw library decode
// of the same bytes straight into an output buffer that already exists (the library's cost
// alone: the canvas allocator recycles large blocks, so a fresh buffer per decode would
// charge the baseline page faults the loader does not pay). Each iteration times both,
// alternately, so the ratio (x_raw, the loader's time over the library's) comes from the
// same run and the same machine state.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "imaging/codecs/JpegLoader.h"
#include "imaging/codecs/PNGLoader.h"

namespace {

using namespace OrvalisSDK;
using Bytes = std::vector<uint8_t>;

// Builds one synthetic picture, encodes it in memory as JPEG and PNG, and times two decoders on
// each file. Picture feeds JpegFile and PngFile, which encode on first use and keep the bytes for
// the rest of the process. Compare then runs a loader and the matching raw decoder in turn on
// those bytes and reports both times and their ratio. The raw decoders write into the single block
// held by Output, and a library error ends the process through Die.
constexpr uint32_t kSide = 4096;
// 50,331,648 bytes. Output is allocated at this size, and both raw decoders check their result
// against it before they write.
constexpr std::size_t kRasterBytes = std::size_t(kSide) * kSide * 3;

// A photograph-like picture: smooth shading with a little per-pixel noise.
const Bytes& Picture()
{
    // Built on the first call only. The seed is fixed, so every run encodes and decodes the same
    // picture.
    static const Bytes pixels = [] {
        Bytes out(kRasterBytes);
        uint32_t seed = 12345;
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x)
                for (uint32_t c = 0; c < 3; ++c) {
                    seed = seed * 214013u + 2531011u;
                    // Three bits of the generator give 0..7, shifted to -4..3.
                    const int noise = int((seed >> 16) & 7) - 4;
                    // The remainder keeps base in 28..227, so with the noise the sum stays in
                    // 24..230 and the cast to a byte never wraps. At x = 48, y = 32, c = 1 it is 2
                    // + 1 + 40 = 43, plus 28 = 71.
                    const int base = int((x * (c + 1) / 48 + y / 32 + c * 40) % 200) + 28;
                    out[(std::size_t(y) * kSide + x) * 3 + c] = uint8_t(base + noise);
                }
        return out;
    }();
    return pixels;
}

void Die(const char* what)
{
    std::fprintf(stderr, "bench_codecs: %s\n", what);
    std::exit(1);
}

// libjpeg requires that error_exit does not return to it. Die exits the process, so the callers
// need no setjmp recovery path; the same holds for PngDie and libpng.
void JpegDie(j_common_ptr)
{
    Die("libjpeg error");
}
void PngDie(png_structp, png_const_charp message)
{
    Die(message);
}

const Bytes& JpegFile()
{
    static const Bytes file = [] {
        jpeg_compress_struct cinfo{};
        jpeg_error_mgr errors{};
        cinfo.err = jpeg_std_error(&errors);
        // Must follow jpeg_std_error, which fills in the default handlers, and precede
        // jpeg_create_compress, which can already raise an error.
        errors.error_exit = JpegDie;
        jpeg_create_compress(&cinfo);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        // With a null buffer, libjpeg allocates the output itself and replaces it as the data
        // grows. The final pointer and size are valid only after jpeg_finish_compress, and the
        // block is then ours to free.
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = kSide;
        cinfo.image_height = kSide;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        // Derives its settings from in_color_space, so the colour space has to be set first; the
        // quality call then adjusts those defaults.
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 90, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        // jpeg_write_scanlines advances next_scanline, so the loop has no counter of its own.
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row =
                const_cast<JSAMPROW>(Picture().data() + std::size_t(cinfo.next_scanline) * kSide * 3);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        Bytes out(buffer, buffer + size);
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return out;
    }();
    return file;
}

void PngAppend(png_structp png, png_bytep data, size_t length)
{
    // The io pointer is the Bytes object given to png_set_write_fn, so it must outlive the
    // writing.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered here, but the function has to exist: given a null flush function, libpng
// falls back to its own, which treats the io pointer as a FILE.
void PngFlush(png_structp) {}

const Bytes& PngFile()
{
    static const Bytes file = [] {
        Bytes out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngDie, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &out, PngAppend, PngFlush);
        png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (uint32_t y = 0; y < kSide; ++y)
            png_write_row(png, Picture().data() + std::size_t(y) * kSide * 3);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        return out;
    }();
    return file;
}

// ---- the baselines: the libraries alone, decoding into a buffer that is already there

uint8_t* Output()
{
    static Bytes buffer(kRasterBytes, 1);
    return buffer.data();
}

void RawJpeg(const Bytes& file)
{
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    errors.error_exit = JpegDie;
    jpeg_create_decompress(&cinfo);
    // Reads straight from the vector without copying it, so file must stay alive and unchanged
    // until the decoder is destroyed.
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // The output dimensions are set by jpeg_start_decompress, so they cannot be read earlier. Here
    // a row is 4096 * 3 = 12,288 bytes.
    const std::size_t rowBytes = std::size_t(cinfo.output_width) * cinfo.output_components;
    if (rowBytes * cinfo.output_height != kRasterBytes)
        Die("unexpected JPEG size");
    uint8_t* out = Output();
    while (cinfo.output_scanline < cinfo.output_height) {
        // Points into the final buffer, so the baseline has no row copy of its own.
        JSAMPROW row = out + rowBytes * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

struct MemoryReader {
    const Bytes* file;
    std::size_t position;
};

void PngRead(png_structp png, png_bytep data, size_t length)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // position never passes the file size, so the subtraction cannot wrap. With 10 of 12 bytes
    // used, a request for 4 finds 2 left and stops the run; libpng expects exactly length bytes or
    // an error.
    if (reader->file->size() - reader->position < length)
        Die("PNG baseline ran out of data");
    std::memcpy(data, reader->file->data() + reader->position, length);
    reader->position += length;
}

void RawPng(const Bytes& file)
{
    MemoryReader reader{&file, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngDie, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &reader, PngRead);
    png_read_info(png, info);
    // Transformations must be requested before png_read_update_info, so that png_get_rowbytes
    // describes the converted rows. On the 8-bit RGB file from PngFile, these two leave the rows
    // as they are.
    png_set_strip_16(png);
    png_set_packing(png);
    png_read_update_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    const std::size_t height = png_get_image_height(png, info);
    if (rowBytes * height != kRasterBytes)
        Die("unexpected PNG size");
    uint8_t* out = Output();
    for (std::size_t y = 0; y < height; ++y)
        png_read_row(png, out + y * rowBytes, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

// ---- loader against baseline, alternately

template <class LoaderCall, class RawCall>
void Compare(benchmark::State& state, const Bytes& file, LoaderCall loaderCall, RawCall rawCall)
{
    using clock = std::chrono::steady_clock;
    double loaderSeconds = 0;
    double rawSeconds = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        {
            // The inner braces end the canvas's life before t1 is read, so the cost of destroying
            // it counts towards the loader.
            CPtr<CCanvasU8> canvas = loaderCall(file);
            if (!canvas || canvas->Width() != kSide)
                Die("loader failed");
            benchmark::DoNotOptimize(canvas);
        }
        const auto t1 = clock::now();
        rawCall(file);
        benchmark::ClobberMemory();
        const auto t2 = clock::now();
        const double loader = std::chrono::duration<double>(t1 - t0).count();
        loaderSeconds += loader;
        rawSeconds += std::chrono::duration<double>(t2 - t1).count();
        // Only the loader's time is reported, so the benchmark's own time and bytes per second
        // describe the loader; the raw decoder appears only in the counters.
        state.SetIterationTime(loader);
    }
    const double n = double(state.iterations());
    state.counters["loader_ms"] = loaderSeconds / n * 1e3;
    state.counters["raw_ms"] = rawSeconds / n * 1e3;
    // A ratio of totals, not a mean of ratios: 300 ms against 240 ms per iteration gives 1.25.
    state.counters["x_raw"] = loaderSeconds / rawSeconds;
    state.counters["file_MB"] = double(file.size()) / 1e6;
    state.SetBytesProcessed(int64_t(kRasterBytes * n));
}

void BM_JpegLoad(benchmark::State& state)
{
    JpegLoader loader;
    // JpegFile is evaluated as an argument, so the picture and its encoding are finished before
    // the first clock reading. One loader object serves all iterations.
    Compare(
        state, JpegFile(), [&loader](const Bytes& f) { return loader.Load(f); }, RawJpeg);
}

void BM_PngLoad(benchmark::State& state)
{
    PNGLoader loader;
    Compare(
        state, PngFile(), [&loader](const Bytes& f) { return loader.Load(f); }, RawPng);
}

}  // namespace

// The two seconds are counted in manual time, which is loader time alone; the raw decodes between
// them make the run take longer.
BENCHMARK(BM_JpegLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PngLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
