#include "imaging/codecs/PNGLoader.h"

#include "imaging/codecs/PngxxLoader.h"

namespace OrvalisSDK {

CPtr<CCanvasU8> PNGLoader::Load(const std::vector<uint8_t>& bytes)
{
    try {
        pngxx::loader decoder;
        return DecodeToCanvas(decoder, bytes);
    } catch (...) {
        // Callers only test the result: every failure, of the codec or of memory, is empty.
        return CPtr<CCanvasU8>();
    }
}

}  // namespace OrvalisSDK
