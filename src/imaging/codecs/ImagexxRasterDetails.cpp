#include "imaging/codecs/ImagexxRasterDetails.h"

namespace OrvalisSDK {
namespace imagexx {

std::size_t raster_details::channels() const
{
    switch (format) {
    case grey: return 1;
    case grey_alpha: return 2;
    case rgba: return 4;
    default: return 3;
    }
}

bool raster_details::within_limits() const
{
    // Both sides are bounded first, so the products below cannot overflow.
    if (width > max_side || height > max_side)
        return false;
    return width * height * channels() <= max_bytes;
}

const char* raster_details::passed_bound(const decode_bounds& bounds, std::uint64_t extra_bytes) const
{
    if (bounds.max_side != 0 && (width > bounds.max_side || height > bounds.max_side))
        return beyond_side_details;
    // Within the decode limits the raster stays below 2^31 bytes; extra bytes are the codec's
    // own, bounded the same way, so the sum cannot overflow.
    const std::uint64_t raster = std::uint64_t(width) * height * channels();
    const bool apart = bounds.max_buffer_bytes != 0;
    const std::uint64_t bounded = apart ? raster : raster + extra_bytes;
    if ((bounds.max_bytes != 0 && bounded > bounds.max_bytes) ||
        (apart && extra_bytes > bounds.max_buffer_bytes))
        return beyond_bytes_details;
    return nullptr;
}

}  // namespace imagexx
}  // namespace OrvalisSDK
