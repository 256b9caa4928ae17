#include "imaging/codecs/PngxxLoader.h"

#include "imaging/codecs/ImagexxExceptionStore.h"
#include "imaging/codecs/ImagexxGuardedCall.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include <png.h>

namespace OrvalisSDK {
namespace pngxx {

exception::~exception() = default;

decompression_failure::decompression_failure(const std::string& details)
    : auto_exception_impl("The PNG codec failed to decompress the encoded raster data", details)
{}

// The loader's whole state. libpng finds it as its error pointer; the block set is its
// memory pointer; the current source is the read function's data.
struct loader::decoder_state {
    decoder_state();
    ~decoder_state();
    decoder_state(const decoder_state&) = delete;
    decoder_state& operator=(const decoder_state&) = delete;

    // Drops the libpng structures and the source.
    void release() noexcept;

    template <class Call>
    void guarded(const Call& call)
    {
        imagexx::guarded_call(jump, store, call);
    }

    imagexx::source* source = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    imagexx::raster_details details;
    int passes = 1;
    std::unordered_set<void*> blocks;
    std::jmp_buf jump;
    imagexx::basic_exception_store store;
};

namespace {

const char* const kUnknownError = "An unknown decompression error occurred";

// Deflate codes at most 1032 bytes in one (a run of matches of the longest length).
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// Longest chunk read into memory: ancillary chunks (texts, profiles) are small in real files.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t(8) << 20;
// Most ancillary chunks kept (texts, unknown chunks, sPLT): libpng's own default.
constexpr png_uint_32 kMaxAncillaryChunks = 1000;
// Ancillary chunks the loader has no use for (it reads tRNS and pHYs only), each name with its
// terminating zero as libpng wants them.
const png_byte kUnusedChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0sCAL\0sBIT\0"
                                 "sPLT\0sRGB\0tEXt\0tIME\0zTXt";

loader::decoder_state& state_of(png_structp png)
{
    return *static_cast<loader::decoder_state*>(png_get_error_ptr(png));
}

bool contains_ignoring_case(const char* text, const char* word)
{
    for (; *text; ++text) {
        std::size_t i = 0;
        while (word[i] && text[i] &&
               std::tolower(static_cast<unsigned char>(text[i])) ==
                   std::tolower(static_cast<unsigned char>(word[i])))
            ++i;
        if (!word[i])
            return true;
    }
    return false;
}

// Stores the codec's error. Every C++ object made here is gone before error_callback jumps.
void record_codec_error(png_structp png, png_const_charp message) noexcept
{
    loader::decoder_state& state = state_of(png);
    const char* text = message ? message : "";
    if (contains_ignoring_case(text, "out of memory"))
        state.store.set_bad_alloc();
    else
        state.store.store_new<decompression_failure>(text);
}

[[noreturn]] void error_callback(png_structp png, png_const_charp message)
{
    record_codec_error(png, message);
    std::longjmp(state_of(png).jump, 1);
}

// Warnings are dropped.
void warning_callback(png_structp, png_const_charp) {}

// Reads length bytes from the source; anything short of that, or an exception, is stored.
void fill(png_structp png, png_bytep data, std::size_t length) noexcept
{
    loader::decoder_state& state = state_of(png);
    auto* source = static_cast<imagexx::source*>(png_get_io_ptr(png));
    std::size_t delivered = 0;
    try {
        delivered = source->read(reinterpret_cast<char*>(data), length);
    } catch (...) {
        state.store.store_current();
        return;
    }
    if (delivered < length)
        state.store.store_new<imagexx::iterator_range_depleted>();
}

void read_data(png_structp png, png_bytep data, std::size_t length)
{
    fill(png, data, length);
    loader::decoder_state& state = state_of(png);
    if (state.store.has_stored())
        std::longjmp(state.jump, 1);
}

// A null result makes libpng raise its own out-of-memory error.
png_voidp tracked_malloc(png_structp png, png_alloc_size_t size)
{
    auto* blocks = static_cast<std::unordered_set<void*>*>(png_get_mem_ptr(png));
    void* block = std::malloc(size);
    if (!block)
        return nullptr;
    try {
        blocks->insert(block);
    } catch (...) {
        std::free(block);
        return nullptr;
    }
    return block;
}

void tracked_free(png_structp png, png_voidp block)
{
    if (!block)
        return;
    static_cast<std::unordered_set<void*>*>(png_get_mem_ptr(png))->erase(block);
    std::free(block);
}

}  // namespace

loader::decoder_state::decoder_state()
    : store(imagexx::exception_store::hold(decompression_failure(kUnknownError)))
{}

loader::decoder_state::~decoder_state()
{
    release();
    for (void* block : blocks)
        std::free(block);
}

void loader::decoder_state::release() noexcept
{
    if (png)
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    png = nullptr;
    info = nullptr;
    source = nullptr;
}

loader::loader() : m_state(std::make_unique<decoder_state>()) {}

loader::~loader() = default;

void loader::set_bounds(const imagexx::decode_bounds& bounds)
{
    m_bounds = bounds;
}

void loader::read_header(imagexx::source& src)
{
    decoder_state& s = *m_state;

    png_structp png = nullptr;
    s.guarded([&s, &png] {
        png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &s, error_callback, warning_callback, &s.blocks,
                                       tracked_malloc, tracked_free);
    });
    if (!png)
        throw imagexx::bad_allocation();
    png_infop info = nullptr;
    try {
        s.guarded([png, &info] { info = png_create_info_struct(png); });
    } catch (...) {
        info = nullptr;
    }
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw imagexx::bad_allocation();
    }
    s.release();
    s.png = png;
    s.info = info;

    try {
        s.source = &src;
        // No chunk can be longer than the file: libpng allocates a chunk's declared length before
        // reading it, so a forged length must not ask for more than the bytes there are.
        const std::size_t fileBytes = src.remaining();
        const png_alloc_size_t chunkLimit =
            fileBytes == SIZE_MAX ? kMaxChunkBytes : std::min<png_alloc_size_t>(kMaxChunkBytes, fileBytes);
        s.guarded([&s, &src, chunkLimit] {
            png_set_read_fn(s.png, &src, read_data);
            png_set_user_limits(s.png, imagexx::raster_details::max_side, imagexx::raster_details::max_side);
            png_set_chunk_malloc_max(s.png, chunkLimit);
            png_set_chunk_cache_max(s.png, kMaxAncillaryChunks);
            // Texts, profiles and the other ancillary chunks are read whole into memory at
            // whatever length they declare; nothing here uses them, so they are passed over.
            png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
            png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, kUnusedChunks,
                                        int(sizeof kUnusedChunks / 5));
        });

        png_uint_32 width = 0;
        png_uint_32 height = 0;
        int bitDepth = 0;
        int colourType = 0;
        int interlace = 0;
        bool transparency = false;
        s.guarded([&] {
            png_read_info(s.png, s.info);
            png_get_IHDR(s.png, s.info, &width, &height, &bitDepth, &colourType, &interlace, nullptr,
                         nullptr);
            transparency = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
        });

        using details_t = imagexx::raster_details;
        details_t details;
        const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
        if ((colourType & PNG_COLOR_MASK_COLOR) != 0)
            details.format = alpha ? details_t::rgba : details_t::rgb;
        else
            details.format = alpha ? details_t::grey_alpha : details_t::grey;
        details.width = width;
        details.height = height;
        png_uint_32 xPerMetre = 0;
        png_uint_32 yPerMetre = 0;
        s.guarded([&] {
            xPerMetre = png_get_x_pixels_per_meter(s.png, s.info);
            yPerMetre = png_get_y_pixels_per_meter(s.png, s.info);
        });
        details.physical_width = xPerMetre == 0 ? 0.0 : double(width) * 1000.0 / double(xPerMetre);
        details.physical_height = yPerMetre == 0 ? 0.0 : double(height) * 1000.0 / double(yPerMetre);
        if (!details.within_limits())
            throw decompression_failure(imagexx::raster_details::too_large_details);
        // Counted at the size the rows decode to (palette and low-bit samples widen to 8 bits
        // a channel), before anything is allocated for them; an interlaced image is decoded
        // whole into a buffer of its own first.
        const std::uint64_t rasterBytes = std::uint64_t(details.row_bytes()) * details.height;
        const std::uint64_t extra = interlace != PNG_INTERLACE_NONE ? rasterBytes : 0;
        if (const char* passed = details.passed_bound(m_bounds, extra))
            throw decompression_failure(passed);
        // The rows arrive deflated, which packs at most kMaxDeflateRatio bytes into one: refuse a
        // header the rest of the file cannot fill before anything is allocated for it.
        std::size_t storedRowBytes = 0;
        s.guarded([&s, &storedRowBytes] { storedRowBytes = png_get_rowbytes(s.png, s.info); });
        const std::size_t left = src.remaining();
        const std::uint64_t filtered = (std::uint64_t(storedRowBytes) + 1) * height;
        if (left != SIZE_MAX && filtered / kMaxDeflateRatio > left)
            throw decompression_failure("The file is too short for the image its header declares");

        s.guarded([&s] { png_set_strip_16(s.png); });
        s.guarded([&s] { png_set_packing(s.png); });
        if (colourType == PNG_COLOR_TYPE_PALETTE)
            s.guarded([&s] { png_set_palette_to_rgb(s.png); });
        if ((colourType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth < 8)
            s.guarded([&s] { png_set_expand_gray_1_2_4_to_8(s.png); });
        if (details.format == details_t::grey_alpha || details.format == details_t::rgba)
            s.guarded([&s] { png_set_tRNS_to_alpha(s.png); });
        int passes = 1;
        s.guarded([&s, &passes] { passes = png_set_interlace_handling(s.png); });

        // The rows are sized from the format: make sure libpng's transformed rows agree.
        std::size_t rowBytes = 0;
        s.guarded([&s, &rowBytes] {
            png_read_update_info(s.png, s.info);
            rowBytes = png_get_rowbytes(s.png, s.info);
        });
        if (rowBytes != details.row_bytes())
            throw decompression_failure("The decoded row size does not match the pixel format");

        s.details = details;
        s.passes = passes;
    } catch (...) {
        s.release();
        throw;
    }
}

const imagexx::raster_details& loader::details() const
{
    if (!m_state->png)
        throw imagexx::load_order_error();
    return m_state->details;
}

void loader::read_rows(imagexx::source& src, imagexx::row_sink& sink)
{
    decoder_state& s = *m_state;
    if (!s.png)
        throw imagexx::load_order_error();
    // Released on every way out, also when decoding fails.
    struct releaser {
        decoder_state& state;
        ~releaser() { state.release(); }
    } release{s};

    s.source = &src;
    s.guarded([&s, &src] { png_set_read_fn(s.png, &src, read_data); });
    const std::size_t rowBytes = s.details.row_bytes();
    const std::size_t height = s.details.height;
    sink.expect(rowBytes * height);
    if (s.passes != 1) {
        std::vector<png_byte> image(rowBytes * height);
        std::vector<png_bytep> rows(height);
        for (std::size_t y = 0; y < height; ++y)
            rows[y] = image.data() + y * rowBytes;
        s.guarded([&s, &rows] { png_read_image(s.png, rows.data()); });
        sink.append(image.data(), image.size());
    } else {
        std::vector<png_byte> row(rowBytes);
        for (std::size_t y = 0; y < height; ++y) {
            png_bytep rowPointer = sink.row_target(rowBytes);
            if (!rowPointer)
                rowPointer = row.data();
            s.guarded([&s, rowPointer] { png_read_row(s.png, rowPointer, nullptr); });
            sink.append(rowPointer, rowBytes);
        }
    }
}

}  // namespace pngxx
}  // namespace OrvalisSDK
