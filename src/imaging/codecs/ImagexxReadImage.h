#pragma once
// The two-pass read every image loader offers over a byte range: the header from one
// iterator_source, the raster from a second that continues where the first stopped.

#include "imaging/codecs/ImagexxRasterDetails.h"
#include "imaging/codecs/ImagexxSource.h"

namespace OrvalisSDK {
namespace imagexx {

// Reads [begin, end) with decoder (any loader with read_header, details and read_raster):
// appends the raster to out and returns its details.
template <class Loader, class OutputIterator>
raster_details read_image(Loader& decoder, iterator_source::iterator begin, iterator_source::iterator end,
                          OutputIterator out)
{
    iterator_source::iterator position = begin;
    iterator_source headerSource(position, end);
    decoder.read_header(headerSource);
    const raster_details details = decoder.details();
    iterator_source rasterSource(position, end);
    decoder.read_raster(rasterSource, out);
    return details;
}

}  // namespace imagexx
}  // namespace OrvalisSDK
