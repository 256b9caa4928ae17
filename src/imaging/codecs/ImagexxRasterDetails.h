#pragma once
// What a loader learns from an image's header: pixel format, size in pixels and physical
// size. The raster itself is rows top to bottom, each width x channels interleaved 8-bit
// samples (grey(, alpha) or R, G, B(, A)), without padding. The decode limits keep a header
// from asking for more than a canvas could ever hold.

#include <cstddef>
#include <cstdint>

namespace OrvalisSDK {
namespace imagexx {

// What one decode may make, on top of the decode limits: a raster side, the raster's bytes, and
// the bytes of whatever whole-image buffer the codec holds while it decodes (a progressive
// JPEG's coefficients, at the stored size whatever the scale; an interlaced PNG's second raster).
// The raster stays after the decode; the buffer goes when it ends, so the caller may bound it
// apart. 0: no bound; max_buffer_bytes 0: max_bytes bounds the raster and the buffer together.
struct decode_bounds {
    std::size_t max_side = 0;
    std::uint64_t max_bytes = 0;
    std::uint64_t max_buffer_bytes = 0;
};

struct raster_details {
    enum pixel_format { grey = 0, grey_alpha = 1, rgb = 2, rgba = 3 };

    // Largest side and largest raster (bytes) a loader decodes; the canvas limits.
    static constexpr std::size_t max_side = std::size_t(1) << 18;
    static constexpr std::size_t max_bytes = std::size_t(1) << 31;
    // The details a codec's decompression_failure carries for a raster beyond the limits.
    static constexpr const char* too_large_details = "The image is larger than the decoder accepts";
    // The details for a raster past decode_bounds::max_side, and past max_bytes or max_buffer_bytes.
    static constexpr const char* beyond_side_details = "The image is larger than the side it may have";
    static constexpr const char* beyond_bytes_details =
        "The image needs more memory than its decode may take";
    // The details for a decode stopped by the decoding work its load may still spend.
    static constexpr const char* beyond_work_details =
        "The image takes more decoding work than its load may spend";

    int format = rgb;
    std::size_t width = 0;
    std::size_t height = 0;
    double physical_width = 0.0;  // millimetres, 0 when unknown
    double physical_height = 0.0;

    // 1, 2, 3 or 4 for grey, grey_alpha, rgb, rgba; any other format counts as 3.
    std::size_t channels() const;
    // Bytes of one raster row.
    std::size_t row_bytes() const { return width * channels(); }
    // Whether a raster of this size stays within the decode limits (no product overflows).
    bool within_limits() const;
    // Which of bounds a raster of this size passes, its decode also holding extra_bytes for a
    // while: null when none, else the matching details text. Call only within the decode limits.
    const char* passed_bound(const decode_bounds& bounds, std::uint64_t extra_bytes) const;
};

}  // namespace imagexx
}  // namespace OrvalisSDK
