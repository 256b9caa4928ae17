#pragma once
// The render engine's creation options, copied by value into the renderer and
// into every capability record.

#include <cstdint>

namespace OrvalisSDK {

class CRenderInitOptions {
public:
    virtual ~CRenderInitOptions() = default;

    int32_t precisionBits = 12;            // derived-texture format choice; float textures
    uint8_t logProgramStats = 0;           // every program compile logs its statistics
    uint8_t skipProbe = 0;                 // the engine's capability probe is not run
    int32_t textureUnits = 8;              // below 8 the shaders take their multi-pass paths
    int32_t maxTextureSize = 2048;         // upper bound of texture sizes
    int32_t maxDerivedTextureSize = 1024;  // upper bound of textures computed from canvases
};

}  // namespace OrvalisSDK
