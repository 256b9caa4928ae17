#pragma once
// The control panel's fifteen pictures, carried in the library as PNG bytes (8-bit RGBA):
// 1 to 14 the buttons' normal and pressed looks, 15 the tool bar. Drawn at build time by
// tools/hud-images.

#include <cstddef>

namespace OrvalisSDK {

struct HudEmbeddedImage {
    const unsigned char* bytes;
    size_t length;
};

// Picture 1 to 15; null for any other number.
const HudEmbeddedImage* HudEmbeddedImageAt(int number);

}  // namespace OrvalisSDK
