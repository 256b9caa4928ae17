/*
 * Turns encoded image bytes into a canvas and reports failures as a Failure value. The shorter
 * Load overloads pass down to the last one, which calls the virtual Decode and translates what it
 * throws. CanvasWriter is the receiving end of a decode: it allocates the canvas, takes rows in
 * order from the top and hands the canvas over in Finish only if the raster is complete.
 */
#include "imaging/codecs/ImageLoader.h"

#include "imaging/codecs/ImagexxExceptions.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace OrvalisSDK {

namespace {
constexpr int kProfileNone = 0;
constexpr int kProfileSRGB = 1;
}  // namespace

// CanvasWriter narrows width, height and channel count to 32 bits on the strength of these limits,
// so raising a codec limit past the canvas's stops the build.
static_assert(imagexx::raster_details::max_side <= CCanvas::kMaxDimension &&
                  imagexx::raster_details::max_bytes <= CCanvas::kMaxBytes,
              "every raster a codec accepts must fit a canvas");

ImageLoader::~ImageLoader() = default;

CPtr<CCanvasU8> ImageLoader::Load(const std::vector<uint8_t>& bytes)
{
    Failure failure = Failure::none;
    return Load(bytes, failure);
}

CPtr<CCanvasU8> ImageLoader::Load(const std::vector<uint8_t>& bytes, Failure& failure)
{
    return Load(bytes, imagexx::decode_bounds(), failure);
}

CPtr<CCanvasU8> ImageLoader::Load(const std::vector<uint8_t>& bytes, const imagexx::decode_bounds& bounds,
                                  Failure& failure)
{
    std::string details;
    return Load(bytes, bounds, failure, details);
}

CPtr<CCanvasU8> ImageLoader::Load(const std::vector<uint8_t>& bytes, const imagexx::decode_bounds& bounds,
                                  Failure& failure, std::string& details)
{
    failure = Failure::none;
    details.clear();
    try {
        CPtr<CCanvasU8> canvas = Decode(bytes, bounds);
        // An empty canvas without an exception is what Finish returns for a raster with too few or
        // too many bytes.
        if (!canvas)
            failure = Failure::not_decodable;
        return canvas;
    } catch (const imagexx::decompression_failure& e) {
        using details_t = imagexx::raster_details;
        details = e.details();
        // The kind of refusal is told by the exact text of the details, so wording that differs at
        // all from these constants ends as not_decodable.
        failure = details == details_t::too_large_details      ? Failure::too_large
                  : details == details_t::beyond_side_details  ? Failure::beyond_side
                  : details == details_t::beyond_bytes_details ? Failure::beyond_bytes
                  : details == details_t::beyond_work_details  ? Failure::beyond_work
                                                               : Failure::not_decodable;
    } catch (const std::bad_alloc&) {
        failure = Failure::out_of_memory;
    } catch (...) {
        failure = Failure::not_decodable;
    }
    return CPtr<CCanvasU8>();
}

ImageLoader::CanvasWriter::CanvasWriter(const imagexx::raster_details& details)
    : m_rowBytes(details.row_bytes()), m_height(details.height)
{
    // The codecs refuse rasters beyond the canvas limits, so the sizes fit 32 bits.
    CPtr<CCanvasU8> canvas(new CCanvasU8(static_cast<uint32_t>(details.width),
                                         static_cast<uint32_t>(details.height),
                                         static_cast<uint32_t>(details.channels()), kProfileNone));
    // A canvas without pixels becomes bad_alloc here, which Load reports as out_of_memory.
    if (!canvas->HasPixels())
        throw std::bad_alloc();
    // Write access is held for the whole decode. If the decode throws, m_access is destroyed
    // before m_canvas, as it is declared after it.
    m_access = canvas->WriteAccessor();
    m_canvas = canvas;
}

unsigned char* ImageLoader::CanvasWriter::row_target(std::size_t n)
{
    // Only a whole row at a row start can be decoded in place. This call does not advance the
    // position; append does, so it must still be called for a row written here.
    if (m_column != 0 || m_row >= m_height || n != m_rowBytes)
        return nullptr;
    return m_canvas->PixelU8(0, static_cast<uint32_t>(m_row), 0);
}

void ImageLoader::CanvasWriter::append(const unsigned char* bytes, std::size_t n)
{
    while (n != 0) {
        if (m_row >= m_height) {
            m_overflow = true;
            return;
        }
        // Input may be cut anywhere. With 300-byte rows and 200 bytes already filled, 250 new
        // bytes split into 100 that finish the row and 150 that start the next.
        const std::size_t take = std::min(n, m_rowBytes - m_column);
        uint8_t* target = m_canvas->PixelU8(0, static_cast<uint32_t>(m_row), 0) + m_column;
        if (target != bytes)  // else the row was decoded in place
            std::memcpy(target, bytes, take);
        bytes += take;
        n -= take;
        m_column += take;
        if (m_column == m_rowBytes) {
            m_column = 0;
            ++m_row;
        }
    }
}

CPtr<CCanvasU8> ImageLoader::CanvasWriter::Finish()
{
    // Access is given up before the canvas is tagged or returned, and also when the raster proves
    // incomplete.
    m_access.ResetNull();
    if (m_overflow || m_row != m_height || m_column != 0)
        return CPtr<CCanvasU8>();
    m_canvas->SetColourProfile(kProfileSRGB);
    return m_canvas;
}

}  // namespace OrvalisSDK
