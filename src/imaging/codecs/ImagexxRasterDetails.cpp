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

}  // namespace imagexx
}  // namespace OrvalisSDK
