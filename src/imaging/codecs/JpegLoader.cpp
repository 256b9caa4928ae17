/*
 * Decodes JPEG bytes to a canvas by running a jpegxx::loader through DecodeToCanvas.
 */
#include "imaging/codecs/JpegLoader.h"

#include "imaging/codecs/JpegxxLoader.h"

namespace OrvalisSDK {

namespace {
constexpr std::size_t kInputBufferSize = 8192;
}  // namespace

CPtr<CCanvasU8> JpegLoader::Decode(const std::vector<uint8_t>& bytes, const imagexx::decode_bounds& bounds)
{
    // Made anew each call, so no header state carries over.
    jpegxx::loader decoder(kInputBufferSize);
    return DecodeToCanvas(decoder, bytes, bounds);
}

}  // namespace OrvalisSDK
