#pragma once
// ImageLoader: the image decoder interface seen outside the imaging layer. Load turns the
// whole bytes of one file into a new 8-bit canvas (its width, height and channel count,
// tagged sRGB) or, for any failure at all, an empty CPtr and what kind of failure it was.
// Bounds may hold the decode to a side and to the bytes it takes: a JPEG past them is decoded
// at a fraction of its size where that brings it within, any other image is refused. A JPEG's
// decoding work (every scan passes over its blocks) is charged to the load's allowance.
// Implementations keep no state, so one loader may serve several threads.

#include "core/memory/CPtr.h"
#include "imaging/canvas/CCanvasU8.h"
#include "imaging/codecs/ImagexxRasterDetails.h"
#include "imaging/codecs/ImagexxRowSink.h"
#include "imaging/codecs/ImagexxSource.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OrvalisSDK {

class ImageLoader {
public:
    // Why Load gave no canvas.
    // beyond_side and beyond_bytes: past the bounds the caller gave. beyond_work: the decode would
    // pass the decoding work the load may spend (CLoadAllowance, kind decode; the allowance keeps
    // the refusal's words); outside a load, the work one load may spend bounds each decode alone.
    enum class Failure {
        none,
        not_decodable,
        too_large,
        out_of_memory,
        beyond_side,
        beyond_bytes,
        beyond_work
    };

    virtual ~ImageLoader();
    CPtr<CCanvasU8> Load(const std::vector<uint8_t>& bytes);
    CPtr<CCanvasU8> Load(const std::vector<uint8_t>& bytes, Failure& failure);
    CPtr<CCanvasU8> Load(const std::vector<uint8_t>& bytes, const imagexx::decode_bounds& bounds,
                         Failure& failure);
    // As above; details receives the codec's own words on what it could not decode (empty when
    // it gave none).
    CPtr<CCanvasU8> Load(const std::vector<uint8_t>& bytes, const imagexx::decode_bounds& bounds,
                         Failure& failure, std::string& details);

protected:
    // The codec's decode of the bytes; throws what the codec or the allocation throws.
    virtual CPtr<CCanvasU8> Decode(const std::vector<uint8_t>& bytes,
                                   const imagexx::decode_bounds& bounds) = 0;

    // Decodes bytes with a codec loader held to bounds: the header from one iterator_source, the raster
    // from a second that continues where the first stopped, decoded straight into the rows
    // of a new canvas (no intermediate copy of the raster), which is tagged sRGB. Codec
    // exceptions propagate; a canvas that cannot be allocated throws bad_alloc.
    template <class Decoder>
    static CPtr<CCanvasU8> DecodeToCanvas(Decoder& decoder, const std::vector<uint8_t>& bytes,
                                          const imagexx::decode_bounds& bounds)
    {
        decoder.set_bounds(bounds);
        imagexx::iterator_source::iterator position = bytes.begin();
        imagexx::iterator_source headerSource(position, bytes.end());
        decoder.read_header(headerSource);
        CanvasWriter writer(decoder.details());
        imagexx::iterator_source rasterSource(position, bytes.end());
        decoder.read_rows(rasterSource, writer);
        return writer.Finish();
    }

private:
    // Receives decoded rows into a canvas of the raster's size, holding its write access;
    // throws bad_alloc when the canvas cannot be allocated.
    class CanvasWriter : public imagexx::row_sink {
    public:
        explicit CanvasWriter(const imagexx::raster_details& details);
        // The canvas row being filled, so whole rows are decoded in place.
        unsigned char* row_target(std::size_t n) override;
        void append(const unsigned char* bytes, std::size_t n) override;
        // The canvas, tagged sRGB, once every byte of the raster has arrived; else empty.
        CPtr<CCanvasU8> Finish();

    private:
        CPtr<CCanvasU8> m_canvas;
        CPtr<CCanvasDataAccessor> m_access;
        std::size_t m_rowBytes = 0;
        std::size_t m_height = 0;
        std::size_t m_row = 0;     // row being filled
        std::size_t m_column = 0;  // bytes of it filled
        bool m_overflow = false;
    };
};

}  // namespace OrvalisSDK
