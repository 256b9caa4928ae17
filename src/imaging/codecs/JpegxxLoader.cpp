#include "imaging/codecs/JpegxxLoader.h"

#include "core/memory/CLoadAllowance.h"
#include "imaging/codecs/ImagexxExceptionStore.h"
#include "imaging/codecs/ImagexxGuardedCall.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace OrvalisSDK {
namespace jpegxx {

exception::~exception() = default;

decompression_failure::decompression_failure(const std::string& details)
    : decompression_failure("The JPEG codec failed to decompress the encoded raster data", details)
{}

decompression_failure::decompression_failure(const char* message, const std::string& details)
    : auto_exception_impl(message, details)
{}

cmyk_colorspace_limitation::cmyk_colorspace_limitation()
    : auto_exception_impl("CMYK JPEG images are not supported.",
                          "The jpegxx library does not support CMYK JPEG images.")
{}

namespace {

const char* const kUnknownError = "An unknown decompression error occurred";

[[noreturn]] void throw_unknown_error()
{
    throw decompression_failure(kUnknownError);
}

}  // namespace

// Everything libjpeg sees of a loader. The callbacks find it through client_data.
struct loader::decoder_state {
    explicit decoder_state(std::size_t bufferSize);
    ~decoder_state() { jpeg_destroy_decompress(&cinfo); }  // safe on a never-created object
    decoder_state(const decoder_state&) = delete;
    decoder_state& operator=(const decoder_state&) = delete;

    template <class Call>
    void guarded(const Call& call)
    {
        imagexx::guarded_call(jump, store, call);
    }

    imagexx::basic_exception_store store;
    std::jmp_buf jump;
    std::vector<JOCTET> buffer;
    imagexx::source* source = nullptr;
    // The decoding work is charged to the load's allowance; outside a load, to one of the
    // decode's own, so a single image is bounded all the same.
    CLoadAllowance ownAllowance;
    CLoadAllowance* allowance;
    int chargedScan = 0;  // the last scan whose work was charged
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr input{};
    jpeg_progress_mgr progress{};
};

namespace {

loader::decoder_state& state_of(j_common_ptr cinfo)
{
    return *static_cast<loader::decoder_state*>(cinfo->client_data);
}

loader::decoder_state& state_of(j_decompress_ptr cinfo)
{
    return *static_cast<loader::decoder_state*>(cinfo->client_data);
}

// Stores the codec's error. Every C++ object made here is gone before error_exit jumps.
void record_codec_error(j_common_ptr cinfo) noexcept
{
    loader::decoder_state& state = state_of(cinfo);
    if (cinfo->err->msg_code == JERR_OUT_OF_MEMORY) {
        state.store.set_bad_alloc();
        return;
    }
    char text[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, text);
    state.store.store_new<decompression_failure>(text);
}

[[noreturn]] void error_exit(j_common_ptr cinfo)
{
    record_codec_error(cinfo);
    std::longjmp(state_of(cinfo).jump, 1);
}

// Warnings that mean the data is damaged or missing: libjpeg would fill the gap with grey
// and go on, so a cut-off file would pass for a whole image.
bool is_damage_warning(int code)
{
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL: return true;
    default: return false;
    }
}

// Damage warnings fail the decode like errors; other warnings and trace messages are dropped.
void emit_message(j_common_ptr cinfo, int level)
{
    if (level < 0 && is_damage_warning(cinfo->err->msg_code))
        error_exit(cinfo);
}

// Each scan of a progressive file passes over the blocks of its components again: a file of
// endless tiny scans would cost time without bound. Real files have about ten.
constexpr int kMaxProgressiveScans = 256;
const char* const kDecodingWork = "decoding the images would pass over";

// Bytes of coefficients the current scan passes over: 64 two-byte values a block of each of
// its components, whatever size the image is decoded at.
std::uint64_t scan_coefficient_bytes(const jpeg_decompress_struct& cinfo)
{
    std::uint64_t blocks = 0;
    for (int c = 0; c < cinfo.comps_in_scan && c < MAX_COMPS_IN_SCAN; ++c)
        if (const jpeg_component_info* component = cinfo.cur_comp_info[c])
            blocks += std::uint64_t(component->width_in_blocks) * component->height_in_blocks;
    return blocks * DCTSIZE2 * sizeof(JCOEF);
}

[[noreturn]] void stop_decoding(j_common_ptr cinfo, const char* details)
{
    state_of(cinfo).store.store_new<decompression_failure>(details);
    std::longjmp(state_of(cinfo).jump, 1);
}

// Called before every row of every scan is read, and before every output row: each scan's work
// is charged before its first row is decoded, and the decode stops at the first scan that does
// not fit what the load may still spend.
void progress_monitor(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    const jpeg_decompress_struct& decompress = *reinterpret_cast<j_decompress_ptr>(cinfo);
    loader::decoder_state& state = state_of(cinfo);
    if (decompress.input_scan_number == state.chargedScan)
        return;
    if (decompress.input_scan_number > kMaxProgressiveScans)
        stop_decoding(cinfo, "The file has too many progressive scans");
    state.chargedScan = decompress.input_scan_number;
    if (!state.allowance->Charge(CLoadAllowance::Kind::decode, scan_coefficient_bytes(decompress),
                                 kDecodingWork))
        stop_decoding(cinfo, imagexx::raster_details::beyond_work_details);
}

// Bytes the scans of an image must take at least: a Huffman code is at least one bit per
// 8 x 8 block; arithmetic coding can go well below one.
std::uint64_t least_coded_bytes(const jpeg_decompress_struct& cinfo)
{
    std::uint64_t blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
        blocks += std::uint64_t(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks;
    return cinfo.arith_code ? blocks / 512 : blocks / 8;
}

// Bytes of the coefficient buffer a file of several scans (progressive ones) is decoded through:
// the whole image's, at its stored size whatever the scale.
std::uint64_t whole_image_coefficient_bytes(const jpeg_decompress_struct& cinfo)
{
    if (!cinfo.progressive_mode && cinfo.comps_in_scan >= cinfo.num_components)
        return 0;
    std::uint64_t blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
        blocks += std::uint64_t(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks;
    return blocks * DCTSIZE2 * sizeof(JCOEF);
}

void init_source(j_decompress_ptr cinfo)
{
    jpeg_source_mgr& input = state_of(cinfo).input;
    input.next_input_byte = nullptr;
    input.bytes_in_buffer = 0;
}

// FALSE makes the libjpeg call return without data; the guarded call then throws what the
// store holds.
boolean fill_input_buffer(j_decompress_ptr cinfo)
{
    loader::decoder_state& state = state_of(cinfo);
    if (state.store.has_stored())
        return FALSE;
    std::size_t n = 0;
    try {
        n = state.source->read(reinterpret_cast<char*>(state.buffer.data()), state.buffer.size());
    } catch (...) {
        state.store.store_current();
        return FALSE;
    }
    if (n == 0) {
        state.store.store_new<imagexx::iterator_range_depleted>();
        return FALSE;
    }
    state.input.next_input_byte = state.buffer.data();
    state.input.bytes_in_buffer = std::min(n, state.buffer.size());
    return TRUE;
}

// A short skip is not reported here: the next read runs dry instead.
void skip_input_data(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    loader::decoder_state& state = state_of(cinfo);
    jpeg_source_mgr& input = state.input;
    const std::size_t n = static_cast<std::size_t>(count);
    if (state.store.has_stored()) {
        input.bytes_in_buffer = 0;
        return;
    }
    if (n < input.bytes_in_buffer) {
        input.next_input_byte += n;
        input.bytes_in_buffer -= n;
        return;
    }
    const std::size_t remainder = n - input.bytes_in_buffer;
    input.bytes_in_buffer = 0;
    try {
        state.source->skip(remainder);
    } catch (...) {
        state.store.store_current();
    }
}

void term_source(j_decompress_ptr) {}

double millimetres_per_unit(int densityUnit)
{
    switch (densityUnit) {
    case 1:  // dots per inch
        return 25.4;
    case 2:  // dots per centimetre
        return 10.0;
    default: return 0.0;
    }
}

double physical_size(JDIMENSION pixels, unsigned density, double mmPerUnit)
{
    return density == 0 ? 0.0 : double(pixels) / double(density) * mmPerUnit;
}

}  // namespace

loader::decoder_state::decoder_state(std::size_t bufferSize)
    : store(imagexx::exception_store::hold(decompression_failure(kUnknownError))),
      buffer(std::max<std::size_t>(bufferSize, 1)),
      allowance(CLoadAllowance::Current() ? CLoadAllowance::Current() : &ownAllowance)
{
    cinfo.err = jpeg_std_error(&errors);
    errors.error_exit = error_exit;
    errors.emit_message = emit_message;
    progress.progress_monitor = progress_monitor;
    cinfo.client_data = this;  // kept by jpeg_create_decompress
    input.init_source = init_source;
    input.fill_input_buffer = fill_input_buffer;
    input.skip_input_data = skip_input_data;
    input.resync_to_restart = jpeg_resync_to_restart;
    input.term_source = term_source;
}

loader::loader(std::size_t bufferSize) : m_bufferSize(std::max<std::size_t>(bufferSize, 1)) {}

loader::~loader() = default;

void loader::set_bounds(const imagexx::decode_bounds& bounds)
{
    m_bounds = bounds;
}

void loader::read_header(imagexx::source& src)
{
    if (m_state)
        throw imagexx::load_order_error();
    // Held locally until the header is good: any failure releases it.
    std::unique_ptr<decoder_state> state = std::make_unique<decoder_state>(m_bufferSize);
    decoder_state& s = *state;
    s.source = &src;
    s.guarded([&s] { jpeg_create_decompress(&s.cinfo); });
    s.cinfo.src = &s.input;
    s.cinfo.progress = &s.progress;  // after creation, which clears the object
    // Whole-image coefficient buffers (progressive files) stay within the raster limit; the
    // bounds hold them to what the caller has left while the decode lasts.
    s.cinfo.mem->max_memory_to_use = static_cast<long>(imagexx::raster_details::max_bytes);

    int result = JPEG_SUSPENDED;
    s.guarded([&s, &result] {
        result = jpeg_read_header(&s.cinfo, TRUE);
        if (result == JPEG_HEADER_OK)
            jpeg_calc_output_dimensions(&s.cinfo);
    });
    if (result != JPEG_HEADER_OK)
        throw_unknown_error();

    const int components = s.cinfo.output_components;
    if (components == 4)
        throw cmyk_colorspace_limitation();
    // Rows are sized from the format: only 1 and 3 components fit one.
    if (components != 1 && components != 3)
        throw decompression_failure("Unsupported number of colour components: " + std::to_string(components));

    imagexx::raster_details details;
    details.format = components == 3 ? imagexx::raster_details::rgb : imagexx::raster_details::grey;
    // The density counts the pixels of the image as stored, whatever size it is decoded at.
    const double mmPerUnit = millimetres_per_unit(s.cinfo.density_unit);
    details.physical_width = physical_size(s.cinfo.image_width, s.cinfo.X_density, mmPerUnit);
    details.physical_height = physical_size(s.cinfo.image_height, s.cinfo.Y_density, mmPerUnit);
    // An image past the limits or the bounds is decoded at 1/2, 1/4 or 1/8 of its size where that
    // brings it within: libjpeg scales while decoding, so the whole size is never allocated.
    const std::uint64_t coefficients = whole_image_coefficient_bytes(s.cinfo);
    const char* passed = nullptr;
    for (unsigned denominator = 1; denominator <= 8; denominator *= 2) {
        if (denominator > 1) {
            s.cinfo.scale_num = 1;
            s.cinfo.scale_denom = denominator;
            s.guarded([&s] { jpeg_calc_output_dimensions(&s.cinfo); });
        }
        details.width = s.cinfo.output_width;
        details.height = s.cinfo.output_height;
        passed = details.within_limits() ? details.passed_bound(m_bounds, coefficients)
                                         : imagexx::raster_details::too_large_details;
        if (!passed)
            break;
    }
    if (passed)
        throw decompression_failure(passed);
    // A header may declare any size: refuse one that the rest of the file cannot code before
    // anything is allocated for it.
    const std::size_t left = src.remaining();
    if (left != SIZE_MAX && std::uint64_t(left) + s.input.bytes_in_buffer < least_coded_bytes(s.cinfo))
        throw decompression_failure("The file is too short for the image its header declares");

    m_details = details;
    m_state = std::move(state);
}

const imagexx::raster_details& loader::details() const
{
    if (!m_state)
        throw imagexx::load_order_error();
    return m_details;
}

void loader::read_rows(imagexx::source& src, imagexx::row_sink& sink)
{
    if (!m_state)
        throw imagexx::load_order_error();
    // Released on every way out, also when decoding fails.
    const std::unique_ptr<decoder_state> state = std::move(m_state);
    decoder_state& s = *state;
    s.source = &src;

    boolean started = FALSE;
    s.guarded([&s, &started] { started = jpeg_start_decompress(&s.cinfo); });
    const std::size_t rowBytes = m_details.row_bytes();
    if (!started || s.cinfo.output_width != m_details.width ||
        std::size_t(s.cinfo.output_components) != m_details.channels())
        throw_unknown_error();

    sink.expect(rowBytes * m_details.height);
    std::vector<JSAMPLE> row(rowBytes);
    for (std::size_t y = 0; y < m_details.height; ++y) {
        JSAMPROW rowPointer = sink.row_target(rowBytes);
        if (!rowPointer)
            rowPointer = row.data();
        JDIMENSION rows = 0;
        s.guarded([&s, &rows, &rowPointer] { rows = jpeg_read_scanlines(&s.cinfo, &rowPointer, 1); });
        if (rows != 1)
            throw_unknown_error();
        sink.append(rowPointer, rowBytes);
    }

    boolean finished = FALSE;
    s.guarded([&s, &finished] { finished = jpeg_finish_decompress(&s.cinfo); });
    if (!finished)
        throw_unknown_error();
}

}  // namespace jpegxx
}  // namespace OrvalisSDK
