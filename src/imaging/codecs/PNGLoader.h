#pragma once
// PNGLoader: ImageLoader for PNG files (every colour type and bit depth, as 8-bit samples;
// transparency becomes an alpha channel).

#include "imaging/codecs/ImageLoader.h"

namespace OrvalisSDK {

class PNGLoader : public ImageLoader {
protected:
    CPtr<CCanvasU8> Decode(const std::vector<uint8_t>& bytes, const imagexx::decode_bounds& bounds) override;
};

}  // namespace OrvalisSDK
