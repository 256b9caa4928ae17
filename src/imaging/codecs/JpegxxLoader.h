#pragma once
// jpegxx::loader: JPEG decoding through libjpeg with our own error and source managers.
// Call order: read_header, details, read_raster. The loader owns its decoder state (the
// libjpeg decompression object, the input buffer, the exception store) from read_header
// until the raster has been read or a step has failed; one loader belongs to one thread.
// Failures are exceptions only (see ImagexxExceptions.h and the codec's own below).

#include "imaging/codecs/ImagexxExceptions.h"
#include "imaging/codecs/ImagexxRasterDetails.h"
#include "imaging/codecs/ImagexxReadImage.h"
#include "imaging/codecs/ImagexxRowSink.h"
#include "imaging/codecs/ImagexxSource.h"

#include <cstddef>
#include <memory>

namespace OrvalisSDK {
namespace jpegxx {

// Marker base: catches every failure of the JPEG codec.
class exception {
public:
    virtual ~exception();
};

class decompression_failure
    : public imagexx::auto_exception_impl<decompression_failure, imagexx::decompression_failure>,
      public jpegxx::exception {
public:
    explicit decompression_failure(const std::string& details);

protected:
    decompression_failure(const char* message, const std::string& details);
};

// CMYK and YCCK files decode to four channels, which no raster format carries.
class cmyk_colorspace_limitation
    : public imagexx::auto_exception_impl<cmyk_colorspace_limitation, jpegxx::decompression_failure> {
public:
    cmyk_colorspace_limitation();
};

class loader {
public:
    // bufferSize: bytes asked of the source at a time (0 is taken as 1).
    explicit loader(std::size_t bufferSize);
    ~loader();
    loader(const loader&) = delete;
    loader& operator=(const loader&) = delete;

    // The bounds the headers read from now on are held to (none at first).
    void set_bounds(const imagexx::decode_bounds& bounds);
    // Reads the header and fills the details. load_order_error when a header has been read
    // and its raster not yet; cmyk_colorspace_limitation for four-channel output. An image
    // past the bounds or the decode limits is decoded at the largest of 1/2, 1/4 and 1/8 of its
    // size that is within them (the details give that size); where none is, a
    // decompression_failure whose details name the limit or bound passed.
    void read_header(imagexx::source& src);
    // Valid from read_header until the raster has been read; load_order_error otherwise.
    const imagexx::raster_details& details() const;
    // Decodes every row and appends it to out. The decoder state is released afterwards,
    // also on failure. Each scan's work (64 two-byte coefficients a block of its components) is
    // charged to the current load's allowance (CLoadAllowance, kind decode), or outside a load to
    // an allowance of this decode's own, before it is decoded: a scan that does not fit stops the
    // decode with a decompression_failure whose details are raster_details::beyond_work_details.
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
    std::size_t m_bufferSize;
    imagexx::decode_bounds m_bounds;
    std::unique_ptr<decoder_state> m_state;
    imagexx::raster_details m_details;
};

// Decodes the JPEG in [begin, end): header from one iterator_source, raster from a second
// that continues where the first stopped. Appends the raster to out; returns its details.
template <class OutputIterator>
imagexx::raster_details ReadJpegImage(imagexx::iterator_source::iterator begin,
                                      imagexx::iterator_source::iterator end, OutputIterator out,
                                      std::size_t bufferSize)
{
    loader decoder(bufferSize);
    return imagexx::read_image(decoder, begin, end, out);
}

}  // namespace jpegxx
}  // namespace OrvalisSDK
