/*
 * Decodes PNG bytes to a canvas by handing a fresh pngxx loader to DecodeToCanvas.
 */
#include "imaging/codecs/PNGLoader.h"

#include "imaging/codecs/PngxxLoader.h"

namespace OrvalisSDK {

CPtr<CCanvasU8> PNGLoader::Decode(const std::vector<uint8_t>& bytes, const imagexx::decode_bounds& bounds)
{
    pngxx::loader decoder;
    return DecodeToCanvas(decoder, bytes, bounds);
}

}  // namespace OrvalisSDK
