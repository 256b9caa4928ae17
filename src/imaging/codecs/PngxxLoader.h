#pragma once
// pngxx::loader: PNG decoding through libpng with our own error, warning, read and memory
// functions. Call order: read_header, details, read_raster; read_header may be repeated
// (it starts over). The loader owns the libpng structures from read_header until the raster
// has been read or a step has failed, and every block libpng allocates, so blocks abandoned
// by a jump out of libpng are freed with the loader. One loader belongs to one thread.

#include "imaging/codecs/ImagexxExceptions.h"
#include "imaging/codecs/ImagexxRasterDetails.h"
#include "imaging/codecs/ImagexxReadImage.h"
#include "imaging/codecs/ImagexxRowSink.h"
#include "imaging/codecs/ImagexxSource.h"

#include <memory>

namespace OrvalisSDK {
namespace pngxx {

// Marker base: catches every failure of the PNG codec.
class exception {
public:
    virtual ~exception();
};

class decompression_failure
    : public imagexx::auto_exception_impl<decompression_failure, imagexx::decompression_failure>,
      public pngxx::exception {
public:
    explicit decompression_failure(const std::string& details);
};

class loader {
public:
    loader();
    ~loader();
    loader(const loader&) = delete;
    loader& operator=(const loader&) = delete;

    // The bounds the headers read from now on are held to (none at first).
    void set_bounds(const imagexx::decode_bounds& bounds);
    // Reads the header, fills the details and sets up the transformations to 8-bit
    // samples. Releases any earlier structures once the new ones exist. An image past the
    // bounds, counted at the size it decodes to, is a decompression_failure whose details
    // name the bound.
    void read_header(imagexx::source& src);
    // Valid from read_header until the raster has been read; load_order_error otherwise.
    const imagexx::raster_details& details() const;
    // Decodes every row and appends it to out. The structures are released afterwards,
    // also on failure.
    template <class OutputIterator>
    void read_raster(imagexx::source& src, OutputIterator out)
    {
        imagexx::iterator_row_sink<OutputIterator> sink(out);
        read_rows(src, sink);
    }
    // read_raster into a sink.
    void read_rows(imagexx::source& src, imagexx::row_sink& sink);

    struct decoder_state;

private:
    std::unique_ptr<decoder_state> m_state;
    imagexx::decode_bounds m_bounds;
};

// Decodes the PNG in [begin, end): header from one iterator_source, raster from a second
// that continues where the first stopped. Appends the raster to out; returns its details.
template <class OutputIterator>
imagexx::raster_details ReadPngImage(imagexx::iterator_source::iterator begin,
                                     imagexx::iterator_source::iterator end, OutputIterator out)
{
    loader decoder;
    return imagexx::read_image(decoder, begin, end, out);
}

}  // namespace pngxx
}  // namespace OrvalisSDK
