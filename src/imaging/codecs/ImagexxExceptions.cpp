/*
 * Supplies the texts and constructors of the codec exceptions; clone and rethrow come from
 * auto_exception_impl.
 */
#include "imaging/codecs/ImagexxExceptions.h"

namespace OrvalisSDK {
namespace imagexx {

exception::~exception() = default;

load_order_error::load_order_error()
    : std::runtime_error(
          "An attempt was made to query the details of raster before the image's header block was read. "
          "You should always call loader::read_header() before either loader::read_raster() or "
          "loader::details().")
{}

codec_failure::codec_failure(const std::string& message) : std::runtime_error(message) {}

// what() stays this fixed text; the codec's own words are reached through details().
decompression_failure::decompression_failure(const std::string& details)
    : decompression_failure("The codec failed to decompress the encoded raster data", details)
{}

// The message reaches codec_failure through the inherited constructor; derived types pass their
// own here.
decompression_failure::decompression_failure(const char* message, const std::string& details)
    : auto_exception_impl(message), m_details(std::make_shared<const std::string>(details))
{}

iterator_range_depleted::iterator_range_depleted()
    : std::runtime_error("The input data range ended prematurely")
{}

const char* bad_allocation::what() const noexcept
{
    // A literal needs no allocation, which matters once memory has run out.
    return "bad allocation";
}

}  // namespace imagexx
}  // namespace OrvalisSDK
