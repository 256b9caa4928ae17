#include "imaging/codecs/JpegLoader.h"

#include "imaging/codecs/JpegxxLoader.h"

namespace OrvalisSDK {

namespace {
constexpr std::size_t kInputBufferSize = 8192;
}  // namespace

CPtr<CCanvasU8> JpegLoader::Load(const std::vector<uint8_t>& bytes)
{
    try {
        jpegxx::loader decoder(kInputBufferSize);
        return DecodeToCanvas(decoder, bytes);
    } catch (...) {
        // Callers only test the result: every failure, of the codec or of memory, is empty.
        return CPtr<CCanvasU8>();
    }
}

}  // namespace OrvalisSDK
