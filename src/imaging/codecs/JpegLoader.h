#pragma once
// JpegLoader: ImageLoader for JPEG files (grey or colour; CMYK files give an empty result).

#include "imaging/codecs/ImageLoader.h"

namespace OrvalisSDK {

class JpegLoader : public ImageLoader {
protected:
    CPtr<CCanvasU8> Decode(const std::vector<uint8_t>& bytes, const imagexx::decode_bounds& bounds) override;
};

}  // namespace OrvalisSDK
